#include "mapdata/area_code.h"

#include <cassert>

namespace korvep {
namespace {

bool DecodeNumber(std::string_view part, std::size_t first, std::int32_t& value,
                  AreaCodeFault& fault) {
  bool negative = false;
  bool signed_ = false;
  bool digits = false;
  std::size_t signAt = 0;
  std::int32_t number = 0;
  for (std::size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    if (c == ' ' || c == '_') continue;
    if (c == '+' || c == '-') {
      if (signed_ || digits) {
        fault = {first + i, "is a sign that does not stand before the digits"};
        return false;
      }
      signed_ = true;
      negative = c == '-';
      signAt = first + i;
      continue;
    }
    if (c < '0' || c > '9') {
      fault = {first + i, "is not a digit, a sign, a blank or an underscore"};
      return false;
    }
    number = number * 10 + (c - '0');
    digits = true;
  }
  if (signed_ && !digits) {
    fault = {signAt, "is a sign without digits"};
    return false;
  }
  value = negative ? -number : number;
  return true;
}

}  // namespace

bool DecodeAreaCode(std::string_view field, std::int32_t& firstNumber, std::int32_t& secondNumber,
                    AreaCodeFault& fault) {
  assert(field.size() == 6);
  // Digits, blanks and underscores only, the code of nearly every header: read in one go, as
  // the field by field reading below reads it.
  // Without a branch a character: the digits and blanks of codes vary from one to the next.
  std::int32_t numbers[2] = {0, 0};
  unsigned others = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(field[i]) - '0');
    const bool isDigit = digit <= 9;
    others |= static_cast<unsigned>(!isDigit && field[i] != ' ' && field[i] != '_');
    std::int32_t& number = numbers[i / 3];
    number = isDigit ? number * 10 + static_cast<std::int32_t>(digit) : number;
  }
  if (others == 0) {
    firstNumber = numbers[0];
    secondNumber = numbers[1];
    return true;
  }
  std::int32_t first = 0;
  std::int32_t second = 0;
  if (!DecodeNumber(field.substr(0, 3), 1, first, fault) ||
      !DecodeNumber(field.substr(3, 3), 4, second, fault)) {
    return false;
  }
  firstNumber = first;
  secondNumber = second;
  return true;
}

}  // namespace korvep
