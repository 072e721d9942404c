#pragma once
// FramedSequentialFile: logical records inside a frame of length bytes. The binary map file
// ("korvep.map") and the index file ("korvep.ndx") have this layout.
//
//   offset  size    content
//   0       1       start byte 75 ("K"), checked by the first read or at-end test
//   1       varies  the logical records, each one or more blocks
//   last    1       end byte 130 (0x82); a file may also simply stop after its last record
//
//   block:  length byte L, the data bytes, the same L again
//     L 0..128     L data bytes; the last block of its record
//     L 129        128 data bytes; the record goes on in the next block
//     L 130        where a record starts: the end of the data; inside a record: an error
//     L 131..255   an error
//
//   map file records: code 0x06 + 6 characters + 0x06; MarkFlag, SpareValue and PointCount
//   0x04 + int32 + 0x04 each (a header is 26 bytes); points 0x0C + label int32, latitude and
//   longitude float32 + 0x0C (14 bytes). Index entries: 0x0C + three int32 + 0x0C.
//   All values little-endian.
//
// Records are read strictly in order; there is no seeking back and nothing is written.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mapdata/byte_order.h"
#include "mapdata/framed_bytes.h"
#include "platform/files/input_file.h"

namespace korvep {

class FramedSequentialFile {
 public:
  static constexpr std::uint8_t kStartByte = kFramedStart;
  static constexpr std::uint8_t kEndByte = kFramedEnd;
  static constexpr std::uint8_t kContinued = 129;
  static constexpr std::size_t kFullBlock = 128;

  FramedSequentialFile(std::string_view name, std::string_view operation);
  // The same layout from bytes in memory (which must outlive the reader), named `name`.
  FramedSequentialFile(std::string_view name, std::string_view bytes, std::string_view operation);

  const std::string& name() const { return file_.name(); }

  // Reads the next logical record: its first `size` bytes go to `out`, the rest of the record is
  // skipped. At the end of the data (the end byte, or the physical end of the file at or inside
  // the record) it returns false when `endAllowed`; otherwise, and for a broken frame or a record
  // shorter than `size`, the run ends with a report naming `operation`.
  bool ReadRecord(std::uint8_t* out, std::size_t size, std::string_view operation,
                  bool endAllowed = false);

  void SkipRecord(std::string_view operation) {
    if (started_ && position_ < size_) {
      const std::uint8_t* at = data_ + position_;
      std::size_t length = at[0];
      if (length <= kFullBlock && position_ + length + 2 <= size_ && at[length + 1] == length) {
        position_ += length + 2;
        ++recordsRead_;
        return;
      }
    }
    ReadRecord(nullptr, 0, operation);
  }

  // A map file's feature header, its four records (the code field, then the mark, the spare
  // value and the point count) each one block of exactly its size, the header of nearly every
  // feature: true, with the fields out and the records passed, as four ReadRecord calls would;
  // false, nothing read, for any other, which ReadRecord then takes record by record.
  static constexpr std::size_t kHeaderBytes = 26;
  bool ReadPlainHeader(std::uint8_t (&code)[6], std::uint8_t (&values)[3][4]) {
    if (!PeekPlainHeader(code, values)) return false;
    PassPlainHeader();
    return true;
  }
  // The same, the header left next in the file (PassPlainHeader passes it).
  bool PeekPlainHeader(std::uint8_t (&code)[6], std::uint8_t (&values)[3][4]) const {
    const std::uint8_t* at = PlainHeader();
    if (at == nullptr) return false;
    std::memcpy(code, at + 1, sizeof code);
    for (std::size_t v = 0; v < 3; ++v) std::memcpy(values[v], at + 9 + 6 * v, 4);
    return true;
  }
  // The bytes of the next record when it starts a plain header (kHeaderBytes of them, the code
  // from byte 1, the values from bytes 9, 15 and 21); null otherwise.
  const std::uint8_t* PlainHeader() const {
    const std::uint8_t* at = data_ + position_;
    if (!started_ || position_ + kHeaderBytes > size_) return nullptr;
    // The eight length bytes (6 at 0 and 7, 4 at 8, 13, 14, 19, 20 and 25) in three words.
    const std::uint64_t lengths = ((Word(at) & 0xff000000000000ffu) ^ 0x0600000000000006u) |
                                  ((Word(at + 8) & 0x00ffff00000000ffu) ^ 0x0004040000000004u) |
                                  ((Word(at + 18) & 0xff00000000ffff00u) ^ 0x0400000000040400u);
    return lengths == 0 ? at : nullptr;
  }
  // The eight bytes from `at` as a little-endian word.
  static std::uint64_t Word(const std::uint8_t* at) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | at[i];
    return word;
  }
  // True when passing the next plain header would give pages back (InputFile::Passed).
  bool PassingReleases() const { return file_.ReleaseDue(position_ + kHeaderBytes); }
  void PassPlainHeader() {
    position_ += kHeaderBytes;
    recordsRead_ += 4;
    file_.Passed(position_);
  }

  // A point of the map file: label (dropped), latitude, longitude. The one-block 12-byte record
  // is by far the most common record of all, so it is read here without a call.
  void ReadNumberedPoint(float& latitude, float& longitude, std::string_view operation) {
    const std::uint8_t* at = data_ + position_;
    if (started_ && position_ + 14 <= size_ && at[0] == 12 && at[13] == 12) {
      latitude = LoadReal(at + 5);
      longitude = LoadReal(at + 9);
      position_ += 14;
      ++recordsRead_;
      return;
    }
    std::uint8_t bytes[12];
    ReadRecord(bytes, sizeof bytes, operation);
    latitude = LoadReal(bytes + 4);
    longitude = LoadReal(bytes + 8);
  }

