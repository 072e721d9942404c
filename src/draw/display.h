#pragma once
// Display set-up: graphics mode, world window, background, fonts.

namespace korvep {

void SetUpDisplay(const float& LatMin, const float& LatMax, const float& LonMin,
                  const float& LonMax);

}  // namespace korvep
