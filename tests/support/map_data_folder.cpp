#include "support/map_data_folder.h"

#include <gtest/gtest.h>

#include "control/shared_records.h"
#include "mapdata/map_data_channel.h"
#include "platform/input_file.h"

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

MapDataFolder::~MapDataFolder() {
  CloseMapData();
  FreeDataChannel();
}

std::string ErrorOf(const std::function<void()>& call) {
  RunEnd end = EndOf(call);
  EXPECT_EQ(end.status, kStatusError) << end.err << end.out;
  return end.err;
}

}  // namespace korvep::testing
