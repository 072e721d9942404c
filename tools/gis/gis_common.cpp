#include "gis/gis_common.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace korvep::gis {

Kind KindOf(std::int32_t firstNumber, std::size_t pointCount) {
  if (pointCount == 1) return Kind::kSite;
  return firstNumber < kFirstLineNumber ? Kind::kArea : Kind::kLine;
}

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kArea:
      return "area";
    case Kind::kLine:
      return "line";
    case Kind::kSite:
      return "site";
  }
  return "";
}

void InitGdal() {
  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);
}

std::string LastGdalError() {
  std::string message = CPLGetLastErrorMsg();
  return message.empty() ? "GDAL gives no reason" : message;
}

std::unique_ptr<OGRSpatialReference> Wgs84Degrees() {
  auto srs = std::make_unique<OGRSpatialReference>();
  srs->importFromEPSG(4326);
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

std::string DriverForFile(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::pair<std::string_view, std::string_view> kDrivers[] = {
      {".geojson", "GeoJSON"},
      {".json", "GeoJSON"},
      {".gpkg", "GPKG"},
      {".shp", "ESRI Shapefile"},
      {".fgb", "FlatGeobuf"},
      {".csv", "CSV"},
      {".kml", "KML"},
      {".gml", "GML"},
      {".sqlite", "SQLite"},
      {".geojsonl", "GeoJSONSeq"},
      {".geojsons", "GeoJSONSeq"},
      {".gpx", "GPX"},
  };
  for (const auto& [suffix, driver] : kDrivers) {
    if (extension == suffix) return std::string(driver);
  }
  return "";
}

bool ParseInteger(std::string_view text, std::int64_t& value) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace korvep::gis
