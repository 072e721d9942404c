#pragma once
// The reading of a feature's header from the open map data file.

#include <cstdint>

#include "mapdata/area_code.h"
#include "mapdata/byte_order.h"

namespace korvep {

// The header of the next feature of the open map data file, in file order or, for the binary
// search file, at a record number.
void ReadFeatureHeader(std::int32_t& firstNumber, std::int32_t& secondNumber,
                       std::int32_t& pointCount, bool& endFlag, const bool& binaryVariant,
                       std::int32_t& markFlag, std::int32_t& recordNumber,
                       const std::int32_t& lastRecordNumber, const bool& recordNumberMode);

class FramedSequentialFile;

// The fields of a plain header (FramedSequentialFile::PlainHeader) at `at` when it is sound: its
// code digits and blanks, its count 1 or more. False for any other, which ReadFeatureHeader
// reads or reports.
inline bool DecodeSoundHeader(const std::uint8_t* at, std::int32_t& firstNumber,
                              std::int32_t& secondNumber, std::int32_t& pointCount,
                              std::int32_t& markFlag) {
  std::int32_t first = 0;
  std::int32_t second = 0;
  if (!DecodePlainAreaCode(reinterpret_cast<const char*>(at + 1), first, second)) return false;
  const std::int32_t count = LoadInt32(at + 21);
  if (count < 1) return false;
  firstNumber = first;
  secondNumber = second;
  markFlag = LoadInt32(at + 9);
  pointCount = count;
  return true;
}

// The header of the next feature of a framed map file, when its four records are plain ones
// (FramedSequentialFile::ReadPlainHeader) and it is sound (its code decodes, its count is 1 or
// more): true with the fields and the header passed, as ReadFeatureHeader reads it; false,
// nothing read, for ReadFeatureHeader, which reads it or reports what is wrong with it.
bool ReadSoundHeader(FramedSequentialFile& file, std::int32_t& firstNumber,
                     std::int32_t& secondNumber, std::int32_t& pointCount, std::int32_t& markFlag);

}  // namespace korvep
