// korvep-text2bin MAP.txt SEARCH.txt FOLDER
// Turns a map file and a search file of the text layout into the binary variant: FOLDER/korvep.map
// (framed), FOLDER/korvep.dat (8-byte records) and FOLDER/korvep.ndx (the index by area key).
// The search file's features of one area must stand together; the index is written in ascending
// key order, so the areas must also come in ascending key order. The SpareValue lines of the text
// layout are not carried over (they are never read).

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/map_data_channel.h"
#include "mapdata/map_routines.h"
#include "platform/run_context.h"
#include "platform/run_end.h"
#include "writers/layout_writer.h"

namespace {

using namespace korvep;

std::vector<WrittenFeature> ReadTextFile(const std::string& name, bool numbered) {
  std::vector<WrittenFeature> features;
  MapDataScope scope(MapLayout::kText, name, "reading a text map file");
  std::int32_t label = 0;
  for (;;) {
    std::int32_t first = 0, second = 0, count = 0, mark = 0, record = 0;
    bool end = false;
    ReadFeatureHeader(first, second, count, end, false, mark, record, 0, false);
    if (end) break;
    std::vector<WrittenPoint> points;
    for (std::int32_t i = 0; i < count; ++i) {
      WrittenPoint point;
      scope.ReadPoint(numbered, point.latitude, point.longitude);
      point.label = ++label;
      points.push_back(point);
    }
    features.push_back(MakeFeature(first, second, std::move(points), mark));
  }
  return features;
}

constexpr std::string_view kUsage =
    "usage: korvep-text2bin MAP.txt SEARCH.txt FOLDER | --help | --version\n"
    "Writes korvep.map, korvep.dat and korvep.ndx into FOLDER (made when missing) from a map file\n"
    "and a search file of the text layout.\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::cout << "korvep-text2bin " KORVEP_VERSION "\n";
    return 0;
  }
  if (argc != 4) {
    std::cerr << "korvep-text2bin: want three arguments, MAP.txt SEARCH.txt FOLDER\n" << kUsage;
    return 2;
  }
  RunContext context;
  context.workDir = std::filesystem::current_path();
  context.rootDir = "/";
  RunScope scope(context);
  try {
    std::filesystem::path folder = argv[3];
    std::filesystem::create_directories(folder);
    std::vector<WrittenFeature> map = ReadTextFile(argv[1], /*numbered=*/true);
    std::vector<WrittenFeature> search = ReadTextFile(argv[2], /*numbered=*/false);
    WriteDataFile(folder / "korvep.map", FramedMapFileBytes(map));
    FixedRecordLayout fixed = FixedSearchFileBytes(search);
    WriteDataFile(folder / "korvep.dat", fixed.bytes);
    std::vector<IndexEntry> index = IndexOfSearchFile(search, fixed.headerRecords);
    if (!std::is_sorted(index.begin(), index.end(), [](const IndexEntry& a, const IndexEntry& b) {
          return a.AreaKey < b.AreaKey;
        })) {
      std::cerr << "korvep-text2bin: " << argv[2]
                << ": the areas are not in ascending order of their keys\n";
      return 2;
    }
    WriteDataFile(folder / "korvep.ndx", IndexFileBytes(index));
    std::cout << map.size() << " map features, " << search.size() << " search features, "
              << index.size() << " index entries\n";
  } catch (const RunEnd& end) {
    std::cerr << end.err;
    return end.status == 0 ? 2 : end.status;
  }
  return 0;
}
