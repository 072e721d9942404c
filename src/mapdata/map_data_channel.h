#pragma once
// The map data files on the shared data channel: one file open at a time, in one of the three
// layouts. The routines that read map data open their file with a MapDataScope, which closes it
// on every way out, errors included; MapFilePoints hands its points to the feature drawing.

#include <string_view>
#include <variant>

#include "draw/feature.h"
#include "mapdata/fixed_record_file.h"
#include "mapdata/framed_sequential_file.h"
#include "mapdata/text_map_file.h"

namespace korvep {

// The open map data file: nothing, or a file of one of the layouts.
using MapFile = std::variant<std::monostate, TextMapFile, FramedSequentialFile, FixedRecordFile>;

enum class MapLayout : std::uint8_t { kText = 1, kFramed = 2, kFixed = 3 };  // MapFile's index

// The points of an open map data file, as the feature drawing reads them.
class MapFilePoints final : public PointSource {
 public:
  explicit MapFilePoints(MapFile& file) : file_(file) {}
  void ReadPoint(bool numberedPoints, float& latitude, float& longitude) override;
  std::int32_t ReadPoints(bool numberedPoints, float* latitudes, float* longitudes,
                          std::int32_t count) override;

 private:
  MapFile& file_;
};

// Opens an existing file on the channel for its scope; a file already open there is a bug. Its
// points are read as MapFilePoints reads them.
class MapDataScope final : public PointSource {
 public:
  MapDataScope(MapLayout layout, std::string_view name, std::string_view operation);
  ~MapDataScope();
  MapDataScope(const MapDataScope&) = delete;
  MapDataScope& operator=(const MapDataScope&) = delete;

  // Closes the file before the scope ends.
  void Close();

  void ReadPoint(bool numberedPoints, float& latitude, float& longitude) override {
    points_.ReadPoint(numberedPoints, latitude, longitude);
  }
  std::int32_t ReadPoints(bool numberedPoints, float* latitudes, float* longitudes,
                          std::int32_t count) override {
    return points_.ReadPoints(numberedPoints, latitudes, longitudes, count);
  }

 private:
  MapFile& file_;
  MapFilePoints points_;
};

// The file open on the channel; asserts that there is one.
MapFile& OpenMapFile();
bool MapFileOpen();

}  // namespace korvep
