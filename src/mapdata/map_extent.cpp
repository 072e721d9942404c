/*
 * Finds the span of latitudes and longitudes that a map file's points cover and turns it into a
 * window with a margin. ExtentOfMap walks the features in file order and hands the points of those
 * not skipped to TakePoint, which widens the extent; WindowAround then works from that extent
 * alone.
 */
#include "mapdata/map_extent.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "draw/shared_records.h"
#include "mapdata/feature_header.h"
#include "mapdata/map_data_channel.h"
#include "mapdata/map_pass.h"

namespace korvep {
namespace {

constexpr std::int32_t kPointsAtOnce = 4096;

// The limits of one axis around [low, high] with the margin, inside [floor, ceiling].
void Widen(float low, float high, float floor, float ceiling, float& from, float& to) {
  // A twentieth of the span, at least 0.05 degrees: 10 to 30 becomes 9 to 31, and a single point
  // still gets a window with some width.
  const float margin = std::max((high - low) / 20.0f, 0.05f);
  from = std::max(low - margin, floor);
  to = std::min(high + margin, ceiling);
}

}  // namespace

void TakePoint(MapExtent& extent, float latitude, float longitude) {
  // The negated test also drops a NaN, which fails every comparison.
  if (!(latitude >= -90.0f && latitude <= 90.0f && longitude >= -180.0f && longitude <= 180.0f)) {
    return;
  }
  // The first accepted point sets both ends of each axis, so the limits held before it never
  // count.
  if (!extent.any) {
    extent = {true, latitude, latitude, longitude, longitude};
    return;
  }
  extent.latMin = std::min(extent.latMin, latitude);
  extent.latMax = std::max(extent.latMax, latitude);
  extent.lonMin = std::min(extent.lonMin, longitude);
  extent.lonMax = std::max(extent.lonMax, longitude);
}

MapExtent ExtentOfMap(std::string_view mapFileName, bool binaryVariant) {
  MapDataScope scope(binaryVariant ? MapLayout::kFramed : MapLayout::kText, mapFileName,
                     "opening the map file");
  MapExtent extent;
  const std::int32_t noRecord = 0;
  const bool fileOrder = false;
  const bool numberedPoints = true;
  std::int32_t firstNumber = 0, secondNumber = 0, pointCount = 0, markFlag = 0;
  std::int32_t recordNumber = noRecord;
  bool endFlag = false;
  std::vector<float> latitudes(kPointsAtOnce), longitudes(kPointsAtOnce);
  for (;;) {
    ReadFeatureHeader(firstNumber, secondNumber, pointCount, endFlag, binaryVariant, markFlag,
                      recordNumber, noRecord, fileOrder);
    if (endFlag) break;
    const FeatureTurn turn = TurnOf(firstNumber, markFlag, "finding the map's extent");
    if (turn == FeatureTurn::kEnd) break;
    if (turn == FeatureTurn::kSkip) {
      // The skipped feature's points still lie ahead of the next header, so they have to be passed
      // before the loop reads on.
      SkipPoints(pointCount, binaryVariant);
      continue;
    }
    for (std::int32_t read = 0; read < pointCount;) {
      std::int32_t run = scope.ReadPoints(numberedPoints, latitudes.data(), longitudes.data(),
                                          std::min(pointCount - read, kPointsAtOnce));
      // An empty run would leave the loop standing still, so one point is read singly; ReadPoint
      // also takes framed records that are not one plain block. A feature of 5000 points needs at
      // least two runs, 4096 and 904.
      if (run == 0) {
        scope.ReadPoint(numberedPoints, latitudes[0], longitudes[0]);
        run = 1;
      }
      for (std::int32_t i = 0; i < run; ++i) TakePoint(extent, latitudes[i], longitudes[i]);
      read += run;
    }
  }
  return extent;
}

void WindowAround(const MapExtent& extent, float& LatMin, float& LatMax, float& LonMin,
                  float& LonMax) {
  if (!extent.any) {
    LatMin = kDefaultWorldWindow.LatMin;
    LatMax = kDefaultWorldWindow.LatMax;
    LonMin = kDefaultWorldWindow.LonMin;
    LonMax = kDefaultWorldWindow.LonMax;
    return;
  }
  Widen(extent.latMin, extent.latMax, -90.0f, 90.0f, LatMin, LatMax);
  Widen(extent.lonMin, extent.lonMax, -180.0f, 180.0f, LonMin, LonMax);
}

}  // namespace korvep
