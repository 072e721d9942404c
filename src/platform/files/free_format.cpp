#include "platform/files/free_format.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/run/error_report.h"

namespace korvep {

void TextLines::PassLongLine() const {
  if (!passing_) return;
  passing_ = false;
  while (!rest_.empty()) {
    const std::size_t piece = std::min(rest_.size(), std::size_t{1} << 20);
    const auto* newline = static_cast<const char*>(std::memchr(rest_.data(), '\n', piece));
    if (newline != nullptr) {
      rest_.remove_prefix(static_cast<std::size_t>(newline - rest_.data()) + 1);
      return;
    }
    rest_.remove_prefix(piece);
  }
}

bool TextLines::Next(std::string_view& line) {
  PassLongLine();
  if (rest_.empty()) return false;
  const std::size_t piece = std::min(rest_.size(), kLongestLine);
  const auto* newline = static_cast<const char*>(std::memchr(rest_.data(), '\n', piece));
  if (newline != nullptr) {
    const auto end = static_cast<std::size_t>(newline - rest_.data());
    line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
  } else if (rest_.size() <= kLongestLine) {
    line = rest_;
    rest_ = {};
  } else {
    line = rest_.substr(0, kLongestLine);
    rest_.remove_prefix(kLongestLine);
    passing_ = true;
    return true;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

namespace {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
inline bool EndsValue(char c) {
  return IsBlank(c) || c == ',' || c == '/';
}
inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

namespace {

// The exact readers of a value's whole text, for what the plain readers below leave to them.
[[gnu::noinline]] bool ExactInteger(std::string_view text, std::int32_t& value) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return false;
  std::int32_t parsed;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

[[gnu::noinline]] bool ExactReal(std::string_view text, float& value) {
  // No real is written with more characters; a longer text is not copied, whatever its length.
  if (text.size() > 512) return false;
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Digits or a point must come first: no "inf", "nan" or second sign.
  if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) return false;
  // The exponent letter may be D as well as E; from_chars knows only E.
  std::string copy;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] | 0x20) == 'd') {
      copy.assign(text);
      copy[i] = 'e';
      text = copy;
      break;
    }
  }
  float parsed;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
  if (end != text.data() + text.size()) return false;
  if (error == std::errc::result_out_of_range) {
    // Too small for a float reads as the nearest one (0 or a denormal); too large is refused.
    const double wide = std::strtod(std::string(text).c_str(), nullptr);
    if (!(std::fabs(wide) < 1.0)) return false;
    parsed = static_cast<float>(wide);
  } else if (error != std::errc()) {
    return false;
  }
  value = negative ? -parsed : parsed;
  return true;
}

// Adds the digits from `p` on to `digits`; the first character after them. Four characters
// are looked at before each test of the end.
[[gnu::always_inline]] inline const char* ReadDigits(const char* p, const char* end,
                                                     std::uint64_t& digits) {
  std::uint64_t value = digits;
  auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; };
  for (; end - p >= 4; p += 4) {
    for (int i = 0; i < 4; ++i) {
      const unsigned next = digit(p[i]);
      if (next > 9) {
        digits = value;
        return p + i;
      }
      value = value * 10 + next;
    }
  }
  for (; p != end; ++p) {
    const unsigned next = digit(*p);
    if (next > 9) break;
    value = value * 10 + next;
  }
  digits = value;
  return p;
}

// Plain decimals ("44.908436", "-7", ".5"): the digits m and the places k after the point give
// m / 10^k, exact in double for m below 2^53 and k up to 22, and correctly rounded by the one
// division. Rounding that double to float gives the float nearest to the decimal unless the
// double lies exactly half-way between two floats, which is left to the exact reader.
// Reads one from the start of `text` up to the first character that is neither a digit nor the
// point; returns its length, or 0 when there is none or it is left to the exact reader.
// Always inlined: see bench/HISTORY.md, "Text pass".
[[gnu::always_inline]] inline std::size_t ReadPlainDecimal(std::string_view text, float& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  // More than 19 digits may wrap `digits` around; such a decimal is refused after the loops.
  std::uint64_t digits = 0;
  const char* const whole = p;
  p = ReadDigits(p, end, digits);
  auto count = static_cast<std::size_t>(p - whole);
  std::size_t places = 0;  // digits after the point
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    p = ReadDigits(p, end, digits);
    places = static_cast<std::size_t>(p - fraction);
    count += places;
  }
  if (count == 0 || count > 19 || digits >= (std::uint64_t{1} << 53)) return 0;
  const double wide = static_cast<double>(digits) / kPowers[places];
  // The double's 29 bits below a float's precision: 1 followed by zeros is half-way.
  if ((std::bit_cast<std::uint64_t>(wide) & ((std::uint64_t{1} << 29) - 1)) == std::uint64_t{1}
                                                                                   << 28) {
    return 0;
  }
  const auto nearest = static_cast<float>(wide);
  value = negative ? -nearest : nearest;
  return static_cast<std::size_t>(p - text.data());
}

