#pragma once
// The index file's lookup of an area.

#include <cstdint>
#include <string_view>

namespace korvep {

// Finds an area's record range in the index file.
void LookUpArea(std::string_view indexFileName, const std::int32_t& firstNumber,
                const std::int32_t& secondNumber, std::int32_t& firstRecord,
                std::int32_t& lastRecord, bool& found);

}  // namespace korvep
