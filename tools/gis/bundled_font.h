#pragma once
// The Courier face that a packed folder needs for its grid labels: the courb.fon of the example
// that ships with korvep, installed in share/korvep/examples/europe, or in the build, the source
// tree's. Needs no GDAL.

#include <filesystem>

namespace korvep::gis {

// The example's courb.fon; empty when neither is there.
std::filesystem::path BundledCourierFont();

}  // namespace korvep::gis
