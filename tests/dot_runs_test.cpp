// A binary map's runs of marked sites, features of one point each, are taken and drawn in one
// go. Whatever the run holds and wherever it stops, the run of the program must end as the
// drawing feature by feature, every feature read record by record and every dot drawn by its
// three calls one by one: the same pixels, texts, reports, status and trace, drawn ahead on
// layers, behind the reader and on the screen alike (RunBothWays).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/dot_runs.h"
#include "support/in_process.h"
#include "support/test_run.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::RunBothWays;
using testing::RunResult;
using testing::RunSetup;
using testing::SettingsText;
using testing::TempFolder;

// A map of sites: runs of dots anywhere over the window and a little beyond it (each outside
// writes the notice), over the notice's cells at the top left, on the window's edges, at a
// point that is not a number, broken by features that are not dots: a line, an outline, a
// marked line, unmarked single points (dots in other colours), a code with a sign, a mark of 0,
// a point in two blocks. `bytes` is the framed file; `starts` the offset of each feature.
struct Sites {
  std::string bytes;
  std::vector<std::size_t> starts;
};

Sites MakeSites(int dots) {
  std::mt19937 random(5);
  auto uniform = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  Sites sites;
  sites.bytes.push_back(kFramedStartByte);
  auto add = [&](const WrittenFeature& feature) {
    sites.starts.push_back(sites.bytes.size());
    AppendFramedFeature(sites.bytes, feature);
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<WrittenPoint> edges = {{32.2f, -24.8f, 1}, {72.8f, 60.8f, 2}, {32, 10, 3},
                                           {73, 10, 4},        {50, -25, 5},      {50, 61, 6},
                                           {nan, 10, 7},       {50, nan, 8}};
  for (int i = 0; i < dots; ++i) {
    WrittenPoint point{uniform(31.6f, 73.4f), uniform(-25.4f, 61.4f), i};
    if (i % 7 == 0) point = {uniform(65, 67.5f), uniform(-25, 13), i};  // over the notice
    if (i % 997 == 0) point = edges[static_cast<std::size_t>(i / 997) % edges.size()];
    const int first = 142 + i % 500;
    switch (i % 613) {
      case 100:  // a line, and an outline
        add(MakeFeature(first, 1, {{40, 0, 1}, {45, 10, 2}, {41, 20, 3}}));
        add(MakeFeature(3, 7, {{60, 30, 1}, {62, 35, 2}, {58, 38, 3}}));
        break;
      case 200:  // a marked line
        add(MakeFeature(first, 2, {point, {point.latitude + 1, point.longitude + 1, 0}}, 1));
        continue;
      case 300:  // unmarked dots, of an outline and of a line
        add(MakeFeature(5, 5, {point}));
        add(MakeFeature(first, 5, {point}));
        continue;
      case 400: {  // a code with a sign, a mark of 0 and a point in two blocks
        WrittenFeature signed_ = MakeFeature(first, 3, {point}, 1);
        signed_.areaCode = "-1  3";
        add(signed_);
        add(MakeFeature(first, 4, {point}, 0));
        WrittenFeature header = MakeFeature(first, 6, {}, 2);
        header.pointCount = 1;
        add(header);
        sites.bytes += FramedRecord(Int32Bytes(7) + RealBytes(point.latitude) +
                                    RealBytes(point.longitude) + std::string(130, 'x'));
        continue;
      }
      default:
        break;
    }
    add(MakeFeature(first, i % 1000, {point}, i % 11 == 0 ? -3 : 1));
  }
  sites.bytes.push_back(kFramedEndByte);
  return sites;
}

struct SitesRun {
  RunResult result;
  std::vector<std::int64_t> dotsInRuns;  // of each of RunBothWays's runs, in order
};

SitesRun RunOn(const std::string& settings, const std::string& map, bool traced = false,
               std::function<bool(std::string_view)> failHook = {}, WorldChoice world = {}) {
  TempFolder folder;
  testing::WriteTestFonts(folder.path());
  folder.Write("korvep.cfg", settings);
  folder.Write("korvep.map", map);
  folder.Write("korvep.ndx", IndexFileBytes({}));
  folder.Write("korvep.dat", "");
  SitesRun run;
  RunSetup setup;
  setup.workDir = folder.path();
  setup.keyboard = "1 5\n";
  setup.width = 320;
  setup.height = 240;
  setup.traceGraphics = traced;
  setup.failHook = std::move(failHook);
  setup.world = world;
  setup.atEnd = [&](const GraphicsSession&) { run.dotsInRuns.push_back(DotsTakenInRuns()); };
  run.result = RunBothWays(setup);
  return run;
}

TEST(DotRuns, EndAsTheFeatureByFeatureDrawing) {
  const Sites sites = MakeSites(30000);
  const std::size_t middle = sites.starts[sites.starts.size() / 2];
  std::string badCode = sites.bytes;
  badCode[middle + 2] = '#';
  std::string zeroCount = sites.bytes;
  zeroCount[middle + 21] = 0;
  WorldChoice zoomed{WorldChoice::Kind::kLimits, 50, 52, 10, 12};  // dots of 48 x 38 pixels
  struct Case {
    const char* name;
    std::string settings;
    std::string bytes;
    int status;
    WorldChoice world = {};
  };
  const std::vector<Case> cases = {
      {"the sites", testing::DefaultSettings(), sites.bytes, 0},
      {"over the grid and its labels", SettingsText(1, 1, 1, 1, 8, 7, 2, 3, 5, {4, 9, 12}),
       sites.bytes, 0},
      {"in the text colours", SettingsText(0, 1, 1, 1, 8, 7, 15, 0, 14, {4, 9, 12}), sites.bytes,
       0},
      {"lines off", SettingsText(0, 0, 1, 1, 8, 7, 2, 3, 5, {4, 9, 12}), sites.bytes, 0},
      {"zoomed in: large dots", testing::DefaultSettings(), sites.bytes, 0, zoomed},
      {"a code broken half-way", testing::DefaultSettings(), badCode, 2},
      {"a count of 0 half-way", testing::DefaultSettings(), zeroCount, 2},
      {"cut inside a header", testing::DefaultSettings(), sites.bytes.substr(0, middle + 11), 2},
      {"cut inside a point", testing::DefaultSettings(), sites.bytes.substr(0, middle + 33), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SitesRun run = RunOn(c.settings, c.bytes, false, {}, c.world);
    EXPECT_EQ(run.result.status, c.status) << run.result.err;
    // Taken in runs in the first four ways (drawn ahead, behind, in bands, on the screen), not
    // in the last.
    ASSERT_EQ(run.dotsInRuns.size(), 5u);
    for (std::size_t way = 0; way < 4; ++way) EXPECT_GT(run.dotsInRuns[way], 1000) << way;
    EXPECT_EQ(run.dotsInRuns[4], 0);
  }
}

// A trace and a fail hook see every dot of a run as they see a dot drawn alone: the same calls in
// the same order, the hook asked each once, and a call failed in the middle of a run ends the
// run as it would have.
TEST(DotRuns, AreWatchedAsDotsDrawnOneByOne) {
  const Sites sites = MakeSites(6000);
  for (const auto& [call, failing] :
       {std::pair{"", -1}, std::pair{"ellipse", 3000}, std::pair{"setcolor", 4500},
        std::pair{"setpos_w", 2000}, std::pair{"ellipse", 2}}) {
    SCOPED_TRACE(std::string(call) + " " + std::to_string(failing));
    const std::string_view failed = call;
    const SitesRun run = RunOn(testing::DefaultSettings(), sites.bytes, true,
                               [failed, failing, asked = 0](std::string_view name) mutable {
                                 return name == failed && ++asked == failing;
                               });
    EXPECT_GT(run.result.trace.size(), failing == 2 ? 5u : 5000u);
    EXPECT_EQ(run.result.status, failing == -1 || failed == "setpos_w" ? 0 : 1) << run.result.out;
    ASSERT_EQ(run.dotsInRuns.size(), 5u);
    EXPECT_GT(run.dotsInRuns[3], 0);
  }
}

}  // namespace
}  // namespace korvep
