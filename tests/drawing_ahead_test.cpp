// A long map, binary or text, is drawn on other threads as it is read. Whatever the map holds,
// the run must end as the feature-by-feature drawing of the same map ends: the same pixels,
// texts, reports and status, and a trace of the same calls. Each case is run both ways and
// compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/drawing_ahead.h"
#include "mapdata/drawing_behind.h"
#include "mapdata/point_lines.h"
#include "platform/run/worker_threads.h"
#include "support/in_process.h"
#include "support/test_run.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::RunInProcess;
using testing::RunResult;
using testing::RunSetup;
using testing::SettingsText;
using testing::TempFolder;

// Random-walk outlines, then lines, over the whole window, with what reaches the screen's text
// and the layers' edges: points outside the window (each writes the notice), walks over the
// notice's cells at the top left, dots, long lines, marked features.
struct BusyMap {
  std::string bytes;
  std::vector<std::size_t> starts;  // of each feature's header
  std::string text;                 // the same map in the text variant
  std::vector<std::size_t> textStarts;
};

// The maps' shapes: features of 2 to 301 points, with `longOnes` now and then one of more points
// than a batch holds (the screen of RunMap), which is drawn as it is read, between the batches;
// or `tiny` ones of 2 to 5 points, each drawn in a few calls, a first point outside now and then
// (the line from it shows from the screen's edge inward) and closing lines to it.
enum class Shape { kBusy, kLongOnes, kTiny };

BusyMap MakeBusyMap(std::int32_t points, Shape shape = Shape::kBusy) {
  const bool tiny = shape == Shape::kTiny;
  std::mt19937 random(tiny ? 13 : 11);
  auto uniform = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  BusyMap map;
  map.bytes.push_back(kFramedStartByte);
  std::int32_t total = 0;
  for (int i = 0; total < points; ++i) {
    const bool line = total > points / 2;
    std::int32_t count = 2 + static_cast<std::int32_t>(random() % (tiny ? 4 : 300));
    if (i % 23 == 0) count = 1;
    if (shape == Shape::kLongOnes && i % 150 == 75) count = 30000 + i;
    float latitude = uniform(33, 72);
    float longitude = uniform(-24, 60);
    if (i % 5 == 0) {  // over the notice, written in the third row of cells at the left
      latitude = uniform(65, 67.5f);
      longitude = uniform(-25, 13);
    }
    std::vector<WrittenPoint> walk;
    for (std::int32_t k = 0; k < count; ++k) {
      latitude = std::clamp(latitude + uniform(-0.5f, 0.5f), 31.5f, 73.5f);
      longitude = std::clamp(longitude + uniform(-0.5f, 0.5f), -25.5f, 61.5f);
      WrittenPoint point{latitude, longitude, k};
      if (random() % (tiny ? 20 : 60) == 0) point.longitude = 61.25f;           // outside
      if (random() % (tiny ? 40 : 150) == 0) point.latitude = uniform(32, 73);  // a long line
      walk.push_back(point);
    }
    WrittenFeature feature =
        MakeFeature(line ? 150 + i % 90 : 1 + i % 140, i % 999, std::move(walk), i % 17 == 0);
    map.starts.push_back(map.bytes.size());
    AppendFramedFeature(map.bytes, feature);
    map.textStarts.push_back(map.text.size());
    AppendTextFeature(map.text, feature, true);
    total += static_cast<std::int32_t>(feature.points.size());
  }
  // Last, a line over the notice with no point outside: the notice must be written again when
  // a point outside comes after the map (the area searched for has one).
  std::vector<WrittenPoint> over;
  for (int k = 0; k <= 70; ++k) {
    const auto at = static_cast<float>(k);
    over.push_back({66 + 0.05f * static_cast<float>(k % 7), -25 + 0.6f * at, k});
  }
  const WrittenFeature last = MakeFeature(300, 1, std::move(over));
  map.starts.push_back(map.bytes.size());
  AppendFramedFeature(map.bytes, last);
  map.bytes.push_back(kFramedEndByte);
  map.textStarts.push_back(map.text.size());
  AppendTextFeature(map.text, last, true);
  return map;
}

