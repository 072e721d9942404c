// The view of the map: the window a wish leads to, and the screen drawn again on a new view as a
// run started on that window would have drawn it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/screen_views.h"
#include "platform/devices/view_wishes.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "support/in_process.h"
#include "support/test_run.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::RunInProcess;
using testing::RunResult;
using testing::RunSetup;
using testing::TempFolder;

constexpr int kWidth = 401;
constexpr int kHeight = 301;

// Longitude and latitude at a pixel of `view` on the kWidth x kHeight screen.
double LonAt(const WorldWindowRecord& view, double x) {
  return view.LonMin + x / (kWidth - 1) * (static_cast<double>(view.LonMax) - view.LonMin);
}
double LatAt(const WorldWindowRecord& view, double y) {
  return view.LatMax - y / (kHeight - 1) * (static_cast<double>(view.LatMax) - view.LatMin);
}

TEST(ScreenViews, WishesLeadToWindowsInsideTheWorld) {
  const WorldWindowRecord start = kDefaultWorldWindow;
  const auto zoom = [](double factor, double x, double y) {
    return ViewWish{ViewWish::Kind::kZoom, factor, x, y};
  };
  const auto move = [](double x, double y) { return ViewWish{ViewWish::Kind::kMove, 1.0, x, y}; };

  // A zoom keeps the point under its pixel, in and out.
  for (const ViewWish& wish : {zoom(1.25, 100, 50), zoom(0.8, 300, 280), zoom(4, 0, 300)}) {
    const WorldWindowRecord view = WishedView(start, start, wish, kWidth, kHeight);
    EXPECT_NEAR(LonAt(view, wish.x), LonAt(start, wish.x), 1e-4) << wish.factor;
    EXPECT_NEAR(LatAt(view, wish.y), LatAt(start, wish.y), 1e-4) << wish.factor;
    EXPECT_NEAR(view.LonMax - view.LonMin, 86 / wish.factor, 1e-4);
    EXPECT_NEAR(view.LatMax - view.LatMin, 41 / wish.factor, 1e-4);
  }
  // The picture moved right and down: the view goes west and north by as many pixels.
  const WorldWindowRecord moved = WishedView(start, start, move(40, -30), kWidth, kHeight);
  EXPECT_FLOAT_EQ(moved.LonMin, -25 - 40 * 86.0f / 400);
  EXPECT_FLOAT_EQ(moved.LatMin, 32 - 30 * 41.0f / 300);
  EXPECT_FLOAT_EQ(moved.LonMax - moved.LonMin, 86);

  struct Case {
    const char* what;
    WorldWindowRecord from;
    ViewWish wish;
    WorldWindowRecord want;
  };
  const Case cases[] = {
      {"no side shorter than the smallest",
       {40, 41, 10, 11},
       zoom(1000, 200, 150),
       {40.475f, 40.525f, 10.475f, 10.525f}},
      {"a side already shorter stays",
       {40, 40.01f, 10, 10.01f},
       zoom(2, 0, 0),
       {40, 40.01f, 10, 10.01f}},
      {"out no further than the world", start, zoom(0.01, 200, 150), {-90, 90, -180, 180}},
      {"out at an edge: moved inside", {80, 90, 170, 180}, zoom(0.5, 200, 150), {70, 90, 160, 180}},
      {"moved up to the edge, no further", start, move(-4000, 0), {32, 73, 94, 180}},
      {"back to the start", {1, 2, 3, 4}, {ViewWish::Kind::kStart}, start},
  };
  for (const Case& c : cases) {
    const WorldWindowRecord view = WishedView(c.from, start, c.wish, kWidth, kHeight);
    EXPECT_NEAR(view.LatMin, c.want.LatMin, 1e-4) << c.what;
    EXPECT_NEAR(view.LatMax, c.want.LatMax, 1e-4) << c.what;
    EXPECT_NEAR(view.LonMin, c.want.LonMin, 1e-4) << c.what;
    EXPECT_NEAR(view.LonMax, c.want.LonMax, 1e-4) << c.what;
  }
  EXPECT_EQ(ViewText({36, 48, 6, 19}), " - view 36.0..48.0 N 6.0..19.0 E");
  EXPECT_EQ(ViewText({-10.5f, 5, -130, -120.5f}), " - view 10.5 S..5.0 N 120.5..130.0 W");
  EXPECT_EQ(ViewText({-40, -39.5f, 10, 10.04f}), " - view 39.50..40.00 S 10.000..10.040 E");
}

void WriteFolder(const TempFolder& folder) {
  folder.Write("korvep.cfg", testing::SettingsText(1, 1, 1, 1, 8, 7, 2, 3, 5, {4, 9}));
  testing::WriteTestFonts(folder.path());
  const std::vector<WrittenFeature> features = {
      MakeFeature(12, 34, {{50, 10, 1}, {50, 20, 2}, {45, 20, 3}}),
      MakeFeature(12, 35, {{40, 0, 4}, {40, 5, 5}, {38, 5, 6}}),
      MakeFeature(150, 1, {{60, -10, 7}, {60, 0, 8}}),
      MakeFeature(200, 1, {{55, 30, 9}}),
  };
  folder.Write("korvep.map", FramedMapFileBytes(features));
  const FixedRecordLayout search = FixedSearchFileBytes(features);
  folder.Write("korvep.dat", search.bytes);
  folder.Write("korvep.ndx", IndexFileBytes(IndexOfSearchFile(features, search.headerRecords)));
}

// The screen after a run with the keyboard given that starts on `world`; with `wishes`, after
// the views have been changed for each of them in turn at the run's last prompt.
std::vector<std::uint8_t> ScreenOf(const TempFolder& folder, const WorldWindowRecord& world,
                                   const std::vector<ViewWish>& wishes) {
  RunSetup setup;
  setup.workDir = folder.path();
  setup.keyboard = "12 34\n7 7\n12 35\n";
  setup.width = kWidth;
  setup.height = kHeight;
  setup.world = {WorldChoice::Kind::kLimits, world.LatMin, world.LatMax, world.LonMin,
                 world.LonMax};
  std::vector<std::uint8_t> pixels;
  setup.atEnd = [&](const GraphicsSession& graphics) {
    for (const ViewWish& wish : wishes) CurrentViewChanges()->Change({wish});
    const Screen& screen = graphics.screen();
    for (int y = 0; y < screen.height(); ++y) {
      pixels.insert(pixels.end(), screen.row(y), screen.row(y) + screen.width());
    }
  };
  const RunResult run = RunInProcess(setup);
  EXPECT_EQ(run.status, 0) << run.err;
  return pixels;
}

TEST(ScreenViews, ANewViewIsTheScreenARunOnThatWindowDraws) {
  TempFolder folder;
  WriteFolder(folder);
  const WorldWindowRecord start{35, 65, -15, 35};
  const ViewWish closer{ViewWish::Kind::kZoom, 2.0, 100, 200};
  const WorldWindowRecord zoomed = WishedView(start, start, closer, kWidth, kHeight);
  // The grid, the map, the two searches found and the one not, and the prompt, on the new view.
  const std::vector<std::uint8_t> onZoomed = ScreenOf(folder, zoomed, {});
  EXPECT_EQ(ScreenOf(folder, start, {closer}), onZoomed);
  // And back at the start the screen of the start again.
  EXPECT_EQ(ScreenOf(folder, start, {closer, {ViewWish::Kind::kStart}}),
            ScreenOf(folder, start, {}));
  EXPECT_NE(ScreenOf(folder, start, {}), onZoomed);
}

}  // namespace
}  // namespace korvep
