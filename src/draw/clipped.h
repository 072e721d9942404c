#pragma once
// Drawing kept inside the world window: a point outside is left out with a notice, not cut.

#include <cstdint>

#include "platform/graphics/points_at.h"

namespace korvep {

inline constexpr float DotRadius = 0.2f;

inline bool InRange(const float& value, const float& lower, const float& upper) {
  return !(lower > value) && !(value > upper);
}
std::int32_t ClippedLineTo(const float& x, const float& y);
// The notice these calls write for a point outside the window.
void ShowOutsideNotice();
// The box of the dot drawn at (x, y), DotRadius about it, and whether it lies wholly in the
// world window (drawn) or not (left out, with the notice).
struct DotBox {
  float x1, y1, x2, y2;
  bool inside;
};
DotBox DotBoxAt(float x, float y);
std::int32_t ClippedDot(const float& x1, const float& y1, const float& x2, const float& y2);
// A dot at (x, y) in `colour`: setcolor, setpos_w, and ClippedDot of the box DotRadius about
// it, in one go (DrawDot). A failed call ends the run with its message, as the feature drawing
// ends it.
void DrawClippedDot(std::int16_t colour, float x, float y);
// DrawClippedDot of each dot (x the longitude, y the latitude) in order, most of them in one go
// (DotsThrough).
void DrawClippedDots(std::int16_t colour, const PointsAt& points, std::int32_t count);

}  // namespace korvep
