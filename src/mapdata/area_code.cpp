/*
 * Decodes the six-character area code: DecodeAreaCode tries the quick decoder first, and only what
 * that refuses goes through DecodeNumber, one half at a time, which takes signs and reports the
 * character at fault.
 */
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
    // Skipped wherever they stand, even between sign and digits, so "- 5" gives -5.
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
    // Cannot overflow, since a part has only three characters.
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
  if (DecodePlainAreaCode(field.data(), firstNumber, secondNumber)) return true;
  std::int32_t first = 0;
  std::int32_t second = 0;
  // The 1 and 4 make fault positions count from 1 over the whole field. The caller's numbers are
  // set only when both halves decode.
  if (!DecodeNumber(field.substr(0, 3), 1, first, fault) ||
      !DecodeNumber(field.substr(3, 3), 4, second, fault)) {
    return false;
  }
  firstNumber = first;
  secondNumber = second;
  return true;
}

}  // namespace korvep
