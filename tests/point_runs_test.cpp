// The map pass reads and draws the points of a map file in runs where it can; the picture,
// the texts and the ending must be those of reading and drawing them one by one.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "draw/feature.h"
#include "mapdata/point_lines.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "support/in_process.h"
#include "support/test_run.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::RunBothWays;
using testing::RunResult;
using testing::RunSetup;
using testing::TempFolder;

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

std::string Decimal(float value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A map in both variants: `binary` a framed map file without its start byte, `text` the text
// map file; and each again with the same points in records and lines that are read one by one
// (`alone`): point records of 13 bytes, point lines with commas.
struct Map {
  std::string binary;
  std::string text;
  std::string binaryAlone;
  std::string textAlone;

  void Add(const std::string& code, const Walked& walk) {
    WrittenFeature feature;
    feature.areaCode = code;
    for (const auto& [lat, lon] : walk) feature.points.push_back({lat, lon, 7});
    AppendFramedFeature(binary, feature);
    AppendTextFeature(text, feature, true);
    WrittenFeature header = feature;
    header.points.clear();
    header.pointCount = static_cast<std::int32_t>(walk.size());
    AppendFramedFeature(binaryAlone, header);
    AppendTextFeature(textAlone, header, true);
    for (const auto& [lat, lon] : walk) {
      binaryAlone += FramedRecord(Int32Bytes(7) + RealBytes(lat) + RealBytes(lon) + "x");
      textAlone += "7," + Decimal(lat) + "," + Decimal(lon) + "\n";
    }
  }
  // Bytes for every form alike.
  void AddBinary(const std::string& bytes) {
    binary += bytes;
    binaryAlone += bytes;
  }
  void AddText(const std::string& lines) {
    text += lines;
    textAlone += lines;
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
  map.AddBinary(Header("151  1", 6) + Point(40, 0) + Point(40.5f, 0.5f, "x") + Point(41, 0.2f) +
                FramedBlock(129, std::string(128, '\0'), 129) + FramedBlock(0, "", 0) +
                Point(41.5f, 1) + Point(42, 1.5f));
  map.AddText(
      "151  1\n0\n0\n7\n7 40 0\n7 40.5,0.5\n7 41 0.2 rest\n\n7 4.1e1 1\n7 41.5\n1\n"
      "7 42 1.5\r\n7 42.5 2\n");
  map.Add("152  1", Walk(random, 60, 20, 5, 0.3f));
  return map;
}

struct Picture {
  RunResult run;
  std::vector<std::uint8_t> pixels;
};

// A run of the program on the map file (binary: framed bytes from the start byte on; text:
// the text map file, named by the sibling file).
Picture RunOn(bool binary, const std::string& map, bool traced = false) {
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
  picture.run = RunBothWays(setup);
  return picture;
}

std::string Framed(const std::string& records) {
  return std::string(1, kFramedStartByte) + records;
}

// The report without its byte offsets and record lengths, which differ between the two forms
// of a binary map.
std::string WithoutBytes(std::string report) {
  for (const std::string_view words : {" at byte ", " from leading "}) {
    for (std::size_t at = report.find(words); at != std::string::npos; at = report.find(words)) {
      std::size_t end = at + words.size();
      while (end < report.size() && report[end] >= '0' && report[end] <= '9') ++end;
      report.erase(at, end - at);
    }
  }
  return report;
}

TEST(PointRuns, DrawWhatPointsReadOneByOneDraw) {
  const Map map = Europe();
  Map intoTheText;
  AddIntoTheText(intoTheText);
  // Offsets of the first feature's points: a header of 26 bytes, then 14 bytes (15 alone) or a
  // line each.
  auto pointByte = [](int n, bool alone) { return std::size_t{1 + 26} + (alone ? 15 : 14) * n; };
  const std::size_t firstPoints = map.text.find("\n7 ") + 1;
  auto pointLine = [&](int n) {
    std::size_t at = firstPoints;
    for (int i = 0; i < n; ++i) at = map.text.find('\n', at) + 1;
    return at;
  };
  // A text map long enough for its point lines to be read ahead on threads of their own, and
  // for those to give back its pages that the reading has passed, a few megabytes at a time.
  auto longText = [](const Map& m, bool alone) {
    std::string text;
    while (text.size() <= 6 * PointLines::kAheadAtLeast) text += alone ? m.textAlone : m.text;
    return text;
  };
  struct Case {
    const char* name;
    bool binary;
    std::function<std::string(const Map& map, bool alone)> bytes;
    int status;
    const char* report;  // part of the report of the ending
  };
  const Case cases[] = {
      {"a whole map", true,
       [](const Map& m, bool alone) { return Framed(alone ? m.binaryAlone : m.binary); }, 0, ""},
      {"a whole text map", false,
       [](const Map& m, bool alone) { return alone ? m.textAlone : m.text; }, 0, ""},
      // The end of the file inside a point of the first feature, after two runs of it.
      {"a map cut short", true,
       [&](const Map& m, bool alone) {
         return Framed(alone ? m.binaryAlone : m.binary).substr(0, pointByte(600, alone) + 5);
       },
       2, "(reading a point)"},
      {"a text map cut short", false,
       [&](const Map& m, bool alone) {
         return (alone ? m.textAlone : m.text).substr(0, pointLine(600) + 4);
       },
       2, "(reading a point)"},
      // The end of the file right after a line into the text: the texts as that left them.
      {"a map cut after a line into the text", true,
       [&](const Map&, bool alone) {
         return Framed((alone ? intoTheText.binaryAlone : intoTheText.binary) +
                       Header("201  1", 2) + "\x0c");
       },
       2, "(reading a point)"},
      {"a text map cut after a line into the text", false,
       [&](const Map&, bool alone) {
         return (alone ? intoTheText.textAlone : intoTheText.text) + "201  1\n0\n0\n2\n";
       },
       2, "(reading a point)"},
      // A point record whose trailing length byte is wrong, in the middle of a run.
      {"a broken record", true,
       [&](const Map& m, bool alone) {
         std::string bytes = Framed(alone ? m.binaryAlone : m.binary);
         bytes[pointByte(101, alone) - 1] = '\x0b';
         return bytes;
       },
       2, "(reading a point)"},
      {"a bad number", false,
       [&](const Map& m, bool alone) {
         const std::string& text = alone ? m.textAlone : m.text;
         return text.substr(0, pointLine(100)) + (alone ? "7,4x.5,1\n" : "7 4x.5 1\n") +
                text.substr(pointLine(101));
       },
       2, "(reading a point)"},
      {"a long text map", false, longText, 0, ""},
      {"a bad number far into a long text map", false,
       [&](const Map& m, bool alone) {
         // The tenth point line of the copy of the map that starts past half the text.
         const std::string text = longText(m, alone);
         const std::size_t copy = (alone ? m.textAlone : m.text).size();
         std::size_t at = (text.size() / 2 / copy + 1) * copy;
         for (int line = 0; line < 4 + 10; ++line) at = text.find('\n', at) + 1;
         return text.substr(0, at) + (alone ? "7,4x.5,1\n" : "7 4x.5 1\n") +
                text.substr(text.find('\n', at) + 1);
       },
       2, "(reading a point)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture inRuns = RunOn(c.binary, c.bytes(map, false));
    const Picture alone = RunOn(c.binary, c.bytes(map, true));
    EXPECT_EQ(inRuns.run.status, alone.run.status);
    EXPECT_EQ(inRuns.run.out, alone.run.out);
    EXPECT_EQ(WithoutBytes(inRuns.run.err), WithoutBytes(alone.run.err));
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
    const Picture inRuns = RunOn(binary, binary ? Framed(map.binary) : map.text, true);
    const Picture alone = RunOn(binary, binary ? Framed(map.binaryAlone) : map.textAlone, true);
    EXPECT_EQ(inRuns.run.trace, alone.run.trace);
    EXPECT_TRUE(inRuns.pixels == alone.pixels);
    const Picture untraced = RunOn(binary, binary ? Framed(map.binary) : map.text);
    EXPECT_TRUE(inRuns.pixels == untraced.pixels);
  }
}

}  // namespace
}  // namespace korvep
