#pragma once
// The points of a feature whose records are all one-block numbered points, read where they lie
// in a framed file's bytes (FramedSequentialFile::TakeNumberedPoints takes them).

#include <bit>
#include <cstdint>

#include "draw/feature.h"
#include "mapdata/byte_order.h"
#include "mapdata/framed_sequential_file.h"

namespace korvep {

class PointBlocks final : public PointSource {
 public:
  explicit PointBlocks(const std::uint8_t* at) : at_(at) {}

  void ReadPoint(bool, float& latitude, float& longitude) override {
    latitude = LoadReal(at_ + 5);
    longitude = LoadReal(at_ + 9);
    at_ += FramedSequentialFile::kPointBlock;
  }
  std::int32_t ReadPoints(bool, float* latitudes, float* longitudes, std::int32_t count) override {
    for (std::int32_t i = 0; i < count; ++i, at_ += FramedSequentialFile::kPointBlock) {
      latitudes[i] = LoadReal(at_ + 5);
      longitudes[i] = LoadReal(at_ + 9);
    }
    return count;
  }

 private:
  const std::uint8_t* at_;
};

// The feature of `count` point blocks from `at` (at least one), drawn from the bytes where they
// lie where the host reads the file's reals as they are (little-endian), else through
// PointBlocks.
inline void DrawFeatureOfBlocks(const std::uint8_t* at, const std::int32_t& colour,
                                std::int32_t count, bool closeOutline) {
  if constexpr (std::endian::native == std::endian::little) {
    DrawFeatureAt(PointsAt(at + 9, at + 5, FramedSequentialFile::kPointBlock), colour, count,
                  closeOutline);
  } else {
    PointBlocks points(at);
    DrawFeatureFrom(points, colour, count, true, closeOutline);
  }
}

}  // namespace korvep
