#pragma once
// The reading of a feature's header from the open map data file.

#include <cstdint>

namespace korvep {

// The header of the next feature of the open map data file, in file order or, for the binary
// search file, at a record number.
void ReadFeatureHeader(std::int32_t& firstNumber, std::int32_t& secondNumber,
                       std::int32_t& pointCount, bool& endFlag, const bool& binaryVariant,
                       std::int32_t& markFlag, std::int32_t& recordNumber,
                       const std::int32_t& lastRecordNumber, const bool& recordNumberMode);

}  // namespace korvep