// An optionally signed integer of at most 9 digits (so always a 32-bit one), read from the
// start of `text` up to the first character that is not a digit; its length, or 0 when there is
// none or it is left to the exact reader.
[[gnu::always_inline]] inline std::size_t ReadShortInteger(std::string_view text,
                                                           std::int32_t& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  std::uint64_t digits = 0;
  const char* const first = p;
  p = ReadDigits(p, end, digits);
  const auto count = p - first;
  if (count == 0 || count > 9) return 0;
  const auto small = static_cast<std::int32_t>(digits);
  value = negative ? -small : small;
  return static_cast<std::size_t>(p - text.data());
}

struct Scanned {
  std::size_t length;  // of the value's text
  bool read;           // false: the text is not a value of the kind wanted
};

// The one scanner of numbers, which every reading of a value calls. The value's text runs from
// the start of `text` to the first character that ends a value (a blank, a comma, a slash) or to
// the end. A plain value is converted where it stands, in the pass that finds its end; any other
// text (an exponent, a long or half-way decimal, a long integer, a bad value) goes to the exact
// reader. `target` (an std::int32_t or a float) is written only when the value is read.
[[gnu::always_inline]] inline Scanned ScanNumber(std::string_view text, ValueKind kind,
                                                 void* target) {
  std::size_t length = 0;
  if (kind == ValueKind::kInteger) {
    std::int32_t plain;
    length = ReadShortInteger(text, plain);
    if (length != 0 && (length == text.size() || EndsValue(text[length]))) {
      *static_cast<std::int32_t*>(target) = plain;
      return {length, true};
    }
  } else {
    float plain;
    length = ReadPlainDecimal(text, plain);
    if (length != 0 && (length == text.size() || EndsValue(text[length]))) {
      *static_cast<float*>(target) = plain;
      return {length, true};
    }
  }
  length = 0;
  while (length < text.size() && !EndsValue(text[length])) ++length;
  const std::string_view token = text.substr(0, length);
  const bool read = kind == ValueKind::kInteger
                        ? ExactInteger(token, *static_cast<std::int32_t*>(target))
                        : ExactReal(token, *static_cast<float*>(target));
  return {length, read};
}

// The common line: at most four values apart by blanks, all on the line. Reads it in one pass
// and stores the values; false, with nothing stored, for any other line, which the general
// reading then takes from its start and reports on where it must. `kindOf(slot)` gives the kind
// of each of the `count` values.
template <typename KindOf>
[[gnu::always_inline]] inline bool ReadPlainValues(std::string_view line,
                                                   std::span<const ValueSlot> slots,
                                                   std::size_t count, KindOf kindOf) {
  constexpr std::size_t kMost = 4;
  if (count > kMost) return false;
  std::int32_t integers[kMost];
  float reals[kMost];
  const char* p = line.data();
  const char* const end = p + line.size();
  for (std::size_t slot = 0; slot < count; ++slot) {
    while (p != end && IsBlank(*p)) ++p;
    // A comma, a slash or the line's end where a value starts is no value of either kind.
    const ValueKind kind = kindOf(slot);
    void* value = kind == ValueKind::kInteger ? static_cast<void*>(&integers[slot])
                                              : static_cast<void*>(&reals[slot]);
    const Scanned scanned =
        ScanNumber(std::string_view(p, static_cast<std::size_t>(end - p)), kind, value);
    if (!scanned.read) return false;
    p += scanned.length;
  }
  for (std::size_t slot = 0; slot < count; ++slot) {
    if (kindOf(slot) == ValueKind::kInteger) {
      *static_cast<std::int32_t*>(slots[slot].target) = integers[slot];
    } else {
      *static_cast<float*>(slots[slot].target) = reals[slot];
    }
  }
  return true;
}

// The point lines of the map files (a label and two reals, or two reals) by a copy of the
// reading that knows their kinds; any other slots as they come.
bool ReadPlainLine(std::string_view line, std::span<const ValueSlot> slots) {
  constexpr auto kInteger = ValueKind::kInteger, kReal = ValueKind::kReal;
  if (slots.size() == 3 && slots[0].kind == kInteger && slots[1].kind == kReal &&
      slots[2].kind == kReal) {
    return ReadPlainValues(line, slots, 3,
                           [](std::size_t slot) { return slot == 0 ? kInteger : kReal; });
  }
  if (slots.size() == 2 && slots[0].kind == kReal && slots[1].kind == kReal) {
    return ReadPlainValues(line, slots, 2, [](std::size_t) { return kReal; });
  }
  return ReadPlainValues(line, slots, slots.size(),
                         [slots](std::size_t slot) { return slots[slot].kind; });
}

}  // namespace

