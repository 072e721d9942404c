// The area at a point: one table of points against a search file with a lake, an enclave, an
// area of two islands and lines, asked of the library and of korvep-dump --at, in both variants;
// a broken search file that leaves the channel and the search as they were.

#include "mapdata/area_at.h"

#include <gtest/gtest.h>

#include "draw/shared_records.h"
#include "gis/gis_fixture.h"
#include "mapdata/area_search.h"
#include "mapdata/map_data_channel.h"
#include "support/draw_session.h"
#include "support/map_data_folder.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::Dump;
using testing::TempFolder;
using testing::ToolRun;

// A pixel of the default screen in the default window, as korvep-dump --at measures it.
constexpr double kPixelLon = 86.0 / 1023;
constexpr double kPixelLat = 41.0 / 767;

// A box outline, latitude first as the files hold points.
std::vector<WrittenPoint> Box(float lonMin, float latMin, float lonMax, float latMax) {
  return {{latMin, lonMin}, {latMin, lonMax}, {latMax, lonMax}, {latMax, lonMin}};
}

// 10 1: a country of lon 0..20, lat 40..60 with a lake at lon 5..10, lat 45..50 (a second
// outline of the same code); 100 2: an enclave at lon 12..16, lat 52..56 that the country does
// not cut out; 20 5: two islands; 150 1: a line at lat 35 from lon -10 to 10; 160 1: a line
// across the country at lat 58. The enclave comes first, so that file order does not decide.
std::vector<WrittenFeature> Features() {
  return {
      MakeFeature(100, 2, Box(12, 52, 16, 56)),
      MakeFeature(10, 1, Box(0, 40, 20, 60)),
      MakeFeature(150, 1, {{35, -10}, {35, 10}}),
      MakeFeature(20, 5, Box(30, 40, 32, 42)),
      MakeFeature(160, 1, {{58, 0}, {58, 20}}),
      MakeFeature(10, 1, Box(5, 45, 10, 50)),
      MakeFeature(20, 5, Box(35, 44, 37, 46)),
      // 30 1: a donut of 49 square degrees less a hole of 13 (its hole first); 40 2: a plain
      // area of 40 over the donut's east side. Summed over its outlines the donut (62) would
      // lose to the plain area where they overlap; even-odd it is 36 and wins.
      MakeFeature(30, 1, Box(41, 51, 44.25f, 55)),
      MakeFeature(30, 1, Box(40, 50, 47, 57)),
      MakeFeature(40, 2, Box(46, 49, 51, 57)),
  };
}

struct PointCase {
  const char* name;
  double lon, lat;
  AreaFound want;
};

const PointCase kPoints[] = {
    {"the country", 2, 42, {true, false, 10, 1}},
    {"the lake in the country", 7, 47, {}},
    {"the enclave over the country", 14, 54, {true, false, 100, 2}},
    {"the first island", 31, 41, {true, false, 20, 5}},
    {"the second island", 36, 45, {true, false, 20, 5}},
    {"the sea between the islands", 33.5, 43, {}},
    {"2 pixels from the line", 0, 35 + 2 * kPixelLat, {true, true, 150, 1}},
    {"past the line's end, 2 pixels", 10 + 2 * kPixelLon, 35, {true, true, 150, 1}},
    {"4 pixels from the line", 0, 35 + 4 * kPixelLat, {}},
    {"a line inside an area: the area", 3, 58 + kPixelLat, {true, false, 10, 1}},
    {"an empty spot", 50, 65, {}},
    {"the donut over the plain area", 46.5, 52, {true, false, 30, 1}},
    {"the donut's hole", 42, 53, {}},
    {"the donut", 40.5, 52, {true, false, 30, 1}},
    {"the plain area alone", 49, 52, {true, false, 40, 2}},
};

std::string Text(const AreaFound& found) {
  if (!found.found) return "none";
  return std::to_string(found.firstNumber) + " " + std::to_string(found.secondNumber) +
         (found.line ? " line" : "");
}

