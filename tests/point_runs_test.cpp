// The map pass reads and draws the points of a map file in runs where it can; the picture,
// the texts and the ending must be those of reading and drawing them one by one.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "draw/feature.h"
#include "mapdata/layout_writer.h"
#include "mapdata/map_routines.h"
#include "platform/graphics.h"
#include "platform/screen.h"
#include "support/in_process.h"
#include "support/test_run.h"

namespace korvep {
namespace {

using testing::RunInProcess;
using testing::RunResult;
using testing::RunSetup;
using testing::TempFolder;

// The same reading, called through the reader hook: DrawFeature then takes every point alone.
void ReadPointAlone(bool numberedPoints, bool binaryVariant, float& latitude, float& longitude) {
  ReadPoint(numberedPoints, binaryVariant, latitude, longitude);
}

using Walked = std::vector<std::pair<float, float>>;

// A random walk from (lat, lon): `count` points, steps of up to `step` degrees; every
// `jumpEvery`th step (when not 0) jumps ten times as far.
Walked Walk(std::mt19937& random, float lat, float lon, int count, float step, int jumpEvery = 0) {
  std::uniform_real_distribution<float> offset(-step, step);
  Walked points;
  for (int i = 0; i < count; ++i) {
    const float scale = jumpEvery != 0 && i % jumpEvery == jumpEvery - 1 ? 10.0f : 1.0f;
    lat += offset(random) * scale;
    lon += offset(random) * scale;
    points.emplace_back(lat, lon);
  }
  return points;
}

// A map in both variants: `binary` a framed map file without its start byte, `text` the text
// map file.
struct Map {
  std::string binary;
  std::string text;

