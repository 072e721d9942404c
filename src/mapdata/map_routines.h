#pragma once
// The map data routines the rest of the program calls. The file layouts and the data channel
// they read through have headers of their own.

#include <cstdint>
#include <string_view>

namespace korvep {

// The header of the next feature of the open map data file, in file order or, for the binary
// search file, at a record number.
void ReadFeatureHeader(std::int32_t& firstNumber, std::int32_t& secondNumber,
                       std::int32_t& pointCount, bool& endFlag, const bool& binaryVariant,
                       std::int32_t& markFlag, std::int32_t& recordNumber,
                       const std::int32_t& lastRecordNumber, const bool& recordNumberMode);

// The map pass over the whole map file at start-up. `mapFileName` is a blank-filled field.
void DrawMap(std::string_view mapFileName, const bool& binaryVariant);

// Reads past the point records of one feature.
void SkipPoints(const std::int32_t& pointCount, const bool& binaryVariant);

// Finds an area's record range in the index file.
void LookUpArea(std::string_view indexFileName, const std::int32_t& firstNumber,
                const std::int32_t& secondNumber, std::int32_t& firstRecord,
                std::int32_t& lastRecord, bool& found);

// Finds every feature of an area in the search file and draws it closed in CurrentColour;
// `found`, when given, tells whether there was one.
void FindArea(const std::int32_t& firstNumber, const std::int32_t& secondNumber,
              const bool& binaryVariant, std::string_view searchFileName,
              std::string_view indexFileName, bool* found = nullptr);

}  // namespace korvep
