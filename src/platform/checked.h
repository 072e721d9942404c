#pragma once
// Checked 32-bit arithmetic and the 16-bit narrowing of colours. An overflow ends the run with
// the integer-overflow report; a subscript out of its table's range with the subscript report.

#include <cstdint>
#include <string_view>

namespace korvep {

std::int32_t CheckedAdd(std::int32_t a, std::int32_t b, std::string_view operation);
std::int32_t CheckedMul(std::int32_t a, std::int32_t b, std::string_view operation);

// A colour handed to the graphics library as a 16-bit value.
std::int16_t Narrow16(std::int32_t value, std::string_view operation);

// Ends the run unless low <= index <= high.
void CheckSubscript(std::int32_t index, std::int32_t low, std::int32_t high, std::string_view table,
                    std::string_view operation);

}  // namespace korvep
