#pragma once
// The box that the features of a map file cover, found in one quick pass over its headers and
// points, so that a run can start on a world window that shows them.

#include <string_view>

namespace korvep {

struct MapExtent {
  bool any = false;  // a point lay in the world; the limits below are the box of those that did
  float latMin = 0.0f;
  float latMax = 0.0f;
  float lonMin = 0.0f;
  float lonMax = 0.0f;
};

// Widens `extent` by a point that lies in the world; one outside it is left out.
void TakePoint(MapExtent& extent, float latitude, float longitude);

// The box of the points the map pass would draw (MapSettings' switches and its early end taken
// as it takes them) that lie in the world, latitude -90..90 and longitude -180..180; the file is
// opened on the data channel and closed again. `mapFileName` is a blank-filled field.
MapExtent ExtentOfMap(std::string_view mapFileName, bool binaryVariant);

// The world window that shows `extent` with a margin of a twentieth of each side (at least
// 0.05 degree), inside the world. Without any point: the default window.
void WindowAround(const MapExtent& extent, float& LatMin, float& LatMax, float& LonMin,
                  float& LonMax);

}  // namespace korvep