// Two threads besides the reader at least: one alone would not pay; and for a text map two
// more to read its lines.
bool ProcessorsToDrawAhead(bool text) {
  return ProcessorsToRunOn() > (text ? 4 : 2);
}

struct Ending {
  RunResult result;
  std::int64_t ahead = -1;
  std::int64_t behind = -1;
};

// A small screen: a batch on layers has a third as many points as the screen has pixels, and a
// map of a few batches is drawn ahead.
constexpr int kSmallWidth = 320;
constexpr int kSmallHeight = 240;

// `plainFeatures`: feature by feature, each read and drawn record by record, call by call
// (RunContext::plainFeatures), the twin that every other way is compared with.
Ending RunMap(const TempFolder& folder, DrawingMode mode, const std::filesystem::path& root = {},
              bool traced = false, std::function<bool(std::string_view)> failHook = {},
              bool plainFeatures = false, int width = kSmallWidth, int height = kSmallHeight) {
  Ending ending;
  RunSetup setup;
  setup.drawing = mode;
  setup.plainFeatures = plainFeatures;
  setup.workDir = folder.path();
  setup.rootDir = root;
  setup.keyboard = "1 5\n";
  setup.traceGraphics = traced;
  setup.keepPixels = true;
  setup.width = width;
  setup.height = height;
  setup.failHook = failHook;
  setup.atEnd = [&](const GraphicsSession&) {
    ending.ahead = FeaturesDrawnAhead();
    ending.behind = FeaturesDrawnBehind();
  };
  ending.result = RunInProcess(setup);
  return ending;
}

// The map files of a run in `folder`, with the search file of the area 1 5; for a text map the
// sibling configuration in `root`, which names its files: the root folder of the run, or empty.
std::filesystem::path WriteMap(const TempFolder& folder, const TempFolder& root,
                               const std::string& settings, const std::string& map, bool text) {
  testing::WriteTestFonts(folder.path());
  folder.Write("korvep.cfg", settings);
  const WrittenFeature area = MakeFeature(1, 5, {{50, 10, 0}, {50, 70, 1}, {55, 20, 2}});
  if (!text) {
    folder.Write("korvep.map", map);
    const FixedRecordLayout search = FixedSearchFileBytes({area});
    folder.Write("korvep.dat", search.bytes);
    folder.Write("korvep.ndx", IndexFileBytes(IndexOfSearchFile({area}, search.headerRecords)));
    return {};
  }
  folder.Write("map.txt", map);
  folder.Write("search.txt", TextMapFileBytes({area}, false));
  std::string sibling;
  for (int line = 1; line <= 19; ++line) {
    sibling += line == 16 ? "search.txt\n" : line == 18 ? "map.txt\n" : "x\n";
  }
  root.Write("vasko.cfg", sibling);
  return root.path();
}

// The text of a map with its `n`-th point line (from `start` on) changed by `change`.
std::string WithPointLine(std::string text, std::size_t start, int n,
                          const std::function<void(std::string&)>& change) {
  std::size_t at = start;
  for (int i = 0; i < 4 + n; ++i) at = text.find('\n', at) + 1;
  const std::size_t end = text.find('\n', at);
  std::string line = text.substr(at, end - at);
  change(line);
  return text.replace(at, end - at, line);
}

