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

class FramedSequentialFile;

// The header of the next feature of a framed map file, when its four records are plain ones
// (FramedSequentialFile::ReadPlainHeader) and it is sound (its code decodes, its count is 1 or
// more): true with the fields and the header passed, as ReadFeatureHeader reads it; false,
// nothing read, for ReadFeatureHeader, which reads it or reports what is wrong with it.
bool ReadSoundHeader(FramedSequentialFile& file, std::int32_t& firstNumber,
                     std::int32_t& secondNumber, std::int32_t& pointCount, std::int32_t& markFlag);

}  // namespace korvep