FreeFormatReader::FreeFormatReader(LineSource& source, std::string name)
    : source_(source), name_(std::move(name)) {}

FreeFormatReader::~FreeFormatReader() = default;

bool ParseInteger(std::string_view text, std::int32_t& value) {
  std::int32_t parsed;
  const Scanned scanned = ScanNumber(text, ValueKind::kInteger, &parsed);
  if (!scanned.read || scanned.length != text.size()) return false;
  value = parsed;
  return true;
}

bool ParseReal(std::string_view text, float& value) {
  float parsed;
  const Scanned scanned = ScanNumber(text, ValueKind::kReal, &parsed);
  if (!scanned.read || scanned.length != text.size()) return false;
  value = parsed;
  return true;
}

bool FreeFormatReader::NextLine(std::string_view& line) {
  if (holding_) {
    line = heldLine_;
    holding_ = false;
  } else if (!source_.Next(line)) {
    return false;
  }
  ++lineNumber_;
  return true;
}

bool FreeFormatReader::ReadPlainLineIfAny(std::span<const ValueSlot> slots) {
  if (holding_) return false;
  std::string_view line;
  if (!source_.Next(line)) return false;
  if (!ReadPlainLine(line, slots)) {
    heldLine_ = line;
    holding_ = true;
    return false;
  }
  ++lineNumber_;
  return true;
}

void FreeFormatReader::Fail(std::string_view what, std::string_view operation) const {
  std::string name = name_;
  long long line = lineNumber_;
  if (lineNumber_ > 0) source_.LastFrom(name, line);
  ReportError(name, line > 0 ? LineWhere(line) : "", what, operation);
}

ReadResult FreeFormatReader::Read(std::span<const ValueSlot> slots, std::string_view operation,
                                  bool endAllowed) {
  enum class After { kStart, kValue, kComma };
  std::string_view line;
  auto nextLine = [&]() -> bool {
    if (NextLine(line)) return true;
    if (!endAllowed) {
      ReportError(name_, "", "unexpected end of file after line " + std::to_string(lineNumber_),
                  operation);
    }
    return false;
  };
  if (!nextLine()) return ReadResult::kEnd;
  std::size_t pos = 0;
  std::size_t slot = 0;
  After after = After::kStart;
  while (slot < slots.size()) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) {
      if (!nextLine()) return ReadResult::kEnd;
      pos = 0;
      continue;
    }
    char c = line[pos];
    if (c == '/') {
      if (!emptyValuesAllowed_) Fail("a slash where a number is wanted", operation);
      return ReadResult::kRead;
    }
    if (c == ',') {
      // A comma right after a value separates; any other comma stands for an empty value.
      if (after != After::kValue) {
        if (!emptyValuesAllowed_) Fail("an empty value where a number is wanted", operation);
        ++slot;
      }
      after = After::kComma;
      ++pos;
      continue;
    }
    const ValueSlot& target = slots[slot];
    const Scanned scanned = ScanNumber(std::string_view(line.data() + pos, line.size() - pos),
                                       target.kind, target.target);
    if (!scanned.read) {
      const std::string_view token = line.substr(pos, scanned.length);
      Fail(Quoted(token) + (target.kind == ValueKind::kInteger
                                ? " is not a 32-bit integer"
                                : " is not a single-precision number"),
           operation);
    }
    pos += scanned.length;
    ++slot;
    after = After::kValue;
  }
  return ReadResult::kRead;
}

std::string RefusedInteger(std::string_view line, std::size_t count) {
  bool afterValue = false;
  std::size_t pos = 0;
  for (std::size_t slot = 0; slot < count;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size() || line[pos] == '/') return {};
    if (line[pos] == ',') {
      if (!afterValue) ++slot;
      afterValue = false;
      ++pos;
      continue;
    }
    std::int32_t value = 0;
    const Scanned scanned =
        ScanNumber(line.substr(pos), ValueKind::kInteger, static_cast<void*>(&value));
    if (!scanned.read) return std::string(line.substr(pos, scanned.length));
    pos += scanned.length;
    ++slot;
    afterValue = true;
  }
  return {};
}

ReadResult FreeFormatReader::ReadField(char* field, std::size_t width, std::string_view operation,
                                       bool endAllowed) {
  std::string_view line;
  if (!NextLine(line)) {
    if (endAllowed) return ReadResult::kEnd;
    ReportError(name_, "", "unexpected end of file after line " + std::to_string(lineNumber_),
                operation);
  }
  std::size_t n = line.size() < width ? line.size() : width;
  std::memcpy(field, line.data(), n);
  std::memset(field + n, ' ', width - n);
  return ReadResult::kRead;
}

void FreeFormatReader::SkipLine(std::string_view operation) {
  std::string_view line;
  if (!NextLine(line)) {
    ReportError(name_, "", "unexpected end of file after line " + std::to_string(lineNumber_),
                operation);
  }
}

}  // namespace korvep