TEST(DrawingAhead, EndsAsTheFeatureByFeatureDrawing) {
  const BusyMap map = MakeBusyMap(250000);
  const BusyMap withLongOnes = MakeBusyMap(400000, Shape::kLongOnes);
  const BusyMap tiny = MakeBusyMap(150000, Shape::kTiny);
  const std::size_t middle = map.starts[map.starts.size() / 2];
  std::string brokenPoint = map.bytes;
  brokenPoint[middle + 26 + 2 * 14 + 13] = 11;  // the third point's trailing length byte
  const std::string cutHeader = map.bytes.substr(0, middle + 10);
  const std::size_t textMiddle = map.textStarts[map.textStarts.size() / 2];
  struct Case {
    const char* name;
    std::string settings;
    std::string bytes;
    int status;
    bool text = false;
  };
  const std::vector<Case> cases = {
      {"the whole map", testing::DefaultSettings(), map.bytes, 0},
      {"over the grid and its labels", SettingsText(1, 1, 1, 1, 8, 7, 2, 3, 5, {4, 9, 12}),
       map.bytes, 0},
      {"outlines only", SettingsText(0, 0, 0, 1, 8, 7, 2, 3, 5, {4, 9, 12}), map.bytes, 0},
      {"text colours", SettingsText(0, 1, 1, 1, 8, 7, 15, 0, 14, {4, 9, 12}), map.bytes, 0},
      {"features longer than a batch between the others", testing::DefaultSettings(),
       withLongOnes.bytes, 0},
      {"features of 2 to 5 points", testing::DefaultSettings(), tiny.bytes, 0},
      {"a broken point record half-way", testing::DefaultSettings(), brokenPoint, 2},
      {"a file cut inside a header half-way", testing::DefaultSettings(), cutHeader, 2},
      {"the whole text map", testing::DefaultSettings(), map.text, 0, true},
      {"a text map over the grid and its labels",
       SettingsText(1, 1, 1, 1, 8, 7, 2, 3, 5, {4, 9, 12}), map.text, 0, true},
      {"a text map of features of 2 to 5 points", testing::DefaultSettings(), tiny.text, 0, true},
      {"a text map with features longer than a batch", testing::DefaultSettings(),
       withLongOnes.text, 0, true},
      // Read by the reader, not the quick reading: many places; a point over two lines.
      {"point lines the quick reading leaves", testing::DefaultSettings(),
       WithPointLine(WithPointLine(map.text, textMiddle, 3, [](std::string& l) { l += "0001"; }),
                     map.textStarts[10], 2,
                     [](std::string& l) { l.replace(l.rfind(' '), 1, "\n"); }),
       0, true},
      {"a broken point line half-way", testing::DefaultSettings(),
       WithPointLine(map.text, textMiddle, 2, [](std::string& l) { l.back() = 'x'; }), 2, true},
      {"a text map cut inside a header half-way", testing::DefaultSettings(),
       map.text.substr(0, map.textStarts[map.textStarts.size() / 2 + 1] + 3), 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text && !PointLinesReadManyAtOnce()) {
      // Only lines the quick reading takes are drawn ahead.
      GTEST_LOG_(INFO) << c.name << ": skipped, this processor has no AVX2 for the quick reading";
      continue;
    }
    TempFolder folder, root;
    const std::filesystem::path rootDir = WriteMap(folder, root, c.settings, c.bytes, c.text);
    const Ending plain = RunMap(folder, DrawingMode::kFeatureByFeature, rootDir, false, {}, true);
    EXPECT_EQ(plain.ahead, 0);
    EXPECT_EQ(plain.behind, 0);
    // Chosen by the run: ahead where there are processors to spare; behind the reader where
    // one thread alone can be had (as on two processors), for a binary map.
    EXPECT_EQ(RunMap(folder, DrawingMode::kChosen, rootDir).ahead > 0,
              ProcessorsToDrawAhead(c.text));
    if (!c.text && ProcessorsToRunOn() > 1) {
      ThreadBudgetLimit one(1);
      const Ending chosen = RunMap(folder, DrawingMode::kChosen, rootDir);
      EXPECT_EQ(chosen.ahead, 0);
      EXPECT_GT(chosen.behind, 100);
    }
    for (const DrawingMode mode : {DrawingMode::kFeatureByFeature, DrawingMode::kAhead,
                                   DrawingMode::kBehind, DrawingMode::kBands}) {
      if (c.text && mode == DrawingMode::kBehind) continue;  // binary maps only
      const bool behind = mode == DrawingMode::kBehind;
      const bool ahead = mode == DrawingMode::kAhead || mode == DrawingMode::kBands;
      SCOPED_TRACE(behind                        ? "drawn behind the reader"
                   : mode == DrawingMode::kBands ? "drawn ahead in bands"
                   : ahead                       ? "drawn ahead"
                                                 : "feature by feature");
      const Ending run = RunMap(folder, mode, rootDir);
      if (behind || ahead) {
        EXPECT_GT(behind ? run.behind : run.ahead, 100);
      }
      EXPECT_EQ(run.result.status, c.status) << run.result.err;
      EXPECT_EQ(run.result.status, plain.result.status);
      EXPECT_EQ(run.result.out, plain.result.out);
      EXPECT_EQ(run.result.err, plain.result.err);
      EXPECT_EQ(run.result.mirror, plain.result.mirror);
      EXPECT_NE(run.result.mirror.find("a point is outside"), std::string::npos);
      ASSERT_EQ(run.result.pixels.size(), plain.result.pixels.size());
      EXPECT_TRUE(run.result.pixels == plain.result.pixels);
    }
  }
}

