#include "draw/feature.h"

#include <algorithm>

#include "draw/clipped.h"
#include "draw/messages.h"
#include "draw/shared_records.h"
#include "platform/graphics/graphics.h"
#include "platform/run/checked.h"

namespace korvep {
namespace {

// Points read and drawn in one go where the file and the screen allow it.
constexpr std::int32_t kRunPoints = 256;

// The window test of ClippedLineTo (InRange on both coordinates), all four comparisons made
// and joined without a branch: the side a point leaves the window by is as good as random, so
// four branches would each guess wrong at times.
bool InWindow(float longitude, float latitude) {
  const WorldWindowRecord& window = WorldWindow;
  return (static_cast<unsigned>(!(window.LonMin > longitude)) &
          static_cast<unsigned>(!(longitude > window.LonMax)) &
          static_cast<unsigned>(!(window.LatMin > latitude)) &
          static_cast<unsigned>(!(latitude > window.LatMax))) != 0;
}

// The drawing of the points after the first, in order. A point outside the window right after
// one outside is passed over: the notice of the one before stands, and the pen did not move,
// so the call would change nothing.
class PointDrawing {
 public:
  void Next(float longitude, float latitude) {
    const bool outside = !InWindow(longitude, latitude);
    if (outside && noticeStands_) return;
    if (ClippedLineTo(longitude, latitude) == 0) FatalStop("lineto_w 1 failed");
    noticeStands_ = outside;
  }

  // Draws the `count` points of `points` (x the longitude, y the latitude) as Next would each,
  // the short lines inside the window through LinesThrough (whose box is the window's test).
  // With `firstTried`, LinesThrough has taken nothing from the first point already.
  void Points(const PointsAt& points, std::int32_t count, bool firstTried = false) {
    for (std::int32_t i = 0; i < count;) {
      const float longitude = points.X(i);
      const float latitude = points.Y(i);
      const bool inside = InWindow(longitude, latitude);
      if (!inside && noticeStands_) {  // as Next: passed over
        ++i;
        continue;
      }
      if (inside && !(firstTried && i == 0)) {
        const LinesTaken taken =
            LinesThrough(points.From(i), count - i, WorldWindow.LonMin, WorldWindow.LonMax,
                         WorldWindow.LatMin, WorldWindow.LatMax);
        if (taken.failed) FatalStop("lineto_w 1 failed");
        i += taken.points;
        if (taken.points > 0) {
          noticeStands_ = false;
          continue;
        }
      }
      Next(longitude, latitude);
      ++i;
    }
  }

  // Reads up to `count` points at once and draws them (Points). The number of points read; 0
  // when the next point is for ReadPoint.
  std::int32_t Run(PointSource& source, bool numberedPoints, std::int32_t count) {
    float latitudes[kRunPoints];
    float longitudes[kRunPoints];
    const std::int32_t read =
        source.ReadPoints(numberedPoints, latitudes, longitudes, std::min(count, kRunPoints));
    Points(PointsAt(longitudes, latitudes), read);
    return read;
  }

 private:
  bool noticeStands_ = false;  // the last point was outside the window
};

}  // namespace

void FeatureReach::AddStart(float latitude) {
  lowest = latitude < lowest ? latitude : lowest;
  highest = latitude > highest ? latitude : highest;
}

void FeatureReach::AddPoints(const float* latitudes, const float* longitudes, std::int32_t count) {
  float low = lowest, high = highest;
  // A point outside is not drawn to: infinities for it leave the bounds as they are.
  constexpr float kNone = std::numeric_limits<float>::infinity();
  unsigned outside = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const float latitude = latitudes[i];
    const bool in = InWindow(longitudes[i], latitude);
    outside |= static_cast<unsigned>(!in);
    const float lowOne = in ? latitude : kNone;
    const float highOne = in ? latitude : -kNone;
    low = lowOne < low ? lowOne : low;
    high = highOne > high ? highOne : high;
  }
  lowest = low;
  highest = high;
  notice = notice || outside != 0;
}

