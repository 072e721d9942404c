// Unfinished: draws nothing.
#include "draw/clipped.h"

namespace korvep {
bool InRange(const float& value, const float& lower, const float& upper) {
  return !(lower > value) && !(value > upper);
}
std::int32_t ClippedLineTo(const float&, const float&) { return 1; }
std::int32_t ClippedDot(const float&, const float&, const float&, const float&) { return 1; }
}  // namespace korvep
