#include "platform/graphics/graphics.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/raster.h"
#include "platform/graphics/screen.h"
#include "platform/graphics/screen_device.h"
#include "platform/run/run_context.h"
#include "support/screen_picture.h"
#include "support/test_run.h"

namespace korvep {
namespace {

using testing::Joined;
using testing::Picture;

RunContext HeadlessContext(std::ostream& mirror, const std::filesystem::path& folder) {
  RunContext context;
  context.workDir = folder;
  context.rootDir = folder;
  context.mirror = &mirror;
  context.screen.device = DeviceKind::kHeadless;
  return context;
}

// A headless 64x48 screen (3 rows of 8 cells) in graphics mode.
class GraphicsTest : public ::testing::Test {
 protected:
  GraphicsTest() { EXPECT_NE(setvideomode(kHighestResolutionMode), 0); }

  std::uint8_t At(int x, int y) const { return session.screen().at(x, y); }
  // The pixels lit by a dot at a world point.
  std::vector<std::string> DotAt(double wx, double wy) {
    setvideomode(kHighestResolutionMode);
    setcolor(1);
    setpos_w(wx, wy);
    lineto_w(wx, wy);
    return Picture(session.screen());
  }

  testing::TempFolder folder;
  std::ostringstream mirror;
  RunContext context = HeadlessContext(mirror, folder.path());
  RunScope scope{context};
  GraphicsSession session{MakeScreenDevice(context.screen), 64, 48};
};

std::vector<std::string> PictureOf(std::function<void(Screen&)> draw) {
  Screen screen(64, 48);
  draw(screen);
  return Picture(screen);
}

TEST_F(GraphicsTest, TheWindowLiesOverTheWholeScreen) {
  struct Case {
    const char* name;
    std::int16_t invert;
    double wx1, wy1, wx2, wy2;
    double wx, wy;
    int x, y;
  };
  const Case cases[] = {
      {"y up: top left", 1, 0, 47, 63, 0, 0, 47, 0, 0},
      {"y up: bottom right", 1, 0, 47, 63, 0, 63, 0, 63, 47},
      {"y up: inside", 1, 0, 47, 63, 0, 10, 40, 10, 7},
      {"pairs given reversed", 1, 63, 0, 0, 47, 10, 40, 10, 7},
      {"y down without the flag", 0, 0, 47, 63, 0, 10, 40, 10, 40},
      {"degrees: top left", 1, -25, 73, 61, 32, -25, 73, 0, 0},
      {"degrees: bottom left", 1, -25, 73, 61, 32, -25, 32, 0, 47},
      {"degrees: top right", 1, -25, 73, 61, 32, 61, 73, 63, 0},
      {"degrees: bottom right", 1, -25, 73, 61, 32, 61, 32, 63, 47},
      {"degrees: inside", 1, -25, 73, 61, 32, -3.5, 60.7, 16, 14},  // 15.75, 14.1
      {"degrees, latitudes reversed", 1, -25, 32, 61, 73, -3.5, 60.7, 16, 14},
      {"rounded to the nearest pixel", 0, 0, 0, 630, 470, 14, 16, 1, 2},
      {"rounded to the nearest pixel too", 0, 0, 0, 630, 470, 16, 14, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(setwindow(c.invert, c.wx1, c.wy1, c.wx2, c.wy2), 0);
    EXPECT_EQ(Joined(DotAt(c.wx, c.wy)),
              Joined(PictureOf([&](Screen& s) { s.Plot(c.x, c.y, 1); })));
  }
}

TEST_F(GraphicsTest, EqualLimitsAreRefusedAndLeaveTheWindow) {
  ASSERT_NE(setwindow(1, 0, 47, 63, 0), 0);
  EXPECT_EQ(setwindow(1, 5, 0, 5, 10), 0);
  EXPECT_EQ(setwindow(1, 0, 3, 10, 3), 0);
  EXPECT_EQ(setwindow(1, 0, std::nan(""), 10, 3), 0);
  EXPECT_EQ(Joined(DotAt(10, 40)), Joined(PictureOf([](Screen& s) { s.Plot(10, 7, 1); })));
}

TEST_F(GraphicsTest, RectanglesAndEllipsesTakeTheirBoxInWorldCoordinates) {
  ASSERT_NE(setwindow(1, -25, 73, 61, 32), 0);
  setcolor(5);
  ASSERT_NE(rectangle(kFillInterior, -25, 73, 61, 32), 0);
  EXPECT_EQ(Joined(Picture(session.screen())),
            Joined(std::vector<std::string>(48, std::string(64, '5'))));

  setvideomode(kHighestResolutionMode);
  ASSERT_NE(setwindow(0, 0, 0, 63, 47), 0);
  setcolor(1);
  ASSERT_NE(rectangle(kBorderOnly, 50, 40, 2, 3), 0);
  EXPECT_EQ(Joined(Picture(session.screen())),
            Joined(PictureOf([](Screen& s) { DrawRectangle(s, 2, 3, 50, 40, 1); })));
  EXPECT_EQ(rectangle(1, 0, 0, 10, 10), 0);

  const double boxes[][4] = {{3, 4, 20, 11}, {20, 11, 3, 4}, {3, 11, 20, 4}, {20, 4, 3, 11}};
  for (std::int16_t fill : {kFillInterior, kBorderOnly}) {
    for (const auto& box : boxes) {
      setvideomode(kHighestResolutionMode);
      setcolor(1);
      ASSERT_NE(ellipse(fill, box[0], box[1], box[2], box[3]), 0);
      EXPECT_EQ(Joined(Picture(session.screen())), Joined(PictureOf([&](Screen& s) {
                  if (fill == kFillInterior) {
                    FillEllipse(s, 3, 4, 20, 11, 1);
                  } else {
                    DrawEllipse(s, 3, 4, 20, 11, 1);
                  }
                })));
    }
  }
  EXPECT_EQ(ellipse(0, 0, 0, 10, 10), 0);
}

TEST_F(GraphicsTest, ColoursOutsideTheRangeAreRefused) {
  const std::function<std::int16_t(std::int16_t)> calls[] = {setcolor, settextcolor};
  for (const auto& call : calls) {
    EXPECT_EQ(call(4), 15);  // both colours start at 15
    EXPECT_EQ(call(255), 4);
    EXPECT_EQ(call(256), -1);
    EXPECT_EQ(call(-1), -1);
    EXPECT_EQ(call(0), 255);
  }
}

TEST_F(GraphicsTest, LinesFromFarOutsideDrawWhatLiesOnTheScreen) {
  ASSERT_NE(setwindow(0, 0, 0, 63, 47), 0);
  setcolor(1);
  setpos_w(-1e9, -1e9);
  EXPECT_NE(lineto_w(5, 5), 0);
  EXPECT_NE(lineto_w(1e300, 5), 0);
  setpos_w(2, 40);
  EXPECT_NE(lineto_w(2 + 1e6, 40 - 5e5), 0);
  setpos_w(1e15, 1e15 + 7);
  EXPECT_NE(lineto_w(-1e15, -1e15 + 7), 0);
  EXPECT_NE(lineto_w(-1e9, 30), 0);  // wholly off the screen
  setpos_w(std::nan(""), 0);
  EXPECT_NE(lineto_w(10, 10), 0);
  EXPECT_NE(lineto_w(std::numeric_limits<double>::infinity(), 10), 0);
  EXPECT_EQ(Joined(Picture(session.screen())), Joined(PictureOf([](Screen& s) {
              DrawLine(s, 0, 0, 5, 5, 1);
              DrawLine(s, 5, 5, 63, 5, 1);
              DrawLine(s, 2, 40, 1000002, -499960, 1);
              DrawLine(s, 0, 7, 40, 47, 1);  // the far diagonal, as it crosses the screen
            })));
  // Beyond the digits of a double nothing can be exact, but nothing breaks.
  setpos_w(1e308, 1e308);
  EXPECT_NE(lineto_w(-1e308, -1e308), 0);
  EXPECT_NE(lineto_w(1e308, -1e308), 0);
}

std::string Number(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

TEST_F(GraphicsTest, LinesThroughTakesTheShortLinesClearOfTheText) {
  // One pixel a unit; the text covers x 0 to 23 of y 0 to 15. The caller's box ends at x 28.
  const float xs[] = {12, 15, 15, 22, 26, 28, 24, 23, 27, 27, 29};
  const float ys[] = {31, 28, 20, 20, 16, 12, 10, 12, 12, 19, 19};
  constexpr std::int32_t kCount = 11;
  auto through = [](const float* x, const float* y, std::int32_t count) {
    return LinesThrough(x, y, count, 0, 28, 0, 47).points;
  };
  auto draw = [&](bool inRuns) {
    setvideomode(kHighestResolutionMode);
    EXPECT_NE(setwindow(0, 0, 0, 63, 47), 0);
    settextpos(1, 1);
    puttext("abc");
    setcolor(1);
    setpos_w(10, 30);
    std::vector<std::int32_t> taken;
    for (std::int32_t i = 0; i < kCount;) {
      const std::int32_t n = inRuns ? through(xs + i, ys + i, kCount - i) : 0;
      taken.push_back(n);
      i += n;
      if (i < kCount) {
        EXPECT_EQ(lineto_w(xs[i], ys[i]), 1);
        ++i;
      }
    }
    // Over the text written again, from a point over it (x 22) to one right of it; then on from
    // where the last line taken ended, also towards a point far off.
    settextpos(1, 1);
    puttext("abc");
    const float moreXs[] = {26, 27, 28};
    const float moreYs[] = {13, 17, 20};
    setpos_w(22, 13);
    for (std::int32_t i = 0; i < 3;) {
      const std::int32_t n = inRuns ? through(moreXs + i, moreYs + i, 3 - i) : 0;
      taken.push_back(n);
      i += n;
      if (i < 3) {
        EXPECT_EQ(lineto_w(moreXs[i], moreYs[i]), 1);
        ++i;
      }
    }
    EXPECT_EQ(lineto_w(1e9, 20), 1);
    // Written again only where lines went over it.
    settextpos(1, 1);
    puttext("abc");
    return std::make_pair(taken, Picture(session.screen()));
  };
  const auto [runs, inRuns] = draw(true);
  const auto [none, alone] = draw(false);
  (void)none;
  // Through a line of 8 pixels down (drawn as lineto_w draws it) up to the text's edge (x 24);
  // stopped by lines over the text, which then no longer stands there, and by a point beyond
  // the box; taken right of it.
  EXPECT_EQ(runs, (std::vector<std::int32_t>{7, 2, 0, 2}));
  EXPECT_EQ(Joined(inRuns), Joined(alone));
  // Traced, the same points are taken, each line traced as its lineto_w call; a failed call
  // stops the run there.
  std::vector<std::string> trace;
  session.trace = &trace;
  setpos_w(10, 30);
  EXPECT_EQ(through(xs, ys, kCount), 7);
  std::vector<std::string> traced = {"setpos_w 10 30"};
  for (int i = 0; i < 7; ++i) traced.push_back("lineto_w " + Number(xs[i]) + " " + Number(ys[i]));
  EXPECT_EQ(trace, traced);
  int calls = 0;
  session.failHook = [&](std::string_view call) { return call == "lineto_w" && ++calls == 2; };
  setpos_w(10, 30);
  const LinesTaken failed = LinesThrough(xs, ys, kCount, 0, 28, 0, 47);
  EXPECT_EQ(failed.points, 1);
  EXPECT_TRUE(failed.failed);
  session.failHook = nullptr;
  session.trace = nullptr;
}

TEST_F(GraphicsTest, LinesThroughStopsAtAPointOffTheScreenOrNotANumber) {
  // One pixel a unit on 64x48. A box wider than the screen lets points off the screen through
  // its own test; the screen's test stops them. A coordinate that is not a number stops the run
  // in either box.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float xMin, xMax, yMin, yMax;
    std::vector<float> xs, ys;
    std::int32_t taken;
  };
  const Case cases[] = {
      {"box on the screen", 0, 63, 0, 47, {12, 14, 16, 18}, {20, 21, 22, 23}, 4},
      {"wide box, a point right of the screen",
       -10,
       80,
       -10,
       60,
       {12, 14, 64, 60},
       {20, 21, 22, 23},
       2},
      {"wide box, a point below the screen", -10, 80, -10, 60, {12, 14, 16}, {45, 47, 48}, 2},
      {"wide box, not a number", -10, 80, -10, 60, {12, nan, 16}, {20, 21, 22}, 1},
      {"box on the screen, not a number", 0, 63, 0, 47, {12, 14, 16}, {20, nan, 22}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setvideomode(kHighestResolutionMode);
    ASSERT_NE(setwindow(0, 0, 0, 63, 47), 0);
    setcolor(1);
    setpos_w(10, c.ys[0] - 1);
    const auto count = static_cast<std::int32_t>(c.xs.size());
    const LinesTaken taken =
        LinesThrough(c.xs.data(), c.ys.data(), count, c.xMin, c.xMax, c.yMin, c.yMax);
    EXPECT_EQ(taken.points, c.taken);
    EXPECT_FALSE(taken.failed);
    const std::vector<std::string> picture = Picture(session.screen());
    setvideomode(kHighestResolutionMode);
    setcolor(1);
    setpos_w(10, c.ys[0] - 1);
    for (std::int32_t i = 0; i < c.taken; ++i)
      lineto_w(c.xs[static_cast<std::size_t>(i)], c.ys[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Joined(picture), Joined(Picture(session.screen())));
  }
}

TEST_F(GraphicsTest, TextCellsAreOpaqueAndCutAtTheRightEdge) {
  setcolor(9);
  rectangle(kFillInterior, 0, 0, 63, 47);
  settextcolor(14);
  settextpos(2, 0);
  puttext("A");
  settextpos(3, 7);
  puttext("AB");
  puttext("C");  // after the right edge
  settextpos(0, 2);
  puttext("A");
  settextpos(4, 1);
  puttext("A");  // below the last row
  std::vector<std::string> expected =
      PictureOf([](Screen& s) { FillRectangle(s, 0, 0, 63, 47, 9); });
  const std::vector<std::string> glyph = {"........", "........", "..####..", ".#....#.",
                                          ".#....#.", ".#....#.", ".#....#.", ".######.",
                                          ".#....#.", ".#....#.", ".#....#.", ".#....#.",
                                          "........", "........", "........", "........"};
  const std::vector<std::string> glyphB = {"........", "........", ".#####..", ".#....#.",
                                           ".#....#.", ".#....#.", ".#####..", ".#....#.",
                                           ".#....#.", ".#....#.", ".#....#.", ".#####..",
                                           "........", "........", "........", "........"};
  auto place = [&](const std::vector<std::string>& cell, int row, int column) {
    for (int r = 0; r < 16; ++r) {
      std::string pixels = cell[static_cast<std::size_t>(r)];
      for (char& p : pixels) p = p == '#' ? '4' : '.';
      expected[static_cast<std::size_t>((row - 1) * 16 + r)].replace(
          static_cast<std::size_t>((column - 1) * 8), 8, pixels);
    }
  };
  place(glyph, 2, 1);
  place(glyph, 3, 7);
  place(glyphB, 3, 8);
  place(glyph, 1, 2);
  EXPECT_EQ(Joined(Picture(session.screen())), Joined(expected));
  EXPECT_EQ(mirror.str(), "A\nAB\nC\nA\nA\n");
}

TEST_F(GraphicsTest, TextDrawnOverIsWrittenAgain) {
  settextpos(2, 1);
  puttext("Hi");
  const std::vector<std::string> before = Picture(session.screen());
  setcolor(9);
  setpos_w(0, 20);
  lineto_w(15, 20);
  settextpos(2, 1);
  puttext("Hi");
  EXPECT_EQ(Joined(Picture(session.screen())), Joined(before));
  settextcolor(3);
  settextpos(2, 1);
  puttext("Hi");  // the same glyphs in another colour
  EXPECT_EQ(session.screen().at(1, 19), 3);
}

TEST_F(GraphicsTest, EveryCallIsTraced) {
  std::vector<std::string> trace;
  session.trace = &trace;
  setvideomode(kHighestResolutionMode);
  setwindow(1, -25, 73, 61, 32);
  setcolor(4);
  settextcolor(12);
  setpos_w(-25, 32);
  lineto_w(61, 32);
  rectangle(kFillInterior, -25, 73, 61, 32);
  ellipse(kFillInterior, -24.95, 45.8, -24.55, 46.2);
  settextpos(2, 0);
  puttext("polygon number?  ");
  loadfonts("*.FON");
  selectfont("t'courier'h30w24b");
  putfonttext("40");
  setvideomode(kDefaultMode);
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "setvideomode -3", "setwindow 1 -25 73 61 32", "setcolor 4",
                       "settextcolor 12", "setpos_w -25 32", "lineto_w 61 32",
                       "rectangle 3 -25 73 61 32", "ellipse 3 -24.95 45.8 -24.55 46.2",
                       "settextpos 2 0", "puttext 2 1 polygon number?  ", "loadfonts *.FON",
                       "selectfont t'courier'h30w24b", "putfonttext 40", "setvideomode -1"}));
}

TEST_F(GraphicsTest, TheFailHookMakesACallFailWithoutEffect) {
  struct Case {
    const char* call;
    std::function<std::int16_t()> make;
    std::int16_t failure;
  };
  const Case cases[] = {
      {"setvideomode -3", [] { return setvideomode(kHighestResolutionMode); }, 0},
      {"setvideomode -1", [] { return setvideomode(kDefaultMode); }, 0},
      {"setwindow", [] { return setwindow(1, 0, 0, 1, 1); }, 0},
      {"setcolor", [] { return setcolor(3); }, -1},
      {"settextcolor", [] { return settextcolor(3); }, -1},
      {"lineto_w", [] { return lineto_w(30, 30); }, 0},
      {"rectangle", [] { return rectangle(kFillInterior, 0, 0, 63, 47); }, 0},
      {"ellipse", [] { return ellipse(kFillInterior, 0, 0, 63, 47); }, 0},
      {"loadfonts", [] { return loadfonts("*.FON"); }, -1},
      {"selectfont", [] { return selectfont("t'courier'h30w24b"); }, -1},
      {"puttext",
       [] {
         puttext("x");
         return std::int16_t{0};
       },
       0},
  };
  setcolor(1);
  setpos_w(0, 0);
  settextcolor(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    session.failHook = [&](std::string_view call) { return call == c.call; };
    EXPECT_EQ(c.make(), c.failure);
    session.failHook = nullptr;
    EXPECT_TRUE(session.inGraphicsMode());
    EXPECT_EQ(Joined(Picture(session.screen())), Joined(PictureOf([](Screen&) {})));
    EXPECT_EQ(setcolor(1), 1);
    EXPECT_EQ(settextcolor(2), 2);
  }
  EXPECT_EQ(mirror.str(), "");
  // The hook asks about -1 alone: the graphics mode is still there to be set.
  session.failHook = [](std::string_view call) { return call == "setvideomode -1"; };
  EXPECT_NE(setvideomode(kHighestResolutionMode), 0);
}

TEST_F(GraphicsTest, TheModesOpenAndCloseTheScreen) {
  setcolor(7);
  settextcolor(8);
  setpos_w(0, 0);
  lineto_w(10, 0);
  ASSERT_NE(setvideomode(kDefaultMode), 0);
  EXPECT_FALSE(session.inGraphicsMode());
  EXPECT_EQ(At(10, 0), 7);  // the picture stays for the screenshot
  settextpos(1, 1);
  puttext("after");  // drawn, not mirrored
  lineto_w(20, 0);
  EXPECT_EQ(At(20, 0), 7);
  EXPECT_EQ(setvideomode(3), 0);
  ASSERT_NE(setvideomode(kHighestResolutionMode), 0);
  EXPECT_TRUE(session.inGraphicsMode());
  EXPECT_EQ(Joined(Picture(session.screen())), Joined(PictureOf([](Screen&) {})));
  EXPECT_EQ(setcolor(1), 15);
  EXPECT_EQ(settextcolor(1), 15);
  puttext("x");  // at row 1, column 1
  EXPECT_EQ(mirror.str(), "x\n");
}

// What the calls of `draw` leave, after `before` and followed by `after` on the session: made on
// the session itself, or on a layer that is then put on it.
std::string LeftBy(bool onLayer, const std::function<void()>& before,
                   const std::function<void()>& draw, const std::function<void()>& after) {
  testing::TempFolder folder;
  std::ostringstream mirror;
  RunContext context = HeadlessContext(mirror, folder.path());
  RunScope scope(context);
  GraphicsSession session(MakeScreenDevice(context.screen), 64, 48);
  setvideomode(kHighestResolutionMode);
  before();
  if (onLayer) {
    DrawingLayer layer(200, 3);
    {
      LayerDrawing on(layer);
      draw();
    }
    layer.PutCells();
    layer.PutRows(0, 20);
    layer.PutRows(20, 48);
  } else {
    draw();
  }
  after();
  return Joined(Picture(session.screen())) + "\n" + mirror.str();
}

TEST(Graphics, ALayerPutOnTheScreenLeavesWhatItsCallsWouldHave) {
  auto line = [](double x0, double y0, double x1, double y1) {
    setpos_w(x0, y0);
    lineto_w(x1, y1);
  };
  auto text = [](int row, int column, std::string_view written) {
    settextpos(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
    puttext(written);
  };
  const std::function<void()> nothing = [] {};
  struct Case {
    const char* name;
    std::function<void()> before, draw, after;
  };
  const std::vector<Case> cases = {
      {"lines and shapes", nothing,
       [&] {
         setcolor(3);
         line(0, 47, 63, 20);
         line(5, 30, 7, 33);
         setcolor(4);
         ellipse(kFillInterior, 10, 30, 20, 40);
       },
       nothing},
      {"a text written again over a line", [&] { text(2, 1, "Hi"); },
       [&] {
         setcolor(9);
         line(0, 20, 15, 20);
         text(2, 1, "Hi");
         line(3, 16, 3, 40);
       },
       nothing},
      {"a line over a text, the text written again after the layer", [&] { text(2, 1, "Hi"); },
       [&] {
         setcolor(9);
         line(0, 20, 15, 20);
       },
       [&] { text(2, 1, "Hi"); }},
      {"a text the screen held already, then drawn over", [&] { text(1, 2, "ab"); },
       [&] {
         text(1, 2, "ab");
         setcolor(5);
         line(9, 2, 12, 2);
         text(3, 1, "cd");
       },
       [&] { text(1, 2, "ab"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LeftBy(true, c.before, c.draw, c.after), LeftBy(false, c.before, c.draw, c.after));
  }
}

TEST(Graphics, CallsBeforeTheGraphicsModeDrawIntoTheScreen) {
  std::ostringstream mirror;
  RunContext context = HeadlessContext(mirror, ".");
  RunScope scope(context);
  GraphicsSession session(MakeScreenDevice(context.screen), 16, 16);
  setcolor(2);
  setpos_w(0, 0);
  EXPECT_NE(lineto_w(3, 0), 0);
  EXPECT_EQ(session.screen().at(3, 0), 2);
  puttext("x");
  putfonttext("no font");
  EXPECT_EQ(mirror.str(), "");
  EXPECT_FALSE(session.inGraphicsMode());
}

}  // namespace
}  // namespace korvep
