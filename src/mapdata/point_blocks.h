#pragma once
// The points of a feature whose records are all one-block numbered points, read where they lie
// in a framed file's bytes (FramedSequentialFile::TakeNumberedPoints takes them).

#include <bit>
#include <cstddef>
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

// Point blocks are drawn from the bytes where they lie where the host reads the file's reals as
// they are (little-endian); elsewhere through PointBlocks.
inline constexpr bool kBlocksInPlace = std::endian::native == std::endian::little;

// The points of the blocks from `at`, x the longitude, y the latitude (kBlocksInPlace only).
inline PointsAt PointsOfBlocks(const std::uint8_t* at) {
  return PointsAt(at + 9, at + 5, FramedSequentialFile::kPointBlock);
}

// The feature of `count` point blocks from `at` (at least one).
inline void DrawFeatureOfBlocks(const std::uint8_t* at, const std::int32_t& colour,
                                std::int32_t count, bool closeOutline) {
  if constexpr (kBlocksInPlace) {
    DrawFeatureAt(PointsOfBlocks(at), colour, count, closeOutline);
  } else {
    PointBlocks points(at);
    DrawFeatureFrom(points, colour, count, true, closeOutline);
  }
}

// Features drawn a few at a time, one after another (DrawFeaturesAt), each as DrawFeatureAt
// would draw it: those of points in blocks where they lie, of a colour within 0..255, kept
// until Draw (or until kFew are kept); any other drawn at once, after those kept.
class FewFeatures {
 public:
  static constexpr std::size_t kFew = 64;

  void AddBlocks(const std::uint8_t* at, const std::int32_t& colour, std::int32_t count,
                 bool closeOutline) {
    if (!kBlocksInPlace || colour < 0 || colour > 255) {
      Draw();
      DrawFeatureOfBlocks(at, colour, count, closeOutline);
      return;
    }
    Add(PointsOfBlocks(at), colour, count, closeOutline);
  }
  void Add(const PointsAt& points, std::int32_t colour, std::int32_t count, bool closeOutline) {
    kept_[held_++] = {points, count, static_cast<std::int16_t>(colour), closeOutline};
    if (held_ == kFew) Draw();
  }
  bool empty() const { return held_ == 0; }
  // Draws the features kept.
  void Draw() {
    const std::size_t held = held_;
    held_ = 0;
    DrawFeaturesAt(kept_, held);
  }

 private:
  LineFeature kept_[kFew];
  std::size_t held_ = 0;
};

}  // namespace korvep
