#include "mapdata/draw_feature.h"

#include "draw/shared_records.h"

namespace korvep {

// The open file knows its layout, which the variant only has to agree with.
void DrawFeature(PointSource& points, const std::int32_t& pointCount, const bool& numberedPoints,
                 const bool&, const bool& closeOutline) {
  DrawFeatureFrom(points, CurrentColour, pointCount, numberedPoints, closeOutline);
}

}  // namespace korvep
