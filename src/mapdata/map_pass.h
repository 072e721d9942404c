#pragma once
// The map pass, which draws the map file at start-up, and the skipping of a feature's points.

#include <cstdint>
#include <string_view>

namespace korvep {

// The map pass over the whole map file at start-up. `mapFileName` is a blank-filled field.
void DrawMap(std::string_view mapFileName, const bool& binaryVariant);

// What the map pass does with a feature, by its header: draws it, reads past its points, or ends
// there. The map file holds every area outline before the first line feature, so when neither
// lines nor marked features are wanted the rest of the file is not read. `operation` names the
// pass in a report.
enum class FeatureTurn : std::uint8_t { kDraw, kSkip, kEnd };
FeatureTurn TurnOf(std::int32_t firstNumber, std::int32_t markFlag, std::string_view operation);

// Reads past the point records of one feature.
void SkipPoints(const std::int32_t& pointCount, const bool& binaryVariant);

}  // namespace korvep
