/*
 * Keeps the open map data file in one variant held in the run's state, where OpenMapFile finds it
 * without being handed a file. A MapDataScope fills the variant and empties it on leaving, and
 * MapFilePoints reads through a reference to the same variant, whichever layout it holds. One
 * scope must therefore close before another opens.
 */
#include "mapdata/map_data_channel.h"

#include <cassert>
#include <type_traits>

#include "platform/run/run_context.h"

namespace korvep {
namespace {

struct Channel {
  MapFile file;
};

MapFile& Opened(MapLayout layout, std::string_view name, std::string_view operation) {
  MapFile& file = State().Get<Channel>().file;
  assert(file.index() == 0 && "a data file is already open on the data channel");
  try {
    switch (layout) {
      case MapLayout::kText:
        file.emplace<TextMapFile>(name, operation);
        break;
      case MapLayout::kFramed:
        file.emplace<FramedSequentialFile>(name, operation);
        break;
      case MapLayout::kFixed:
        file.emplace<FixedRecordFile>(name, operation);
        break;
    }
  } catch (...) {
    // A constructor that throws inside emplace can leave the variant valueless; its index is then
    // not 0, and MapFileOpen would report a file as open.
    file.emplace<std::monostate>();  // a file that cannot be opened leaves the channel free
    throw;
  }
  return file;
}

constexpr std::string_view kReadingAPoint = "reading a point";

}  // namespace

MapDataScope::MapDataScope(MapLayout layout, std::string_view name, std::string_view operation)
    : file_(Opened(layout, name, operation)), points_(file_) {}

MapDataScope::~MapDataScope() {
  Close();
}

void MapDataScope::Close() {
  // Emptying an empty variant changes nothing, so the destructor may run after an explicit Close.
  file_.emplace<std::monostate>();
}

void MapFilePoints::ReadPoint(bool numberedPoints, float& latitude, float& longitude) {
  std::visit(
      [&](auto& file) {
        if constexpr (std::is_same_v<decltype(file), std::monostate&>) {
          assert(false && "no map data file is open");
        } else {
          file.ReadPoint(numberedPoints, latitude, longitude, kReadingAPoint);
        }
      },
      file_);
}

std::int32_t MapFilePoints::ReadPoints(bool numberedPoints, float* latitudes, float* longitudes,
                                       std::int32_t count) {
  return std::visit(
      [&](auto& file) -> std::int32_t {
        if constexpr (std::is_same_v<decltype(file), std::monostate&>) {
          // Zero means no run was read and sends the caller to ReadPoint, whose assert catches the
          // empty channel.
          return 0;
        } else {
          return file.ReadPoints(numberedPoints, latitudes, longitudes, count);
        }
      },
      file_);
}

bool MapFileOpen() {
  return State().Get<Channel>().file.index() != 0;
}

MapFile& OpenMapFile() {
  MapFile& file = State().Get<Channel>().file;
  assert(file.index() != 0 && "no map data file is open");
  return file;
}

}  // namespace korvep
