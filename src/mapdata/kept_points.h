#pragma once
// The points of features read ahead of their drawing, kept as values in the order of the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "draw/feature.h"

namespace korvep {

class KeptPoints final : public PointSource {
 public:
  KeptPoints(const float* latitudes, const float* longitudes)
      : latitudes_(latitudes), longitudes_(longitudes) {}

  void ReadPoint(bool, float& latitude, float& longitude) override {
    latitude = *latitudes_++;
    longitude = *longitudes_++;
  }
  std::int32_t ReadPoints(bool, float* latitudes, float* longitudes, std::int32_t count) override {
    const auto n = static_cast<std::size_t>(count);
    std::copy_n(latitudes_, n, latitudes);
    std::copy_n(longitudes_, n, longitudes);
    latitudes_ += n;
    longitudes_ += n;
    return count;
  }

 private:
  const float* latitudes_;
  const float* longitudes_;
};

}  // namespace korvep
