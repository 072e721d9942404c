#pragma once
// The feature drawing of the map data routines: one feature of the open map data file, its
// points next in the file, drawn in CurrentColour.

#include <cstdint>

namespace korvep {

void DrawFeature(const std::int32_t& pointCount, const bool& numberedPoints,
                 const bool& binaryVariant, const bool& closeOutline);

}  // namespace korvep
