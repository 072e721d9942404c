#pragma once
// Checked 32-bit arithmetic and the 16-bit narrowing of colours. An overflow ends the run with
// the integer-overflow report; a subscript out of its table's range with the subscript report.

//
// The operands are taken by reference: a report names the place where a variable's value was
// read (the file or standard input, and the line), when the reader noted it with NoteOrigin.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvep {

[[noreturn]] void ReportAdd(const std::int32_t& a, const std::int32_t& b,
                            std::string_view operation);
inline std::int32_t CheckedAdd(const std::int32_t& a, const std::int32_t& b,
                               std::string_view operation) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) [[unlikely]]
    ReportAdd(a, b, operation);
  return sum;
}
std::int32_t CheckedMul(const std::int32_t& a, const std::int32_t& b, std::string_view operation);

// A colour handed to the graphics library as a 16-bit value.
[[noreturn]] void ReportNarrow16(const std::int32_t& value, std::string_view operation);
inline std::int16_t Narrow16(const std::int32_t& value, std::string_view operation) {
  if (value < INT16_MIN || value > INT16_MAX) [[unlikely]]
    ReportNarrow16(value, operation);
  return static_cast<std::int16_t>(value);
}

// Notes that `value` was read from `file` at `where` ("line 4", "lines 11 to 12"), for the run.
void NoteOrigin(const std::int32_t& value, std::string_view file, std::string where);
// `to = from`, and `to` has the origin of `from` from now on.
void AssignNoted(std::int32_t& to, const std::int32_t& from);

// Ends the run unless low <= index <= high.
void CheckSubscript(std::int32_t index, std::int32_t low, std::int32_t high, std::string_view table,
                    std::string_view operation);

}  // namespace korvep
