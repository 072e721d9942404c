#include "draw/clipped.h"

#include "draw/messages.h"
#include "draw/shared_records.h"
#include "platform/graphics/graphics.h"

namespace korvep {
namespace {
// Any status but 0: leaving a point out is not a failure of the drawing.
constexpr std::int32_t kLeftOut = 1;
constexpr std::string_view kOutside = "a point is outside";

// True when both corners of the box lie in the world window.
bool BoxInWindow(const float& x1, const float& y1, const float& x2, const float& y2) {
  return InRange(x1, WorldWindow.LonMin, WorldWindow.LonMax) &&
         InRange(x2, WorldWindow.LonMin, WorldWindow.LonMax) &&
         InRange(y1, WorldWindow.LatMin, WorldWindow.LatMax) &&
         InRange(y2, WorldWindow.LatMin, WorldWindow.LatMax);
}

// A dot's call that failed ends the run, as the feature drawing ends it.
void StopIfFailed(DotCalls calls) {
  switch (calls) {
    case DotCalls::kColourFailed:
      FatalStop("setcolor failed");
    case DotCalls::kShapeFailed:
      FatalStop("ellipse failed");
    case DotCalls::kMade:
      break;
  }
}
}  // namespace

void ShowOutsideNotice() {
  ShowMessage(kOutside);
}

std::int32_t ClippedLineTo(const float& x, const float& y) {
  if (InRange(x, WorldWindow.LonMin, WorldWindow.LonMax) &&
      InRange(y, WorldWindow.LatMin, WorldWindow.LatMax)) {
    return lineto_w(x, y);
  }
  ShowOutsideNotice();
  return kLeftOut;
}

std::int32_t ClippedDot(const float& x1, const float& y1, const float& x2, const float& y2) {
  if (BoxInWindow(x1, y1, x2, y2)) {
    return ellipse(kFillInterior, x1, y1, x2, y2);
  }
  ShowOutsideNotice();
  return kLeftOut;
}

DotBox DotBoxAt(float x, float y) {
  const float x1 = x - DotRadius;
  const float y1 = y - DotRadius;
  const float x2 = x + DotRadius;
  const float y2 = y + DotRadius;
  return {x1, y1, x2, y2, BoxInWindow(x1, y1, x2, y2)};
}

void DrawClippedDot(std::int16_t colour, float x, float y) {
  const auto [x1, y1, x2, y2, inside] = DotBoxAt(x, y);
  const double box[4] = {x1, y1, x2, y2};
  StopIfFailed(DrawDot(colour, x, y, inside ? box : nullptr));
  if (!inside) ShowOutsideNotice();
}

void DrawClippedDots(std::int16_t colour, const PointsAt& points, std::int32_t count) {
  for (std::int32_t i = 0; i < count;) {
    const DotsTaken taken =
        DotsThrough(colour, points.From(i), count - i, DotRadius, WorldWindow.LonMin,
                    WorldWindow.LonMax, WorldWindow.LatMin, WorldWindow.LatMax);
    StopIfFailed(taken.failed);
    i += taken.dots;
    if (i == count) break;
    // One outside the window (or a session that makes the calls one by one).
    DrawClippedDot(colour, points.X(i), points.Y(i));
    ++i;
  }
}

}  // namespace korvep
