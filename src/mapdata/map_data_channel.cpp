#include "mapdata/map_data_channel.h"

#include <cassert>
#include <optional>

#include "platform/run_context.h"

namespace korvep {
namespace {

MapLayout openLayout = MapLayout::kNone;
std::optional<FramedSequentialFile> framedFile;
std::optional<FixedRecordFile> fixedFile;
std::optional<TextMapFile> textFile;

void Release() {
  openMapFiles = {};
  framedFile.reset();
  fixedFile.reset();
  textFile.reset();
  openLayout = MapLayout::kNone;
}

}  // namespace

OpenMapFiles openMapFiles;

void OpenMapData(MapLayout layout, std::string_view name, std::string_view operation) {
  assert(layout != MapLayout::kNone);
  assert(!DataChannelTaken() && "a data file is already open on the data channel");
  // A run that ended with a file open has had the channel freed by the entry point.
  Release();
  switch (layout) {
    case MapLayout::kFramed:
      framedFile.emplace(name, operation);
      break;
    case MapLayout::kFixed:
      fixedFile.emplace(name, operation);
      break;
    case MapLayout::kText:
      textFile.emplace(name, operation);
      break;
    case MapLayout::kNone:
      break;
  }
  openLayout = layout;
  openMapFiles = {framedFile ? &*framedFile : nullptr, fixedFile ? &*fixedFile : nullptr,
                  textFile ? &*textFile : nullptr};
  TakeDataChannel(TrimName(name));
}

void CloseMapData() {
  if (openLayout == MapLayout::kNone) return;
  Release();
  FreeDataChannel();
}

MapLayout OpenMapLayout() {
  return openLayout;
}

FramedSequentialFile& OpenFramedFile() {
  assert(openLayout == MapLayout::kFramed && framedFile);
  return *framedFile;
}

FixedRecordFile& OpenFixedFile() {
  assert(openLayout == MapLayout::kFixed && fixedFile);
  return *fixedFile;
}

TextMapFile& OpenTextFile() {
  assert(openLayout == MapLayout::kText && textFile);
  return *textFile;
}

}  // namespace korvep