  // A record of one block of exactly kSize bytes (an index entry is one) is read here without a
  // call, as ReadRecord reads it; any other record goes to ReadRecord.
  template <std::size_t kSize>
  void ReadBlockRecord(std::uint8_t (&out)[kSize], std::string_view operation) {
    static_assert(kSize <= kFullBlock);
    const std::uint8_t* at = data_ + position_;
    if (started_ && position_ + kSize + 2 <= size_ && at[0] == kSize && at[kSize + 1] == kSize) {
      file_.Passed(position_);
      std::memcpy(out, at + 1, kSize);
      position_ += kSize + 2;
      ++recordsRead_;
      return;
    }
    ReadRecord(out, kSize, operation);
  }

  // A point in either form: numbered (label, latitude, longitude) or plain (latitude,
  // longitude, 8 bytes).
  void ReadPoint(bool numbered, float& latitude, float& longitude, std::string_view operation) {
    if (numbered) {
      ReadNumberedPoint(latitude, longitude, operation);
      return;
    }
    std::uint8_t bytes[8];
    ReadRecord(bytes, sizeof bytes, operation);
    latitude = LoadReal(bytes);
    longitude = LoadReal(bytes + 4);
  }
  void SkipPoint(std::string_view operation) { SkipRecord(operation); }

  // Takes the next `count` records without reading them when each is one block of a numbered
  // point, the record ReadNumberedPoint reads without a call: true, with `offset` the first
  // block's (kPointBlock bytes each, as in the file); false, and nothing taken, otherwise.
  static constexpr std::size_t kPointBlock = 14;
  bool TakeNumberedPoints(std::int32_t count, std::size_t& offset) {
    if (!started_ || !NumberedPointsAt(position_, count)) return false;
    offset = position_;
    PassNumberedPoints(count);
    return true;
  }
  // True when the `count` records from byte `offset` (the next record's, or one behind it) are
  // each one block of a numbered point; PassNumberedPoints then passes them as the next records.
  bool NumberedPointsAt(std::size_t offset, std::int32_t count) const {
    if (count < 0 || offset > size_ ||
        static_cast<std::size_t>(count) * kPointBlock > size_ - offset) {
      return false;
    }
    const std::uint8_t* at = data_ + offset;
    if (static_cast<std::size_t>(count) <= kFewPoints &&
        size_ - offset >= kFewPoints * kPointBlock) {
      // The points of a small feature, checked without a branch a point: the counts of such
      // features are as good as random, and the end of a loop over them would be guessed wrong
      // at nearly every feature. The blocks looked at beyond the feature's are read next.
      unsigned broken = 0;
      for (std::size_t i = 0; i < kFewPoints; ++i) {
        broken |= static_cast<unsigned>(i < static_cast<std::size_t>(count)) &
                  (static_cast<unsigned>(at[i * kPointBlock] != 12) |
                   static_cast<unsigned>(at[i * kPointBlock + kPointBlock - 1] != 12));
      }
      return broken == 0;
    }
    for (std::int32_t i = 0; i < count; ++i, at += kPointBlock) {
      if (at[0] != 12 || at[kPointBlock - 1] != 12) return false;
    }
    return true;
  }
  static constexpr std::size_t kFewPoints = 8;
  void PassNumberedPoints(std::int32_t count) {
    position_ += static_cast<std::size_t>(count) * kPointBlock;
    recordsRead_ += count;
  }
  // Passes the next `bytes` bytes as `records` records, which the caller has found whole, each
  // one block (as PlainHeader and TakeNumberedPoints find them).
  void PassRecords(std::size_t bytes, std::int64_t records) {
    position_ += bytes;
    recordsRead_ += records;
    file_.Passed(position_);
  }
  // The open file (-1 for bytes in memory) and its bytes, for reading taken records.
  int descriptor() const { return file_.descriptor(); }
  const std::uint8_t* bytes() const { return data_; }
  std::size_t size() const { return size_; }

  // Reads up to `count` points into the arrays, as many ReadPoint calls would, as long as each
  // record is one block of exactly the point's size; stops before the first that is not, which the
  // one-by-one reads then take. The number of points read.
  std::int32_t ReadPoints(bool numbered, float* latitudes, float* longitudes, std::int32_t count);

  // True when no further logical record follows the records read so far.
  bool AtEnd() const {
    // Only a read checks the start byte; before the first one the test looks past it, so a file
    // of no record is at its end whatever its first byte.
    const std::size_t next = started_ ? position_ : 1;
    return next >= size_ || data_[next] == kEndByte;
  }

  std::int64_t recordsRead() const { return recordsRead_; }
  // Byte offset of the next record (1, behind the start byte, before the first read).
  std::size_t nextOffset() const { return started_ ? position_ : 1; }
  // "record N at byte B" of the next record to be read.
  std::string NextRecordWhere() const;

 private:
  void CheckStartByte(std::string_view operation);
  [[noreturn]] void Fail(std::size_t offset, const std::string& what,
                         std::string_view operation) const;

  static constexpr std::size_t kCacheLine = 64;
  static constexpr std::size_t kPrefetchBytes = 4096;  // a little more than a run of points

  InputFile file_;
  const std::uint8_t* data_;
  std::size_t size_;
  bool started_ = false;      // the start byte has been checked
  std::size_t position_ = 0;  // offset of the next record's first length byte
  std::int64_t recordsRead_ = 0;
  std::size_t prefetched_ = 0;  // the bytes before it have been asked into the cache
};

}  // namespace korvep
