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

bool InWindow(float longitude, float latitude) {
  return InRange(longitude, WorldWindow.LonMin, WorldWindow.LonMax) &&
         InRange(latitude, WorldWindow.LatMin, WorldWindow.LatMax);
}

// Reads up to `count` points at once and draws each as the loop of DrawFeature would: the
// short lines inside the window through LinesThrough (whose box is the window's test), every
// other point through ClippedLineTo. A point outside right after one outside is passed over
// unless the calls are watched: its notice stands already and nothing moved, so writing it
// again would change nothing. The number of points read; 0 when the next point is for
// ReadPoint.
std::int32_t DrawPointRun(bool numberedPoints, bool binaryVariant, std::int32_t count) {
  float latitudes[kRunPoints];
  float longitudes[kRunPoints];
  const std::int32_t read =
      ReadPoints(numberedPoints, binaryVariant, latitudes, longitudes, std::min(count, kRunPoints));
  bool noticeStands = false;  // the last point was outside the window
  for (std::int32_t i = 0; i < read;) {
    const bool outside = !InWindow(longitudes[i], latitudes[i]);
    if (!outside) {
      noticeStands = false;
      const std::int32_t taken =
          LinesThrough(longitudes + i, latitudes + i, read - i, WorldWindow.LonMin,
                       WorldWindow.LonMax, WorldWindow.LatMin, WorldWindow.LatMax);
      i += taken;
      if (taken > 0) continue;
    } else if (noticeStands && !CallsWatched()) {
      ++i;
      continue;
    }
    if (ClippedLineTo(longitudes[i], latitudes[i]) == 0) FatalStop("lineto_w 1 failed");
    noticeStands = outside;
    ++i;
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
      // In runs, unless a test reads the points itself.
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
