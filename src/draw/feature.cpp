#include "draw/feature.h"

#include <algorithm>

#include "control/messages.h"
#include "control/shared_records.h"
#include "draw/clipped.h"
#include "mapdata/map_routines.h"
#include "platform/checked.h"
#include "platform/graphics.h"

namespace korvep {
namespace {
PointReader reader = ReadPoint;

// Points read and drawn in one go where the file and the screen allow it.
constexpr std::int32_t kRunPoints = 256;

// Reads up to `count` points at once and draws each as the loop of DrawFeature would: the
// short lines inside the window through LinesThrough (whose box is the window's test), every
// other point through ClippedLineTo. The number of points read; 0 when the next point is for
// ReadPoint.
std::int32_t DrawPointRun(bool numberedPoints, bool binaryVariant, std::int32_t count) {
  float latitudes[kRunPoints];
  float longitudes[kRunPoints];
  const std::int32_t read =
      ReadPoints(numberedPoints, binaryVariant, latitudes, longitudes, std::min(count, kRunPoints));
  for (std::int32_t i = 0; i < read;) {
    i += LinesThrough(longitudes + i, latitudes + i, read - i, WorldWindow.LonMin,
                      WorldWindow.LonMax, WorldWindow.LatMin, WorldWindow.LatMax);
    if (i < read) {
      if (ClippedLineTo(longitudes[i], latitudes[i]) == 0) FatalStop("lineto_w 1 failed");
      ++i;
    }
  }
  return read;
}
}  // namespace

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
    for (std::int32_t pointsRead = 1; pointsRead < pointCount;) {
      if (reader == ReadPoint) {
        const std::int32_t run =
            DrawPointRun(numberedPoints, binaryVariant, pointCount - pointsRead);
        pointsRead += run;
        if (run > 0) continue;
      }
      reader(numberedPoints, binaryVariant, latitude, longitude);
      if (ClippedLineTo(longitude, latitude) == 0) FatalStop("lineto_w 1 failed");
      ++pointsRead;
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
