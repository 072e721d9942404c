#pragma once
// The map pass, which draws the map file at start-up, and the skipping of a feature's points.

#include <cstdint>
#include <string_view>

namespace korvep {

// The map pass over the whole map file at start-up. `mapFileName` is a blank-filled field.
void DrawMap(std::string_view mapFileName, const bool& binaryVariant);

// Reads past the point records of one feature.
void SkipPoints(const std::int32_t& pointCount, const bool& binaryVariant);

}  // namespace korvep
