/*
 * Handles the failing side of the checked arithmetic and remembers, for the length of a run, where
 * variables got their values. NoteOrigin and AssignNoted fill a table keyed by the variables'
 * addresses, kept as a part of the run's state. When a sum, a product or a narrowing fails, the
 * operands' addresses are looked up there, so that the report can name the file and line behind a
 * value. Reports leave by ReportError, so no failing check returns to its caller.
 */
#include "platform/run/checked.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/run/error_report.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

// Where the run's noted variables got their values: read ones by place, copied ones by source.
struct ValueOrigins {
  struct Read {
    const std::int32_t* value;
    std::string file;
    std::string where;
  };
  std::vector<Read> read;
  std::vector<std::pair<const std::int32_t*, const std::int32_t*>> copied;  // to, from

  // Follows copies back to their source, then looks for a read at that address. If c was copied
  // from b and b from a, two hops lead from c to a, and a's place is returned. The limit of four
  // hops also ends the walk when two variables were copied from each other. Null when nothing was
  // noted.
  const Read* Find(const std::int32_t* value) const {
    for (int hops = 0; hops < 4; ++hops) {
      const std::int32_t* source = nullptr;
      for (const auto& [to, from] : copied) {
        if (to == value) source = from;
      }
      if (source == nullptr) break;
      value = source;
    }
    for (const Read& entry : read) {
      if (entry.value == value) return &entry;
    }
    return nullptr;
  }
};

// The overflow report, naming where the first operand with a noted origin was read.
[[noreturn]] void Overflow(std::initializer_list<const std::int32_t*> operands,
                           const std::string& what, std::string_view operation) {
  // State() needs a run in progress; outside one the overflow is still reported, only without a
  // place.
  if (detail::currentState != nullptr) {
    const ValueOrigins& origins = State().Get<ValueOrigins>();
    for (const std::int32_t* operand : operands) {
      if (const ValueOrigins::Read* origin = origins.Find(operand)) {
        ReportError(origin->file, origin->where, what, operation);
      }
    }
  }
  ReportError(what, operation);
}

}  // namespace

// Keeps one entry an address: reading a variable again replaces its place.
void NoteOrigin(const std::int32_t& value, std::string_view file, std::string where) {
  ValueOrigins& origins = State().Get<ValueOrigins>();
  for (ValueOrigins::Read& entry : origins.read) {
    if (entry.value == &value) {
      entry.file = file;
      entry.where = std::move(where);
      return;
    }
  }
  origins.read.push_back({&value, std::string(file), std::move(where)});
}

void AssignNoted(std::int32_t& to, const std::int32_t& from) {
  to = from;
  auto& copied = State().Get<ValueOrigins>().copied;
  for (auto& entry : copied) {
    if (entry.first == &to) {
      entry.second = &from;
      return;
    }
  }
  copied.emplace_back(&to, &from);
}

// Passes on the addresses of the caller's own variables; a local copy of an operand would not be
// found among the origins.
void ReportAdd(const std::int32_t& a, const std::int32_t& b, std::string_view operation) {
  Overflow({&a, &b},
           "integer overflow: " + std::to_string(a) + " + " + std::to_string(b) +
               " leaves the 32-bit range",
           operation);
}

std::int32_t CheckedMul(const std::int32_t& a, const std::int32_t& b, std::string_view operation) {
  std::int32_t product;
  // True when the exact product does not fit: 46340 * 46340 is 2147395600 and passes, 46341 *
  // 46341 is 2147488281 and is reported.
  if (__builtin_mul_overflow(a, b, &product)) {
    Overflow({&a, &b},
             "integer overflow: " + std::to_string(a) + " * " + std::to_string(b) +
                 " leaves the 32-bit range",
             operation);
  }
  return product;
}

void ReportNarrow16(const std::int32_t& value, std::string_view operation) {
  Overflow({&value}, "integer overflow: " + std::to_string(value) + " does not fit in 16 bits",
           operation);
}

void CheckSubscript(std::int32_t index, std::int32_t low, std::int32_t high, std::string_view table,
                    std::string_view operation) {
  // Both bounds belong to the table: with 1..8, index 8 passes and 0 is reported.
  if (index < low || index > high) {
    ReportError("subscript out of range: " + std::string(table) + "(" + std::to_string(index) +
                    ") outside " + std::to_string(low) + ".." + std::to_string(high),
                operation);
  }
}

}  // namespace korvep