// A trace and a fail hook watch the drawing ahead on layers, and behind the reader on one
// thread, as they watch the drawing feature by feature: the same calls in the same order, the
// hook asked each once (here one that counts them), and the run ends the same, also when its
// call fails in the middle of a batch. Without threads the batches are drawn on the calling
// thread, the same way.
TEST(DrawingAhead, IsWatchedAsTheFeatureByFeatureDrawing) {
  const BusyMap busy = MakeBusyMap(120000);
  const BusyMap tiny = MakeBusyMap(120000, Shape::kTiny);
  for (const auto& [map, text] : {std::pair{&busy, false}, std::pair{&busy, true},
                                  std::pair{&tiny, false}, std::pair{&tiny, true}}) {
    if (text && !PointLinesReadManyAtOnce()) {
      GTEST_LOG_(INFO) << "the text map skipped: this processor has no AVX2 for the quick reading";
      continue;
    }
    TempFolder folder, root;
    const std::filesystem::path rootDir =
        WriteMap(folder, root, testing::DefaultSettings(), text ? map->text : map->bytes, text);
    for (const auto& [mode, threads] :
         {std::pair{DrawingMode::kAhead, 6}, std::pair{DrawingMode::kAhead, 0},
          std::pair{DrawingMode::kBehind, 1}, std::pair{DrawingMode::kBehind, 0},
          std::pair{DrawingMode::kBands, 6}, std::pair{DrawingMode::kBands, 0}}) {
      const bool behind = mode == DrawingMode::kBehind;
      const bool bands = mode == DrawingMode::kBands;
      if (text && (behind || bands)) continue;  // binary maps only
      ThreadBudgetLimit limit(threads);
      for (const auto& [call, failing] :
           {std::pair{"lineto_w", -1L}, std::pair{"lineto_w", 1L}, std::pair{"lineto_w", 20000L},
            std::pair{"lineto_w", 70000L}, std::pair{"setcolor", 500L},
            std::pair{"setpos_w", 302L}}) {
        SCOPED_TRACE(std::string(map == &tiny ? "tiny, " : "") + (text ? "text, " : "binary, ") +
                     (behind  ? "behind, "
                      : bands ? "in bands, "
                              : "ahead, ") +
                     std::to_string(threads) + " threads, failing " + call + " " +
                     std::to_string(failing));
        auto hookFailing = [call, failing] {
          return [call, failing, asked = 0L](std::string_view name) mutable {
            return name == call && ++asked == failing;
          };
        };
        const Ending plain =
            RunMap(folder, DrawingMode::kFeatureByFeature, rootDir, true, hookFailing(), true);
        const Ending ahead = RunMap(folder, mode, rootDir, true, hookFailing());
        if (failing == -1) {
          EXPECT_GT(behind ? ahead.behind : ahead.ahead, 0);
        }
        EXPECT_EQ(ahead.result.status, plain.result.status);
        // A failed setpos_w only leaves the pen where it was.
        EXPECT_EQ(ahead.result.status, failing == -1 || call == std::string("setpos_w") ? 0 : 1);
        EXPECT_EQ(ahead.result.err, plain.result.err);
        EXPECT_EQ(ahead.result.mirror, plain.result.mirror);
        EXPECT_TRUE(ahead.result.trace == plain.result.trace)
            << ahead.result.trace.size() << " calls traced, " << plain.result.trace.size()
            << " expected";
        EXPECT_TRUE(ahead.result.pixels == plain.result.pixels);
      }
    }
  }
}

