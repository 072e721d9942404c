#include "mapdata/draw_feature.h"

#include "draw/feature.h"
#include "draw/shared_records.h"
#include "mapdata/map_data_channel.h"

namespace korvep {

// The open file knows its layout, which the variant only has to agree with.
void DrawFeature(const std::int32_t& pointCount, const bool& numberedPoints, const bool&,
                 const bool& closeOutline) {
  MapFilePoints points(OpenMapFile());
  DrawFeatureFrom(points, CurrentColour, pointCount, numberedPoints, closeOutline);
}

}  // namespace korvep
