#pragma once
// The map data files on the shared data channel: one file open at a time, in one of the three
// layouts. The routines that read map data open their file here, read it through the accessors
// and close it before they return; a MapDataScope closes it on every way out, errors included.

#include <cstdint>
#include <string_view>

#include "mapdata/fixed_record_file.h"
#include "mapdata/framed_sequential_file.h"
#include "mapdata/text_map_file.h"

namespace korvep {

enum class MapLayout : std::uint8_t { kNone, kText, kFramed, kFixed };

// Opens an existing file on the channel; a file already open there is a bug.
void OpenMapData(MapLayout layout, std::string_view name, std::string_view operation);
// Closes the open file, if any, and frees the channel.
void CloseMapData();

MapLayout OpenMapLayout();

// The open file of each layout, null for the layouts not open: the per-point reads look here
// instead of asking the channel.
struct OpenMapFiles {
  FramedSequentialFile* framed = nullptr;
  FixedRecordFile* fixed = nullptr;
  TextMapFile* text = nullptr;
};
extern OpenMapFiles openMapFiles;

// The open file; asking for another layout than the open one is a bug.
FramedSequentialFile& OpenFramedFile();
FixedRecordFile& OpenFixedFile();
TextMapFile& OpenTextFile();

class MapDataScope {
 public:
  MapDataScope(MapLayout layout, std::string_view name, std::string_view operation) {
    OpenMapData(layout, name, operation);
  }
  ~MapDataScope() { CloseMapData(); }
  MapDataScope(const MapDataScope&) = delete;
  MapDataScope& operator=(const MapDataScope&) = delete;
};

}  // namespace korvep
