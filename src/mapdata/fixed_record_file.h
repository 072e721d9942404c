#pragma once
// FixedRecordFile: records of exactly 8 bytes, numbered from 1, without any framing. The binary
// search file ("korvep.dat") has this layout; record k lies at bytes (k - 1) * 8 to (k - 1) * 8
// + 7.
//
//   record   bytes 0..3                     bytes 4..7
//   r        AreaCode characters 1..4       characters 5 and 6 in bytes 4, 5; 6 and 7 unused
//   r + 1    MarkFlag, int32                unused
//   r + 2    SpareValue, int32              unused
//   r + 3    PointCount, int32              unused
//   r + 4..  latitude, float32              longitude, float32
//
// Values are little-endian; the next feature's header is at r + 4 + PointCount. The file has no
// end-of-file report: a record below 1 or beyond the end (a partial last record included) ends the
// run with a report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mapdata/byte_order.h"
#include "platform/files/input_file.h"

namespace korvep {

class FixedRecordFile {
 public:
  static constexpr std::size_t kRecordSize = 8;

  FixedRecordFile(std::string_view name, std::string_view operation);
  // The same layout from bytes in memory (which must outlive the reader), named `name`.
  FixedRecordFile(std::string_view name, std::string_view bytes, std::string_view operation);

  const std::string& name() const { return file_.name(); }
  std::int64_t recordCount() const { return recordCount_; }
  std::int64_t lastRead() const { return lastRead_; }  // 0 before the first read

  // Reads record `record`: its first `size` bytes go to `out`, the rest is skipped.
  void ReadRecord(std::int64_t record, std::uint8_t* out, std::size_t size,
                  std::string_view operation) {
    if (record < 1 || record > recordCount_ || size > kRecordSize) {
      Fail(record, size, operation);
    }
    const std::uint8_t* at = data_ + static_cast<std::size_t>(record - 1) * kRecordSize;
    for (std::size_t i = 0; i < size; ++i) out[i] = at[i];
    lastRead_ = record;
  }
  void ReadNext(std::uint8_t* out, std::size_t size, std::string_view operation) {
    ReadRecord(lastRead_ + 1, out, size, operation);
  }
  void SkipNext(std::string_view operation) { ReadRecord(lastRead_ + 1, nullptr, 0, operation); }

  // A point of the search file: latitude, longitude. A numbered point's label does not fit an
  // 8-byte record, so that read fails as a record too short.
  void ReadPoint(bool numbered, float& latitude, float& longitude, std::string_view operation) {
    std::uint8_t bytes[12];
    ReadNext(bytes, numbered ? 12 : 8, operation);
    latitude = LoadReal(bytes);
    longitude = LoadReal(bytes + 4);
  }
  void SkipPoint(std::string_view operation) { SkipNext(operation); }
  // Points are read one by one here: they are few, read only for a search.
  std::int32_t ReadPoints(bool, float*, float*, std::int32_t) { return 0; }

 private:
  [[noreturn]] void Fail(std::int64_t record, std::size_t size, std::string_view operation) const;

  InputFile file_;
  const std::uint8_t* data_;
  std::int64_t recordCount_;
  std::int64_t lastRead_ = 0;
};

}  // namespace korvep
