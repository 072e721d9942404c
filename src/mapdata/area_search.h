#pragma once
// The search for an area's features in the search file, which draws them.

#include <cstdint>
#include <string_view>

namespace korvep {

// Finds every feature of an area in the search file and draws it closed in CurrentColour;
// `found`, when given, tells whether there was one.
void FindArea(const std::int32_t& firstNumber, const std::int32_t& secondNumber,
              const bool& binaryVariant, std::string_view searchFileName,
              std::string_view indexFileName, bool* found = nullptr);

}  // namespace korvep