// A line is drawn from its first point wherever it lies, and only a point it goes to writes the
// notice: lines that start outside the window write none (the notice comes with the area
// searched for after the map); outlines that close back to such a point write it at their end.
// Drawn ahead, behind or in bands, the notice is written where the feature-by-feature drawing
// writes it, and nowhere else.
TEST(DrawingAhead, OnlyThePointsGoneToWriteTheNotice) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "outlines closed back to a point outside" : "lines from outside");
    std::mt19937 random(17);
    auto uniform = [&](float low, float high) {
      return std::uniform_real_distribution<float>(low, high)(random);
    };
    std::string map(1, static_cast<char>(kFramedStartByte));
    for (int i = 0; i < 2000; ++i) {
      std::vector<WrittenPoint> walk = {{uniform(40, 60), 61.25f, 0}};  // outside, at the right
      for (int k = 1; k < 60; ++k) {
        walk.push_back({std::clamp(walk.back().latitude + uniform(-0.5f, 0.5f), 33.0f, 72.0f),
                        std::clamp(walk.back().longitude + uniform(-0.5f, 0.5f), 30.0f, 60.0f), k});
      }
      AppendFramedFeature(map, MakeFeature(closed ? 5 : 150, i % 999, std::move(walk)));
    }
    map.push_back(static_cast<char>(kFramedEndByte));
    TempFolder folder, root;
    WriteMap(folder, root, testing::DefaultSettings(), map, false);
    const Ending plain = RunMap(folder, DrawingMode::kFeatureByFeature, {}, false, {}, true);
    // The map's texts in the mirror, and the notice of the area searched for after them.
    EXPECT_EQ(plain.result.mirror.find("a point is outside") <
                  plain.result.mirror.find("polygon number?"),
              closed)
        << plain.result.mirror;
    for (const DrawingMode mode :
         {DrawingMode::kAhead, DrawingMode::kBehind, DrawingMode::kBands}) {
      const Ending run = RunMap(folder, mode);
      EXPECT_EQ(run.result.mirror, plain.result.mirror);
      EXPECT_EQ(run.result.out, plain.result.out);
      EXPECT_TRUE(run.result.pixels == plain.result.pixels);
    }
  }
}

// On a screen too big for a layer on every thread, the map is drawn in bands of the screen,
// straight onto it: over the text at the top, across the bands' edges, with the notice, dots,
// long lines and features longer than a batch; it must end as the drawing feature by feature,
// and so must the drawing on layers there.
TEST(DrawingAhead, EndsAsTheFeatureByFeatureDrawingOnABigScreen) {
  const BusyMap map = MakeBusyMap(300000, Shape::kLongOnes);
  TempFolder folder, root;
  WriteMap(folder, root, SettingsText(1, 1, 1, 1, 8, 7, 2, 3, 5, {4, 9, 12}), map.bytes, false);
  constexpr int kWidth = 2048, kHeight = 1536;
  const Ending plain =
      RunMap(folder, DrawingMode::kFeatureByFeature, {}, false, {}, true, kWidth, kHeight);
  for (const DrawingMode mode : {DrawingMode::kChosen, DrawingMode::kBands, DrawingMode::kAhead}) {
    SCOPED_TRACE(mode == DrawingMode::kChosen  ? "as chosen"
                 : mode == DrawingMode::kBands ? "in bands"
                                               : "on layers");
    const Ending run = RunMap(folder, mode, {}, false, {}, false, kWidth, kHeight);
    if (mode != DrawingMode::kChosen || ProcessorsToDrawAhead(false)) {
      EXPECT_GT(run.ahead, 100);
    }
    EXPECT_EQ(run.result.status, plain.result.status) << run.result.err;
    EXPECT_EQ(run.result.out, plain.result.out);
    EXPECT_EQ(run.result.err, plain.result.err);
    EXPECT_EQ(run.result.mirror, plain.result.mirror);
    ASSERT_EQ(run.result.pixels.size(), plain.result.pixels.size());
    EXPECT_TRUE(run.result.pixels == plain.result.pixels);
  }
}

}  // namespace
}  // namespace korvep
