// Unfinished: sets nothing up.
#include "draw/display.h"

namespace korvep {
void SetUpDisplay(const float&, const float&, const float&, const float&) {}
}  // namespace korvep
