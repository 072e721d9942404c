#pragma once
// What korvep-pack and korvep-dump share besides the program's readers: the kinds of feature,
// the GDAL set-up and the output formats by file name. codes.cpp holds the parts without GDAL,
// which korvep-text2bin links too; gis_common.cpp the GDAL ones.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class OGRSpatialReference;

namespace korvep::gis {

// The map pass draws a feature whose first number is below 142 closed, the others open; a
// feature of one point is a dot whatever its number.
inline constexpr std::int32_t kFirstLineNumber = 142;

enum class Kind { kArea, kLine, kSite };
Kind KindOf(std::int32_t firstNumber, std::size_t pointCount);
std::string_view KindName(Kind kind);

// The numbers that the 6-character code field holds.
inline constexpr std::int32_t kCodeMin = -99;
inline constexpr std::int32_t kCodeMax = 999;
inline std::int32_t AreaKeyOf(std::int32_t firstNumber, std::int32_t secondNumber) {
  return firstNumber * 1000 + secondNumber;
}
// A code as the tools' reports and names file write it: "24 3".
inline std::string CodeText(std::int32_t firstNumber, std::int32_t secondNumber) {
  return std::to_string(firstNumber) + " " + std::to_string(secondNumber);
}

// Registers GDAL's drivers and keeps its messages to itself; the tools report GDAL's errors
// through LastGdalError in their own words.
void InitGdal();
std::string LastGdalError();

// Longitude/latitude degrees on WGS 84, longitude first (x) whatever the CRS's axis order.
std::unique_ptr<OGRSpatialReference> Wgs84Degrees();

// GDAL's driver for an output file by its extension (.geojson, .gpkg, .shp, .fgb, .csv, ...);
// "" when the extension says nothing.
std::string DriverForFile(const std::filesystem::path& file);

// A whole number from text ("  12", "-7", "+3"); false for anything else.
bool ParseInteger(std::string_view text, std::int64_t& value);

}  // namespace korvep::gis
