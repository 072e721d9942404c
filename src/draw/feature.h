#pragma once
// Drawing one feature: a dot, an open line or a closed outline, from the points of a source the
// caller gives (the open map data file, which hands them over one by one or, where its records
// allow, in runs; or points drawn ahead on a layer).

#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/graphics/graphics.h"

namespace korvep {

// Where the drawing reads its points. A run is read exactly as that many single reads would
// read it; a source stops a run before any point it cannot hand over so, which is then read
// alone.
class PointSource {
 public:
  // The next point: latitude and longitude (and the label, read and dropped, when numbered).
  virtual void ReadPoint(bool numberedPoints, float& latitude, float& longitude) = 0;
  // Up to `count` points at once; the number read, 0 when the next point is for ReadPoint.
  virtual std::int32_t ReadPoints(bool numberedPoints, float* latitudes, float* longitudes,
                                  std::int32_t count) = 0;

 protected:
  ~PointSource() = default;
};

// Where the drawing of a feature may reach, from its points: the least and greatest latitude of
// the points it draws lines from or to (NaN left out; lowest above highest when none is a
// number), and whether it writes the notice of a point outside the window. A line or an outline
// draws from its first point, wherever it lies, and to its points inside the window, and writes
// the notice for each point outside; a dot (a feature of one point) draws its box, or writes the
// notice.
struct FeatureReach {
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -std::numeric_limits<float>::infinity();
  bool notice = false;

  // The point the lines start from (a line's first, not tested against the window).
  void AddStart(float latitude);
  // `count` points the lines go to in order (a closed outline's last goes to its first again).
  void AddPoints(const float* latitudes, const float* longitudes, std::int32_t count);
  // The point of a dot.
  void AddDot(float latitude, float longitude);
};

// The feature of `pointCount` points of `source` in `colour` (a reference, CurrentColour's part or
// a batch's copy, so that a report of its value names where it was read); on a layer, on any
// thread. DrawFeature (mapdata/draw_feature.h) draws the open map data file's.
void DrawFeatureFrom(PointSource& source, const std::int32_t& colour, std::int32_t pointCount,
                     bool numberedPoints, bool closeOutline);
// The same for a feature whose points lie in memory, all of them (at least one), x the
// longitude and y the latitude: its first calls made in one go (StartLine).
void DrawFeatureAt(const PointsAt& points, const std::int32_t& colour, std::int32_t pointCount,
                   bool closeOutline);
// Features whose points lie in memory, one after another, each drawn as DrawFeatureAt draws it (a
// count below 2: a dot), the lines of a run of them in one go (FeatureLines). Their colours are
// those DrawFeatureAt would be given, within 0..255.
void DrawFeaturesAt(const LineFeature* features, std::size_t count);

}  // namespace korvep
