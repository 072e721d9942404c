#pragma once
// A run set up in a fresh temporary folder for the map data tests: the shared records reset,
// the run context pointing at the folder, and the data channel closed again afterwards.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "mapdata/map_data_channel.h"
#include "platform/run/run_context.h"
#include "support/test_run.h"
#include "writers/layout_writer.h"

namespace korvep::testing {

class MapDataFolder {
 public:
  MapDataFolder();
  ~MapDataFolder();
  MapDataFolder(const MapDataFolder&) = delete;
  MapDataFolder& operator=(const MapDataFolder&) = delete;

  void Write(std::string_view name, std::string_view bytes) const { folder.Write(name, bytes); }
  std::string Read(std::string_view name) const { return folder.Read(name); }

  // Opens a file of the folder on the data channel until the folder goes (or Close).
  void Open(MapLayout layout, std::string_view name);
  void Close();

  TempFolder folder;
  RunContext context;

 private:
  RunScope scope_;
  std::unique_ptr<MapDataScope> open_;
};

// Reads the next point of the file open on the data channel, as the feature drawing would.
void ReadOpenPoint(bool numbered, float& latitude, float& longitude);

// The error report of a call that must end the run with status 2; "" (and a failure) when it
// returns or ends otherwise.
std::string ErrorOf(const std::function<void()>& call);

}  // namespace korvep::testing
