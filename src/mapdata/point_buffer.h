#pragma once
// A binary map's point records read by another thread than the pass's reader, into a buffer of
// its own (PointBuffer), and the points of one feature read through it (BufferedPoints).

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/feature.h"
#include "mapdata/framed_sequential_file.h"
#include "mapdata/point_blocks.h"

namespace korvep {

// The same points read from the open file into a buffer of a thread's own: the file's pages are
// then mapped by the pass's reader alone, which gives them back as it goes. Where the file
// cannot be read so (an error, a file cut short), the bytes come from the mapping, as the
// reader would find them.
class PointBuffer {
 public:
  static constexpr std::size_t kBytes = std::size_t{1} << 17;

  explicit PointBuffer(const FramedSequentialFile& file) : file_(file), bytes_(kBytes) {}

  // The `length` bytes from `offset` (at most kBytes).
  const std::uint8_t* At(std::size_t offset, std::size_t length) {
    if (offset >= start_ && offset + length <= start_ + held_)
      return bytes_.data() + (offset - start_);
    const std::size_t want = std::min(kBytes, file_.size() - offset);
    if (file_.descriptor() < 0 || want < length) return file_.bytes() + offset;
    std::size_t got = 0;
    while (got < want) {
      const ssize_t read = ::pread(file_.descriptor(), bytes_.data() + got, want - got,
                                   static_cast<off_t>(offset + got));
      if (read <= 0) break;
      got += static_cast<std::size_t>(read);
    }
    if (got < length) {
      held_ = 0;
      return file_.bytes() + offset;
    }
    start_ = offset;
    held_ = got;
    return bytes_.data();
  }

 private:
  const FramedSequentialFile& file_;
  std::vector<std::uint8_t> bytes_;
  std::size_t start_ = 0;
  std::size_t held_ = 0;
};

// The points of a feature from `offset` in the file, read through a PointBuffer.
class BufferedPoints final : public PointSource {
 public:
  BufferedPoints(PointBuffer& buffer, std::size_t offset) : buffer_(buffer), offset_(offset) {}

  void ReadPoint(bool numbered, float& latitude, float& longitude) override {
    PointBlocks(buffer_.At(offset_, FramedSequentialFile::kPointBlock))
        .ReadPoint(numbered, latitude, longitude);
    offset_ += FramedSequentialFile::kPointBlock;
  }
  std::int32_t ReadPoints(bool numbered, float* latitudes, float* longitudes,
                          std::int32_t count) override {
    const std::size_t bytes = static_cast<std::size_t>(count) * FramedSequentialFile::kPointBlock;
    PointBlocks(buffer_.At(offset_, bytes)).ReadPoints(numbered, latitudes, longitudes, count);
    offset_ += bytes;
    return count;
  }

 private:
  PointBuffer& buffer_;
  std::size_t offset_;
};

}  // namespace korvep
