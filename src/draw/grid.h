#pragma once
// The labelled one-degree latitude/longitude grid.

namespace korvep {

void DrawGrid(const float& LatMin, const float& LatMax, const float& LonMin, const float& LonMax);

}  // namespace korvep
