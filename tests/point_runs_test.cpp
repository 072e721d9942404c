// The map pass reads and draws the points of a binary map file in runs where it can; the
// picture, the texts and the ending must be those of reading and drawing them one by one.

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

std::string Header(const std::string& code, std::int32_t pointCount) {
  return FramedRecord(code) + FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(0)) +
         FramedRecord(Int32Bytes(pointCount));
}

std::string Point(float latitude, float longitude, std::string extra = "") {
  return FramedRecord(Int32Bytes(7) + RealBytes(latitude) + RealBytes(longitude) + extra);
}

// A random walk from (lat, lon): `count` points, steps of up to `step` degrees; every
// `jumpEvery`th step (when not 0) jumps ten times as far.
std::vector<std::pair<float, float>> Walk(std::mt19937& random, float lat, float lon, int count,
                                          float step, int jumpEvery = 0) {
  std::uniform_real_distribution<float> offset(-step, step);
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i < count; ++i) {
    const float scale = jumpEvery != 0 && i % jumpEvery == jumpEvery - 1 ? 10.0f : 1.0f;
    lat += offset(random) * scale;
    lon += offset(random) * scale;
    points.emplace_back(lat, lon);
  }
  return points;
}

std::string Feature(const std::string& code, const std::vector<std::pair<float, float>>& walk) {
  std::string bytes = Header(code, static_cast<std::int32_t>(walk.size()));
  for (const auto& [lat, lon] : walk) bytes += Point(lat, lon);
  return bytes;
}

// A point outside, whose notice stands on the third text row (y 32 to 47); a line up into
// its fifth letter (x 32 to 39), which the version text later leaves alone, being the same;
// outside again. A line feature, so that no closing line crosses the text.
std::string IntoTheText() {
  return Feature(
      "200  1",
      {{60, -17.4f}, {80, 0}, {64, -17.4f}, {65, -17.4f}, {66, -17.4f}, {67, -17.4f}, {80, 0}});
}

// Outlines and lines over the default window (lat 32..73, lon -25..61) on a 400x300 screen,
// about 4.6 pixels a degree across and 7.3 down: walks of short lines, some crossing the
// window's edges, some through the text rows at the top, with long jumps, longer than a run,
// and with point records of 13 bytes and of two blocks among them.
std::string MapBytes() {
  std::mt19937 random(7);
  std::string bytes(1, kFramedStartByte);
  bytes += Feature("  1  1", Walk(random, 50, 10, 700, 0.4f));
  bytes += Feature("  2  1", Walk(random, 33, -24, 300, 0.6f));    // the bottom left corner
  bytes += Feature("  4  1", Walk(random, 72, 60, 50, 0.5f));      // the top right corner
  bytes += Feature("  5  1", Walk(random, 45, 30, 400, 0.4f, 9));  // long lines
  bytes += Feature("  6  1", Walk(random, 50, 15, 300, 1.0f));
  bytes += Feature("150  1", Walk(random, 70, 0, 300, 0.5f));
  bytes += IntoTheText();
  // Then lines along the text row right of that letter, and outside again.
  std::vector<std::pair<float, float>> overText = {{67.5f, -15}, {80, 0}};
  for (float i = 0; i < 40; ++i) overText.emplace_back(67.5f, -15 + 0.5f * i);
  overText.emplace_back(80, 0);
  bytes += Feature("201  1", overText);
  // A line from that letter down, and outside again.
  bytes += Feature("202  1", {{67, -17.4f}, {66, -17.4f}, {80, 0}});
  std::string odd = Header("151  1", 6);
  odd += Point(40, 0) + Point(40.5f, 0.5f, "x") + Point(41, 0.2f) +
         FramedBlock(129, std::string(128, '\0'), 129) + FramedBlock(0, "", 0) + Point(41.5f, 1) +
         Point(42, 1.5f);
  bytes += odd;
  bytes += Feature("152  1", Walk(random, 60, 20, 5, 0.3f));
  return bytes;
}

struct Picture {
  RunResult run;
  std::vector<std::uint8_t> pixels;
};

Picture RunOn(const std::string& map, bool alone, bool traced = false) {
  TempFolder folder;
  folder.Write("korvep.cfg", testing::DefaultSettings());
  testing::WriteTestFonts(folder.path());
  folder.Write("korvep.map", map);
  Picture picture;
  RunSetup setup;
  setup.workDir = folder.path();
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

TEST(PointRuns, DrawWhatPointsReadOneByOneDraw) {
  const std::string map = MapBytes();
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    const char* report;  // part of the report of the ending
  };
  const Case cases[] = {
      {"a whole map", map, 0, ""},
      // The end of the file inside a point of the first feature, after two runs of it.
      {"a map cut short", map.substr(0, 1 + 26 + 14 * 600 + 5), 2, "(reading a point)"},
      // The end of the file inside the last point: the texts as the map left them.
      {"a map cut at its end", map.substr(0, map.size() - 3), 2, "(reading a point)"},
      // The end of the file right after a line into the text: the texts as that left them.
      {"a map cut after a line into the text",
       std::string(1, kFramedStartByte) + IntoTheText() + Header("201  1", 2) + "\x0c", 2,
       "(reading a point)"},
      // A point record whose trailing length byte is wrong, in the middle of a run.
      {"a broken record",
       map.substr(0, 1 + 26 + 14 * 100 + 13) + "\x0b" + map.substr(1 + 26 + 14 * 100 + 14), 2,
       "(reading a point)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture inRuns = RunOn(c.bytes, false);
    const Picture alone = RunOn(c.bytes, true);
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
  const std::string map = MapBytes();
  const Picture inRuns = RunOn(map, false, true);
  const Picture alone = RunOn(map, true, true);
  EXPECT_EQ(inRuns.run.trace, alone.run.trace);
  EXPECT_TRUE(inRuns.pixels == alone.pixels);
}

}  // namespace
}  // namespace korvep
