/*
 * Gives the map data tests a run context on a temporary folder and at most one open map file, held
 * by a MapDataScope. ReadOpenPoint reads from whichever layout is open.
 */
#include "support/map_data_folder.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <variant>

#include "draw/shared_records.h"
#include "mapdata/map_data_channel.h"
#include "platform/files/input_file.h"

namespace korvep::testing {
namespace {

RunContext ContextFor(const TempFolder& folder) {
  RunContext context;
  context.workDir = folder.path();
  context.rootDir = folder.path() / "root";
  return context;
}

}  // namespace

MapDataFolder::MapDataFolder() : context(ContextFor(folder)), scope_(context) {
  ResetSharedRecords();
}

MapDataFolder::~MapDataFolder() = default;

void MapDataFolder::Open(MapLayout layout, std::string_view name) {
  // Drops the old scope first; assigning alone would build the new one while the old one still
  // lived.
  open_.reset();
  open_ = std::make_unique<MapDataScope>(layout, name, "opening");
}

void MapDataFolder::Close() {
  open_.reset();
}

void ReadOpenPoint(bool numbered, float& latitude, float& longitude) {
  std::visit(
      [&](auto& file) {
        // When the channel holds monostate nothing is read, and latitude and longitude keep the
        // caller's values.
        if constexpr (!std::is_same_v<decltype(file), std::monostate&>) {
          file.ReadPoint(numbered, latitude, longitude, "reading a point");
        }
      },
      OpenMapFile());
}

std::string ErrorOf(const std::function<void()>& call) {
  RunEnd end = EndOf(call);
  EXPECT_EQ(end.status, kStatusError) << end.err << end.out;
  return end.err;
}

}  // namespace korvep::testing