TEST(AreaAt, ThePointsOfTheTableInBothVariants) {
  for (const bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    testing::MapDataFolder folder;
    const std::string name = binary ? "korvep.dat" : "search.txt";
    folder.Write(name, binary ? FixedSearchFileBytes(Features()).bytes
                              : TextMapFileBytes(Features(), false));
    AreaPicker picker(binary, name + "                    ");
    // A piece of a few points at a time: the reading goes on where the last piece stopped.
    int pieces = 0;
    while (!picker.Step(3)) ++pieces;
    EXPECT_GT(pieces, 3);
    EXPECT_EQ(picker.problem(), "");
    EXPECT_EQ(picker.featureCount(), Features().size());
    for (const PointCase& c : kPoints) {
      EXPECT_EQ(Text(picker.At(c.lon, c.lat, kPixelLon, kPixelLat)), Text(c.want)) << c.name;
      EXPECT_FALSE(MapFileOpen()) << c.name;
    }
  }
}

TEST(AreaAt, KorvepDumpAtGivesTheSameAnswers) {
  TempFolder folder;
  folder.Write("data/korvep.dat", FixedSearchFileBytes(Features()).bytes);
  folder.Write("map.txt", TextMapFileBytes({}, true));
  folder.Write("search.txt", TextMapFileBytes(Features(), false));
  for (const char* files : {"data", "--text map.txt search.txt"}) {
    for (const PointCase& c : kPoints) {
      SCOPED_TRACE(std::string(files) + ": " + c.name);
      const ToolRun run =
          Dump("--at " + std::to_string(c.lon) + "," + std::to_string(c.lat) + " " + files, folder);
      EXPECT_EQ(run.out, Text(c.want) + "\n");
      EXPECT_EQ(run.status, c.want.found ? 0 : 1);
      EXPECT_EQ(run.err, "");
    }
  }
  const ToolRun refused = Dump("--at 12.5 data", folder);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--at takes LON,LAT"), std::string::npos) << refused.err;
}

// A table large enough for the grid: boxes, lines and a few outlines over much of the map, with
// overlaps, asked at points all over it and past its edges, through the grid and by testing
// every box: the same answers.
TEST(AreaAt, TheGridFindsWhatTestingEveryBoxFinds) {
  std::vector<WrittenFeature> features;
  std::uint32_t seed = 7;
  const auto next = [&](float range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % 100000) / 100000.0f * range;
  };
  for (int i = 0; i < 900; ++i) {
    const float lon = -25 + next(86), lat = 32 + next(41),
                size = 0.05f + next(i % 50 == 0 ? 30 : 2);
    features.push_back(MakeFeature(1 + i % 100, i % 7, Box(lon, lat, lon + size, lat + size)));
    features.push_back(
        MakeFeature(150 + i % 100, i % 5, {{lat, lon}, {lat + next(1), lon + next(3)}}));
  }
  testing::MapDataFolder folder;
  folder.Write("korvep.dat", FixedSearchFileBytes(features).bytes);
  AreaPicker grid(true, "korvep.dat"), scan(true, "korvep.dat");
  scan.set_scan_all(true);
  std::size_t found = 0, lines = 0;
  for (int i = 0; i < 3000; ++i) {
    double lon = -30 + next(96), lat = 28 + next(50);
    if (i % 3 == 0) {
      // Near a line's first point, within reach or just past it.
      const WrittenFeature& line = features[1 + 2 * static_cast<std::size_t>(next(899))];
      lon = line.points[0].longitude + (next(8) - 4) * kPixelLon;
      lat = line.points[0].latitude + (next(8) - 4) * kPixelLat;
    }
    const AreaFound a = grid.At(lon, lat, kPixelLon, kPixelLat);
    ASSERT_EQ(Text(a), Text(scan.At(lon, lat, kPixelLon, kPixelLat))) << lon << "," << lat;
    found += a.found;
    lines += a.line;
  }
  EXPECT_EQ(grid.problem(), "");
  EXPECT_GT(found, 1000u);
  EXPECT_GT(lines, 100u);
}