void FeatureReach::AddDot(float latitude, float longitude) {
  // The box DrawClippedDot draws, or its notice.
  const DotBox box = DotBoxAt(longitude, latitude);
  if (box.inside) {
    lowest = std::min(lowest, box.y1);
    highest = std::max(highest, box.y2);
  } else {
    notice = true;
  }
}

void DrawFeatureFrom(PointSource& source, const std::int32_t& colour, std::int32_t pointCount,
                     bool numberedPoints, bool closeOutline) {
  // The first point is read even for a count below 1: such a feature is drawn as a dot there.
  float firstLatitude = 0.0f, firstLongitude = 0.0f;
  source.ReadPoint(numberedPoints, firstLatitude, firstLongitude);
  if (pointCount > 1) {
    if (setcolor(Narrow16(colour, "setting the feature colour")) == -1) {
      FatalStop("setcolor failed");
    }
    // Not tested against the window: the pen may start outside it.
    setpos_w(firstLongitude, firstLatitude);
    float latitude = 0.0f, longitude = 0.0f;
    PointDrawing drawing;
    for (std::int32_t pointsRead = 1; pointsRead < pointCount;) {
      const std::int32_t run = drawing.Run(source, numberedPoints, pointCount - pointsRead);
      pointsRead += run;
      if (run > 0) continue;
      source.ReadPoint(numberedPoints, latitude, longitude);
      drawing.Next(longitude, latitude);
      ++pointsRead;
    }
    if (closeOutline && ClippedLineTo(firstLongitude, firstLatitude) == 0) {
      FatalStop("lineto_w 2 failed");
    }
  } else {
    // setcolor, setpos_w and ClippedDot of the box about the point.
    DrawClippedDot(Narrow16(colour, "setting the feature colour"), firstLongitude, firstLatitude);
  }
}

namespace {

// The rest of a line after StartLine (or FeatureLines) took `taken` points after its first: the
// failure it reports, the points left, the closing line.
void FinishLine(const PointsAt& points, std::int32_t pointCount, bool closeOutline,
                std::int32_t taken) {
  if (taken == kColourFailed) FatalStop("setcolor failed");
  if (taken == kLineFailed) FatalStop("lineto_w 1 failed");
  if (taken == kClosingFailed) FatalStop("lineto_w 2 failed");
  const std::int32_t drawn = 1 + taken;
  if (drawn < pointCount) {
    PointDrawing drawing;
    drawing.Points(points.From(drawn), pointCount - drawn, taken == 0);
  }
  if (closeOutline && ClippedLineTo(points.X(0), points.Y(0)) == 0) {
    FatalStop("lineto_w 2 failed");
  }
}

}  // namespace

void DrawFeatureAt(const PointsAt& points, const std::int32_t& colour, std::int32_t pointCount,
                   bool closeOutline) {
  if (pointCount > 1) {
    // setcolor, setpos_w at the first point (not tested against the window: the pen may start
    // outside it) and the short lines after it, in one go.
    const std::int32_t taken =
        StartLine(Narrow16(colour, "setting the feature colour"), points, pointCount,
                  WorldWindow.LonMin, WorldWindow.LonMax, WorldWindow.LatMin, WorldWindow.LatMax);
    FinishLine(points, pointCount, closeOutline, taken);
  } else {
    DrawClippedDot(Narrow16(colour, "setting the feature colour"), points.X(0), points.Y(0));
  }
}

void DrawFeaturesAt(const LineFeature* features, std::size_t count) {
  for (std::size_t i = 0; i < count;) {
    if (features[i].count < 2) {
      DrawClippedDot(features[i].colour, features[i].points.X(0), features[i].points.Y(0));
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < count && features[end].count >= 2) ++end;
    while (i < end) {
      std::int32_t taken = 0;
      i += FeatureLines(features + i, end - i, WorldWindow.LonMin, WorldWindow.LonMax,
                        WorldWindow.LatMin, WorldWindow.LatMax, taken);
      if (i == end) break;
      const LineFeature& line = features[i];
      FinishLine(line.points, line.count, line.close, taken);
      ++i;
    }
  }
}

}  // namespace korvep
