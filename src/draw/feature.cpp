#include "draw/feature.h"

#include "control/messages.h"
#include "control/shared_records.h"
#include "draw/clipped.h"
#include "mapdata/map_routines.h"
#include "platform/checked.h"
#include "platform/graphics.h"

namespace korvep {
namespace {
PointReader reader = ReadPoint;
}

void DrawFeature(const std::int32_t& pointCount, const bool& numberedPoints,
                 const bool& binaryVariant, const bool& closeOutline) {
  // The first point is read even for a count below 1: such a feature is drawn as a dot there.
  float firstLatitude = 0.0f, firstLongitude = 0.0f;
  reader(numberedPoints, binaryVariant, firstLatitude, firstLongitude);
  if (setcolor(Narrow16(CurrentColour, "setting the feature colour")) == -1) {
    FatalStop("setcolor failed");
  }
  // Not tested against the window: the pen may start outside it.
  setpos_w(firstLongitude, firstLatitude);
  if (pointCount > 1) {
    float latitude = 0.0f, longitude = 0.0f;
    for (std::int32_t pointsRead = 1; pointsRead < pointCount; ++pointsRead) {
      reader(numberedPoints, binaryVariant, latitude, longitude);
      if (ClippedLineTo(longitude, latitude) == 0) FatalStop("lineto_w 1 failed");
    }
    if (closeOutline && ClippedLineTo(firstLongitude, firstLatitude) == 0) {
      FatalStop("lineto_w 2 failed");
    }
  } else {
    const float x1 = firstLongitude - DotRadius;
    const float y1 = firstLatitude - DotRadius;
    const float x2 = firstLongitude + DotRadius;
    const float y2 = firstLatitude + DotRadius;
    if (ClippedDot(x1, y1, x2, y2) == 0) FatalStop("ellipse failed");
  }
}

PointReader SetPointReader(PointReader next) {
  PointReader previous = reader;
  reader = next;
  return previous;
}

}  // namespace korvep