// --at - answers a line of standard input at a time over one reading of the file, as a single
// --at answers each point alone.
TEST(AreaAt, KorvepDumpAtFromStandardInputAnswersEachLineAsASingleCall) {
  TempFolder folder;
  folder.Write("data/korvep.dat", FixedSearchFileBytes(Features()).bytes);
  std::string input, expected;
  for (int i = 0; i < 300; ++i) {
    const double lon = -12 + (i * 7 % 64) + 0.25, lat = 30 + (i * 13 % 32) + 0.5;
    input += std::to_string(lon) + "," + std::to_string(lat) + (i % 2 ? "\r\n" : "\n");
    AreaFound found;
    ASSERT_EQ(gis::PickAt(folder.path() / "data/korvep.dat", gis::DataFile::kFixedSearch, lon, lat,
                          kPixelLon, kPixelLat, found),
              "");
    expected += Text(found) + "\n";
  }
  folder.Write("points.txt", input);
  ToolRun run = Dump("--at - data < points.txt", folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected);
  EXPECT_NE(expected.find("none"), std::string::npos);
  EXPECT_NE(expected.find("10 1\n"), std::string::npos);

  struct Case {
    const char* arguments;
    const char* input;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"--at - data", "2,42\n14,54\nsomewhere\n2,42\n", "10 1\n100 2\n",
       "korvep-dump: standard input: line 3: \"somewhere\" is not LON,LAT in degrees, e.g. "
       "12.48,41.9 (reading the points of --at -)\n"},
      {"--at - data", "2,42", "10 1\n", ""},
      {"--at - data", "", "", ""},
      {"--at 2,42 --at 3,43 data", "", "",
       "korvep-dump: --at is given twice; give one point, or --at - for points a line on standard "
       "input\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + std::string(" < ") + c.input);
    folder.Write("points.txt", c.input);
    run = Dump(std::string(c.arguments) + " < points.txt", folder);
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    EXPECT_EQ(run.status, *c.err != 0 ? 2 : 0);
  }
}

// The fifth feature is broken: the pick says why and finds nothing, the channel is free again,
// and the search of an area before the fault draws as it would have.
TEST(AreaAt, ABrokenSearchFileLeavesTheSearchAsItWas) {
  struct Case {
    const char* name;
    void (*breakIt)(WrittenFeature&);
    const char* report;  // what the report says after the file and the record
  };
  const Case cases[] = {
      {"a broken code", [](WrittenFeature& f) { f.areaCode = "16x  1"; },
       "area code \"16x  1\": character 3 \"x\""},
      {"a count past the end", [](WrittenFeature& f) { f.pointCount = 2'000'000'000; },
       "record lies beyond the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WrittenFeature> features = Features();
    c.breakIt(features[4]);
    const FixedRecordLayout layout = FixedSearchFileBytes(features);

    // The index as it was made before the fault.
    testing::DrawSession session;
    session.WriteFile("korvep.dat", layout.bytes);
    session.WriteFile("korvep.ndx",
                      IndexFileBytes(IndexOfSearchFile(Features(), layout.headerRecords)));
    auto search = [&] {
      session.graphics().trace->clear();
      FindArea(100, 2, true, "korvep.dat", "korvep.ndx");
      return *session.graphics().trace;
    };
    const std::vector<std::string> before = search();

    AreaPicker picker(true, "korvep.dat");
    EXPECT_EQ(Text(picker.At(14, 54, kPixelLon, kPixelLat)), "none");
    EXPECT_TRUE(picker.complete());
    EXPECT_EQ(picker.problem().rfind("korvep: korvep.dat: record ", 0), 0u) << picker.problem();
    EXPECT_NE(picker.problem().find(c.report), std::string::npos) << picker.problem();
    EXPECT_EQ(picker.featureCount(), 0u);
    EXPECT_FALSE(MapFileOpen());
    EXPECT_EQ(search(), before);

    TempFolder folder;
    folder.Write("data/korvep.dat", layout.bytes);
    const ToolRun run = Dump("--at 14,54 data", folder);
    EXPECT_EQ(run.status, 2);
    // The tool names the folder too.
    std::string report = picker.problem() + "\n";
    report.replace(report.find("korvep.dat"), 10, "data/korvep.dat");
    EXPECT_EQ(run.err, report);
  }
}

}  // namespace
}  // namespace korvep