  void Add(const std::string& code, const Walked& walk) {
    WrittenFeature feature;
    feature.areaCode = code;
    for (const auto& [lat, lon] : walk) feature.points.push_back({lat, lon, 7});
    AppendFramedFeature(binary, feature);
    AppendTextFeature(text, feature, true);
  }
};

std::string Header(const std::string& code, std::int32_t pointCount) {
  return FramedRecord(code) + FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(0)) +
         FramedRecord(Int32Bytes(pointCount));
}

std::string Point(float latitude, float longitude, std::string extra = "") {
  return FramedRecord(Int32Bytes(7) + RealBytes(latitude) + RealBytes(longitude) + extra);
}

// A point outside, whose notice stands on the third text row (y 32 to 47); a line up into
// its fifth letter (x 32 to 39), which the version text later leaves alone, being the same;
// outside again. A line feature, so that no closing line crosses the text.
void AddIntoTheText(Map& map) {
  map.Add("200  1",
          {{60, -17.4f}, {80, 0}, {64, -17.4f}, {65, -17.4f}, {66, -17.4f}, {67, -17.4f}, {80, 0}});
}

// Outlines and lines over the default window (lat 32..73, lon -25..61) on a 400x300 screen,
// about 4.6 pixels a degree across and 7.3 down: walks of short lines, some crossing the
// window's edges, some through the text rows at the top, with long jumps, longer than a run,
// and points that are read one by one: records of 13 bytes and of two blocks, lines with a
// comma, an exponent or a value on the next line, and a blank line.
Map Europe() {
  std::mt19937 random(7);
  Map map;
  map.Add("  1  1", Walk(random, 50, 10, 700, 0.4f));
  map.Add("  2  1", Walk(random, 33, -24, 300, 0.6f));    // the bottom left corner
  map.Add("  4  1", Walk(random, 72, 60, 50, 0.5f));      // the top right corner
  map.Add("  5  1", Walk(random, 45, 30, 400, 0.4f, 9));  // long lines
  map.Add("  6  1", Walk(random, 50, 15, 300, 1.0f));
  map.Add("150  1", Walk(random, 70, 0, 300, 0.5f));
  AddIntoTheText(map);
  // Then lines along the text row right of that letter, and outside again.
  Walked overText = {{67.5f, -15}, {80, 0}};
  for (float i = 0; i < 40; ++i) overText.emplace_back(67.5f, -15 + 0.5f * i);
  overText.emplace_back(80, 0);
  map.Add("201  1", overText);
  // A line from that letter down, and outside again.
  map.Add("202  1", {{67, -17.4f}, {66, -17.4f}, {80, 0}});
  map.binary += Header("151  1", 6) + Point(40, 0) + Point(40.5f, 0.5f, "x") + Point(41, 0.2f) +
                FramedBlock(129, std::string(128, '\0'), 129) + FramedBlock(0, "", 0) +
                Point(41.5f, 1) + Point(42, 1.5f);
  map.text +=
      "151  1\n0\n0\n7\n7 40 0\n7 40.5,0.5\n7 41 0.2 rest\n\n7 4.1e1 1\n7 41.5\n1\n"
      "7 42 1.5\r\n7 42.5 2\n";
  map.Add("152  1", Walk(random, 60, 20, 5, 0.3f));
  return map;
}

struct Picture {
  RunResult run;
  std::vector<std::uint8_t> pixels;
};

// A run of the program on the map file (binary: framed bytes from the start byte on; text:
// the text map file, named by the sibling file), its points read in runs or `alone`.
Picture RunOn(bool binary, const std::string& map, bool alone, bool traced = false) {
  TempFolder folder, root;
  folder.Write("korvep.cfg", testing::DefaultSettings());
  testing::WriteTestFonts(folder.path());
  if (binary) {
    folder.Write("korvep.map", map);
  } else {
    folder.Write("map.txt", map);
    std::string sibling;
    for (int line = 1; line <= 19; ++line) sibling += line == 18 ? "map.txt\n" : "x\n";
    root.Write("vasko.cfg", sibling);
  }
  Picture picture;
  RunSetup setup;
  setup.workDir = folder.path();
  if (!binary) setup.rootDir = root.path();
  setup.width = 400;
  setup.height = 300;
  setup.traceGraphics = traced;
  setup.atEnd = [&](const GraphicsSession& graphics) {
    const Screen& screen = graphics.screen();
    picture.pixels.assign(screen.pixels(), screen.pixels() + screen.pitch() * screen.height());
  };
  const PointReader previous = alone ? SetPointReader(ReadPointAlone) : nullptr;
  picture.run = RunInProcess(setup);
  if (alone) SetPointReader(previous);
  return picture;
}

std::string Framed(const std::string& records) {
  return std::string(1, kFramedStartByte) + records;
}

TEST(PointRuns, DrawWhatPointsReadOneByOneDraw) {
  const Map map = Europe();
  Map intoTheText;
  AddIntoTheText(intoTheText);
  // Offsets of the first feature's points: a header of 26 bytes, then 14 bytes or a line each.
  const std::size_t firstPoints = map.text.find("\n7 ") + 1;
  auto pointLine = [&](int n) {
    std::size_t at = firstPoints;
    for (int i = 0; i < n; ++i) at = map.text.find('\n', at) + 1;
    return at;
  };
  struct Case {
    const char* name;
    bool binary;
    std::string bytes;
    int status;
    const char* report;  // part of the report of the ending
  };
  const Case cases[] = {
      {"a whole map", true, Framed(map.binary), 0, ""},
      {"a whole text map", false, map.text, 0, ""},
      // The end of the file inside a point of the first feature, after two runs of it.
      {"a map cut short", true, Framed(map.binary).substr(0, 1 + 26 + 14 * 600 + 5), 2,
       "(reading a point)"},
      {"a text map cut short", false, map.text.substr(0, pointLine(600) + 4), 2,
       "(reading a point)"},
      // The end of the file right after a line into the text: the texts as that left them.
      {"a map cut after a line into the text", true,
       Framed(intoTheText.binary + Header("201  1", 2) + "\x0c"), 2, "(reading a point)"},
      {"a text map cut after a line into the text", false, intoTheText.text + "201  1\n0\n0\n2\n",
       2, "(reading a point)"},
      // A point record whose trailing length byte is wrong, in the middle of a run.
      {"a broken record", true,
       Framed(map.binary).substr(0, 1 + 26 + 14 * 100 + 13) + "\x0b" +
           Framed(map.binary).substr(1 + 26 + 14 * 100 + 14),
       2, "(reading a point)"},
      {"a bad number", false,
       map.text.substr(0, pointLine(100)) + "7 4x.5 1\n" + map.text.substr(pointLine(101)), 2,
       "(reading a point)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture inRuns = RunOn(c.binary, c.bytes, false);
    const Picture alone = RunOn(c.binary, c.bytes, true);
    EXPECT_EQ(inRuns.run.status, alone.run.status);
    EXPECT_EQ(inRuns.run.out, alone.run.out);
    EXPECT_EQ(inRuns.run.err, alone.run.err);
    EXPECT_EQ(inRuns.run.status, c.status);
    EXPECT_NE(inRuns.run.err.find(c.report), std::string::npos) << inRuns.run.err;
    EXPECT_EQ(inRuns.run.mirror, alone.run.mirror);
    ASSERT_FALSE(alone.pixels.empty());
    EXPECT_TRUE(inRuns.pixels == alone.pixels);
  }
}

TEST(PointRuns, WatchedCallsAreAllMade) {
  // A traced run makes the calls of one point after another, every notice included.
  const Map map = Europe();
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? Framed(map.binary) : map.text;
    const Picture inRuns = RunOn(binary, bytes, false, true);
    const Picture alone = RunOn(binary, bytes, true, true);
    EXPECT_EQ(inRuns.run.trace, alone.run.trace);
    EXPECT_TRUE(inRuns.pixels == alone.pixels);
  }
}

}  // namespace
}  // namespace korvep
