#pragma once
// The features of a folder gathered as a GIS holds them: one feature per code, kind, mark and
// file, an area's outlines nested into polygons with their holes (even-odd: an outline inside an
// odd number of the code's other outlines is a hole of the one just around it), a code's lines
// one (multi)line string, its sites one (multi)point. A feature that stands in both the map file
// and the search file with the same points is gathered once, from "both" files. The order of the
// outlines within an area and their winding are the files'; the export that keeps every record
// as it is, for packing back byte for byte, is korvep-dump's --raw and does not come here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gis/gis_common.h"
#include "gis/program_reader.h"

class OGRGeometry;

namespace korvep::gis {

struct GatheredFeature {
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  std::int32_t markFlag = 0;
  Kind kind = Kind::kArea;
  std::string source;  // "map", "search" or "both"
  std::unique_ptr<OGRGeometry> geometry;
  bool multi = false;  // a multi-geometry of several parts
};

// `map` and `search` in the order of their files; the result in ascending code order.
std::vector<GatheredFeature> GatherFeatures(const std::vector<FeatureRead>& map,
                                            const std::vector<FeatureRead>& search);

}  // namespace korvep::gis
