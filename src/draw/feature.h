#pragma once
// Drawing one feature in CurrentColour: a dot, an open line or a closed outline. The points are
// read from the open map data file by the point reader, one read per point.

#include <cstdint>

namespace korvep {

void DrawFeature(const std::int32_t& pointCount, const bool& numberedPoints,
                 const bool& binaryVariant, const bool& closeOutline);

// Reads the next point of the open map data file: latitude and longitude (and the label, read
// and dropped, when numbered). The map data readers provide the default; tests install their own.
using PointReader = void (*)(bool numberedPoints, bool binaryVariant, float& latitude,
                             float& longitude);
PointReader SetPointReader(PointReader reader);  // returns the one it replaces

}  // namespace korvep
