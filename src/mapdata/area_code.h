#pragma once
// The 6-character AreaCode field of a feature header: the first number in characters 1 to 3, the
// second in 4 to 6. Underscores count as blanks, and blanks anywhere in a field are ignored
// rather than read as zeros, so "12_" reads as 12 and "1 2" as 12; a sign may stand before the
// digits, and a field of blanks reads as 0. Each number lies in -99..999.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvep {

struct AreaCodeFault {
  std::size_t position = 0;  // character 1..6 that breaks the field
  std::string_view what;
};

// Decodes `field` (6 characters); false with `fault` set when it holds anything but digits, a
// sign before the digits, blanks and underscores.
bool DecodeAreaCode(std::string_view field, std::int32_t& firstNumber, std::int32_t& secondNumber,
                    AreaCodeFault& fault);

}  // namespace korvep
