#pragma once
// Drawing one feature: a dot, an open line or a closed outline, from the points of a source the
// caller gives (the open map data file, which hands them over one by one or, where its records
// allow, in runs; or points drawn ahead on a layer).

#include <cstddef>
#include <cstdint>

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
