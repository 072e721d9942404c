// Unfinished: draws no grid.
#include "draw/grid.h"

namespace korvep {
void DrawGrid(const float&, const float&, const float&, const float&) {}
}  // namespace korvep
