// Unfinished: reads and draws nothing.
#include "draw/feature.h"

namespace korvep {
namespace {
PointReader reader = nullptr;
}
void DrawFeature(const std::int32_t&, const bool&, const bool&, const bool&) {}
PointReader SetPointReader(PointReader next) {
  PointReader previous = reader;
  reader = next;
  return previous;
}
}  // namespace korvep
