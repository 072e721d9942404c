/*
 * Reads the map data files and the index and answers point lookups by calling the program's own
 * routines, each time inside a guard that sets up a run context and turns a thrown run end into
 * returned report text. A scope object names the file and its layout for the routines called while
 * it lives, so they need no file argument. After a header, its points are read or skipped before
 * the next header is asked for. Results leave through callbacks or vectors as they come, so a
 * caller may already hold some when the report of a failing read arrives.
 */
#include "gis/program_reader.h"

#include <cstdint>
#include <variant>

#include "mapdata/byte_order.h"
#include "mapdata/feature_header.h"
#include "mapdata/map_data_channel.h"
#include "mapdata/map_pass.h"
#include "platform/files/input_file.h"
#include "platform/run/run_context.h"
#include "platform/run/run_end.h"

namespace korvep::gis {
namespace {

// The program names a data file relative to its working folder; the tools run in the folder
// they were started in and name the file as given, so that a report names its folder too.
RunContext ContextFor() {
  RunContext context;
  context.workDir = ".";
  context.rootDir = "/";
  return context;
}

// Runs a read under a fresh run context and turns the RunEnd that a failing routine throws into
// its report text. What the read has already delivered stays with the caller; other exceptions
// pass through.
std::string Guarded(const std::function<void()>& read) {
  RunContext context = ContextFor();
  RunScope scope(context);
  try {
    read();
  } catch (const RunEnd& end) {
    return Explained(end).err;
  }
  return "";
}

}  // namespace

std::string ReadFeatures(const std::filesystem::path& file, DataFile kind,
                         const std::function<void(const FeatureRead&)>& visit) {
  const bool binary = kind == DataFile::kFramedMap || kind == DataFile::kFixedSearch;
  const bool numbered = kind == DataFile::kFramedMap || kind == DataFile::kTextMap;
  const bool recordMode = kind == DataFile::kFixedSearch;
  const MapLayout layout = kind == DataFile::kFramedMap     ? MapLayout::kFramed
                           : kind == DataFile::kFixedSearch ? MapLayout::kFixed
                                                            : MapLayout::kText;
  const std::string name = file.string();
  return Guarded([&] {
    // The operations of the map pass and the search, so that a missing file reads the same.
    MapDataScope scope(layout, name, numbered ? "opening the map file" : "opening the search file");
    std::int32_t record = 1;
    std::int32_t lastRecord = 0;
    if (recordMode) {
      std::int64_t count = std::get<FixedRecordFile>(OpenMapFile()).recordCount();
      // Record numbers are 32-bit, so a longer file is read up to record 2147483647.
      lastRecord = count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
    }
    // One object serves the whole file and is overwritten by the next feature, so a visitor that
    // keeps a feature must copy it.
    FeatureRead feature;
    for (;;) {
      std::int32_t first = 0, second = 0, count = 0, mark = 0;
      bool end = false;
      // Taken before the call, because nothing else in the loop moves record on and the header's
      // own number would be lost.
      const std::int32_t headerRecord = record;
      ReadFeatureHeader(first, second, count, end, binary, mark, record, lastRecord, recordMode);
      if (end) break;
      ++feature.ordinal;
      feature.record = recordMode ? headerRecord : 0;
      feature.firstNumber = first;
      feature.secondNumber = second;
      feature.markFlag = mark;
      // The count is the file's word: the points are kept as they are read, so that a header
      // claiming two thousand million of them takes no more memory than the file holds.
      feature.latitudes.clear();
      feature.longitudes.clear();
      for (std::int32_t i = 0; i < count; ++i) {
        float latitude = 0, longitude = 0;
        scope.ReadPoint(numbered, latitude, longitude);
        feature.latitudes.push_back(latitude);
        feature.longitudes.push_back(longitude);
      }
      visit(feature);
    }
  });
}

std::string ReadIndex(const std::filesystem::path& file, std::vector<IndexRecord>& entries) {
  const std::string name = file.string();
  return Guarded([&] {
    static constexpr std::string_view kOperation = "reading the index";
    MapDataScope scope(MapLayout::kFramed, name, kOperation);
    FramedSequentialFile& index = std::get<FramedSequentialFile>(OpenMapFile());
    while (!index.AtEnd()) {
      std::uint8_t entry[12];
      index.ReadRecord(entry, sizeof entry, kOperation);
      // An entry is three 4-byte numbers: key, first record, last record. Entries are added to
      // what the caller's vector already holds.
      entries.push_back({LoadInt32(entry), LoadInt32(entry + 4), LoadInt32(entry + 8)});
    }
  });
}

std::string SearchRange(const std::filesystem::path& file, std::int32_t firstNumber,
                        std::int32_t secondNumber, std::int32_t firstRecord,
                        std::int32_t lastRecord, std::vector<SearchHit>& hits) {
  const std::string name = file.string();
  return Guarded([&] {
    MapDataScope scope(MapLayout::kFixed, name, "searching for an area");
    std::int32_t record = firstRecord;
    for (;;) {
      std::int32_t first = 0, second = 0, count = 0, mark = 0;
      bool end = false;
      const std::int32_t headerRecord = record;
      ReadFeatureHeader(first, second, count, end, true, mark, record, lastRecord, true);
      if (end) break;
      // Headers of other codes are kept too, with wanted false, so a range that runs past its area
      // can be seen.
      hits.push_back({headerRecord, first == firstNumber && second == secondNumber});
      SkipPoints(count, true);
    }
  });
}

std::string PickEach(const std::filesystem::path& file, DataFile kind, double pixelLon,
                     double pixelLat, const std::function<bool(double&, double&)>& next,
                     const std::function<void(const AreaFound&)>& answer) {
  const std::string name = file.string();
  std::string problem;
  const std::string report = Guarded([&] {
    AreaPicker picker(kind == DataFile::kFixedSearch, name);
    // A problem ends the loop before another point is asked for, and the point that failed gets no
    // answer.
    for (double lon = 0, lat = 0; problem.empty() && next(lon, lat);) {
      const AreaFound found = picker.At(lon, lat, pixelLon, pixelLat);
      problem = picker.problem();
      if (problem.empty()) answer(found);
    }
  });
  return problem.empty() ? report : problem + "\n";
}

// Gives PickEach a single point: the first call hands it over, the second says there are no more.
// found stays as it was when the read fails.
std::string PickAt(const std::filesystem::path& file, DataFile kind, double lon, double lat,
                   double pixelLon, double pixelLat, AreaFound& found) {
  bool given = false;
  return PickEach(
      file, kind, pixelLon, pixelLat,
      [&](double& nextLon, double& nextLat) {
        if (given) return false;
        given = true;
        nextLon = lon;
        nextLat = lat;
        return true;
      },
      [&](const AreaFound& answer) { found = answer; });
}

}  // namespace korvep::gis
