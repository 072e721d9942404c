#pragma once
// Drawing one feature in CurrentColour: a dot, an open line or a closed outline. The points come
// from the point source of the run: the open map data file, which hands them over one by one
// or, where its records allow, in runs.

#include <cstdint>

namespace korvep {

// Where DrawFeature reads its points. A run is read exactly as that many single reads would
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

// Makes `source` the run's point source for the scope's length (the one before comes back).
class PointSourceScope {
 public:
  explicit PointSourceScope(PointSource& source);
  ~PointSourceScope();
  PointSourceScope(const PointSourceScope&) = delete;
  PointSourceScope& operator=(const PointSourceScope&) = delete;

 private:
  PointSource* previous_;
};

void DrawFeature(const std::int32_t& pointCount, const bool& numberedPoints,
                 const bool& binaryVariant, const bool& closeOutline);
// DrawFeature with the points of `source` in `colour` (CurrentColour's part, a reference so that a
// report of its value names where it was read): for drawing on a layer, on a thread of its own.
void DrawFeatureFrom(PointSource& source, const std::int32_t& colour, std::int32_t pointCount,
                     bool numberedPoints, bool closeOutline);

}  // namespace korvep
