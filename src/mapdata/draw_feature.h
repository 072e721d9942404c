#pragma once
// The feature drawing of the map data routines: one feature of the caller's open map data file
// (its MapDataScope), its points next in the file, drawn in CurrentColour.

#include <cstdint>

#include "draw/feature.h"

namespace korvep {

void DrawFeature(PointSource& points, const std::int32_t& pointCount, const bool& numberedPoints,
                 const bool& binaryVariant, const bool& closeOutline);

}  // namespace korvep
