#include "mapdata/framed_sequential_file.h"

#include <algorithm>
#include <cstring>

#include "platform/run/error_report.h"

namespace korvep {

FramedSequentialFile::FramedSequentialFile(std::string_view name, std::string_view operation)
    : file_(name, operation), data_(file_.data()), size_(file_.size()) {
  // An empty file has no start byte to check and no record.
  started_ = size_ == 0;
}

FramedSequentialFile::FramedSequentialFile(std::string_view name, std::string_view bytes,
                                           std::string_view operation)
    : file_(name, bytes, operation), data_(file_.data()), size_(file_.size()) {
  started_ = size_ == 0;
}

void FramedSequentialFile::CheckStartByte(std::string_view operation) {
  if (data_[0] != kStartByte) {
    ReportError(name(), ByteWhere(0),
                "start byte " + std::to_string(data_[0]) + " is not " + std::to_string(kStartByte) +
                    " (not a framed file)",
                operation);
  }
  started_ = true;
  position_ = 1;
}

std::string FramedSequentialFile::NextRecordWhere() const {
  return RecordWhere(recordsRead_ + 1) + " at " + ByteWhere(static_cast<long long>(position_));
}

void FramedSequentialFile::Fail(std::size_t offset, const std::string& what,
                                std::string_view operation) const {
  ReportError(name(),
              RecordWhere(recordsRead_ + 1) + " at " + ByteWhere(static_cast<long long>(offset)),
              what, operation);
}

namespace {

// The points of the blocks from `at` while each is one whole block of `kLength` data bytes, up
// to `most` of them (which the file holds whole).
template <std::uint8_t kLength>
std::int32_t PointBlocks(const std::uint8_t* at, float* latitudes, float* longitudes,
                         std::int32_t most) {
  // A block: length byte, [label,] latitude, longitude, length byte.
  constexpr std::size_t kBlock = kLength + 2u;
  constexpr std::size_t kFirst = kLength == 12 ? 5 : 1;
  std::int32_t read = 0;
  for (; read < most; ++read, at += kBlock) {
    if (at[0] != kLength || at[kBlock - 1] != kLength) break;
    latitudes[read] = LoadReal(at + kFirst);
    longitudes[read] = LoadReal(at + kFirst + 4);
  }
  return read;
}

}  // namespace

std::int32_t FramedSequentialFile::ReadPoints(bool numbered, float* latitudes, float* longitudes,
                                              std::int32_t count) {
  if (!started_ || count <= 0) return 0;
  const std::size_t block = numbered ? 14 : 10;
  const std::uint8_t* at = data_ + position_;
  const auto whole = static_cast<std::int32_t>(
      std::min<std::size_t>((size_ - position_) / block, static_cast<std::size_t>(count)));
  const std::int32_t read = numbered ? PointBlocks<12>(at, latitudes, longitudes, whole)
                                     : PointBlocks<8>(at, latitudes, longitudes, whole);
  at += static_cast<std::size_t>(read) * block;
  position_ = static_cast<std::size_t>(at - data_);
  recordsRead_ += read;
  // A feature may be the whole file: its pages go back as the runs pass them.
  file_.Passed(position_);
  // While the points just read are drawn, the cache lines of the next run come in: the
  // processor's own prefetch stops at each page's end, and the loop above waits on every new
  // page otherwise. Each line is asked for once.
  const std::size_t ahead = std::min(position_ + kPrefetchBytes, size_);
  for (std::size_t line = std::max(prefetched_, position_); line < ahead; line += kCacheLine) {
    __builtin_prefetch(data_ + line);
  }
  prefetched_ = std::max(prefetched_, ahead);
  return read;
}

bool FramedSequentialFile::ReadRecord(std::uint8_t* out, std::size_t size,
                                      std::string_view operation, bool endAllowed) {
  if (!started_) CheckStartByte(operation);
  file_.Passed(position_);
  const std::size_t recordStart = position_;
  if (position_ >= size_ || data_[position_] == kEndByte) {
    if (endAllowed) {
      file_.CheckWhole(operation);
      return false;
    }
    Fail(recordStart, "unexpected end of the file where a record should start", operation);
  }
  std::size_t at = position_;
  std::size_t length = 0;  // data bytes of the record so far
  for (;;) {
    const std::uint8_t lead = data_[at];
    if (lead > kContinued) {
      Fail(recordStart, "length byte " + std::to_string(lead) + " is not a block length (0 to 129)",
           operation);
    }
    const std::size_t blockBytes = lead == kContinued ? kFullBlock : lead;
    if (size_ - at < blockBytes + 2) {
      if (endAllowed) {
        position_ = size_;
        file_.CheckWhole(operation);
        return false;
      }
      Fail(recordStart, "the file ends inside the record", operation);
    }
    const std::uint8_t trail = data_[at + 1 + blockBytes];
    if (trail != lead) {
      Fail(recordStart,
           "trailing length byte " + std::to_string(trail) + " differs from leading " +
               std::to_string(lead),
           operation);
    }
    if (length < size) {
      std::size_t take = std::min(size - length, blockBytes);
      std::memcpy(out + length, data_ + at + 1, take);
    }
    length += blockBytes;
    at += blockBytes + 2;
    if (lead != kContinued) break;
    if (at >= size_) {
      if (endAllowed) {
        position_ = size_;
        file_.CheckWhole(operation);
        return false;
      }
      Fail(recordStart, "the file ends inside the record", operation);
    }
  }
  if (length < size) {
    Fail(recordStart,
         "record of " + std::to_string(length) + " bytes is shorter than the " +
             std::to_string(size) + " asked for",
         operation);
  }
  position_ = at;
  ++recordsRead_;
  return true;
}

}  // namespace korvep
