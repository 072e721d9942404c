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

// Decodes a field of digits, blanks and underscores only, the code of nearly every header, as
// DecodeAreaCode decodes it: false, nothing decoded, for any other (DecodeAreaCode's to read or
// refuse). Without a branch a character: the digits and blanks of codes vary from one to the
// next.
inline bool DecodePlainAreaCode(const char* field, std::int32_t& firstNumber,
                                std::int32_t& secondNumber) {
  // Six digits, the code of most headers, from one word: each byte 0x30 to 0x39 when its high
  // half is 3 and adding 6 leaves it so.
  std::uint64_t word = 0;
  for (int i = 5; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(field[i]);
  constexpr std::uint64_t kHighs = 0xf0f0f0f0f0f0u;
  constexpr std::uint64_t kZeros = 0x303030303030u;
  if ((word & kHighs) == kZeros && ((word + 0x060606060606u) & kHighs) == kZeros) {
    const std::uint64_t digits = word - kZeros;
    auto digit = [digits](int i) { return static_cast<std::int32_t>(digits >> (8 * i) & 0xff); };
    firstNumber = digit(0) * 100 + digit(1) * 10 + digit(2);
    secondNumber = digit(3) * 100 + digit(4) * 10 + digit(5);
    return true;
  }
  std::int32_t numbers[2] = {0, 0};
  unsigned others = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(field[i]) - '0');
    const bool isDigit = digit <= 9;
    others |= static_cast<unsigned>(!isDigit && field[i] != ' ' && field[i] != '_');
    std::int32_t& number = numbers[i / 3];
    number = isDigit ? number * 10 + static_cast<std::int32_t>(digit) : number;
  }
  if (others != 0) return false;
  firstNumber = numbers[0];
  secondNumber = numbers[1];
  return true;
}

// Decodes `field` (6 characters); false with `fault` set when it holds anything but digits, a
// sign before the digits, blanks and underscores.
bool DecodeAreaCode(std::string_view field, std::int32_t& firstNumber, std::int32_t& secondNumber,
                    AreaCodeFault& fault);

}  // namespace korvep
