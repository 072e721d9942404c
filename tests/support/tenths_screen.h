#pragma once
// A screen of 861x411 pixels puts each tenth of a degree of the default window (longitude -25
// to 61, latitude 32 to 73) on a pixel: x = (lon + 25) * 10, y = (73 - lat) * 10.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvep::testing {

inline constexpr int kTenthsWidth = 861;
inline constexpr int kTenthsHeight = 411;

inline int TenthsX(float lon) {
  return static_cast<int>((lon + 25.0f) * 10.0f + 0.5f);
}
inline int TenthsY(float lat) {
  return static_cast<int>((73.0f - lat) * 10.0f + 0.5f);
}

// The colour of such a screen's pixel at (lat, lon), from its pixels row by row.
inline std::uint8_t TenthsPixel(const std::vector<std::uint8_t>& pixels, float lat, float lon) {
  return pixels[static_cast<std::size_t>(TenthsY(lat) * kTenthsWidth + TenthsX(lon))];
}

}  // namespace korvep::testing
