/*
 * Guards for 32-bit integers that end the run with a report naming the caller's operation, so that
 * a wrapped or truncated value never reaches the caller.
 */
#include "platform/checked.h"

#include <string>

#include "platform/error_report.h"

namespace korvep {

std::int32_t CheckedAdd(std::int32_t a, std::int32_t b, std::string_view operation) {
  std::int32_t sum;
  // The builtin returns true when the exact sum does not fit, without the undefined behaviour of
  // signed overflow: 2147483647 + 1 is reported.
  if (__builtin_add_overflow(a, b, &sum)) {
    ReportError("integer overflow: " + std::to_string(a) + " + " + std::to_string(b) +
                    " leaves the 32-bit range",
                operation);
  }
  return sum;
}

std::int32_t CheckedMul(std::int32_t a, std::int32_t b, std::string_view operation) {
  std::int32_t product;
  if (__builtin_mul_overflow(a, b, &product)) {
    ReportError("integer overflow: " + std::to_string(a) + " * " + std::to_string(b) +
                    " leaves the 32-bit range",
                operation);
  }
  return product;
}

std::int16_t Narrow16(std::int32_t value, std::string_view operation) {
  // A bare cast would turn 32768 into -32768, so the range is tested first.
  if (value < INT16_MIN || value > INT16_MAX) {
    ReportError("integer overflow: " + std::to_string(value) + " does not fit in 16 bits",
                operation);
  }
  return static_cast<std::int16_t>(value);
}

void CheckSubscript(std::int32_t index, std::int32_t low, std::int32_t high, std::string_view table,
                    std::string_view operation) {
  // Both bounds are inclusive: 1..6 admits 6 and refuses 0 and 7.
  if (index < low || index > high) {
    ReportError("subscript out of range: " + std::string(table) + "(" + std::to_string(index) +
                    ") outside " + std::to_string(low) + ".." + std::to_string(high),
                operation);
  }
}

}  // namespace korvep
