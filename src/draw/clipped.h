#pragma once
// Drawing kept inside the world window: a point outside is left out with a notice, not cut.

#include <cstdint>

namespace korvep {

inline constexpr float DotRadius = 0.2f;

inline bool InRange(const float& value, const float& lower, const float& upper) {
  return !(lower > value) && !(value > upper);
}
std::int32_t ClippedLineTo(const float& x, const float& y);
std::int32_t ClippedDot(const float& x1, const float& y1, const float& x2, const float& y2);

}  // namespace korvep
