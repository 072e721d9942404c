/*
 * Sets up GDAL for the tools and supplies its last error text, the longitude/latitude reference
 * system and the driver for a file name.
 */
#include "gis/gis_common.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>

namespace korvep::gis {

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
  // EPSG:4326 itself puts latitude first; without this, x and y would change places in whatever
  // uses the reference.
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

std::string DriverForFile(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // The table is compared exactly, so .GPKG must be lowered first; tolower needs an unsigned char,
  // because other negative values are undefined for it.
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

}  // namespace korvep::gis
