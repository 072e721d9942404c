/*
 * Checks the drawing calls that leave out whatever reaches beyond WorldWindow. A line's end point
 * or a dot's box is passed on to the graphics call only when it lies within the inclusive limits;
 * otherwise a notice is written instead, and the status still counts as success. Each DrawSession
 * records the graphics calls, which the tests filter by name and compare as text, while the last
 * test reads pixels to find where the pen was.
 */
#include "draw/clipped.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/shared_records.h"
#include "platform/graphics/screen.h"
#include "support/draw_session.h"

namespace korvep {
namespace {

using testing::DrawSession;

constexpr const char* kNotice = "puttext 3 1 a point is outside";

TEST(InRange, BoundsAreInclusive) {
  // A value passes unless it is below lower or above upper. Reversed bounds therefore hold
  // nothing: with 73 and 32, the value 50 is below the first, and 73 is above the second.
  struct Case {
    const char* name;
    float value, lower, upper;
    bool inside;
  } cases[] = {
      {"equal to lower", 32.0f, 32.0f, 73.0f, true},
      {"equal to upper", 73.0f, 32.0f, 73.0f, true},
      {"between", 50.0f, 32.0f, 73.0f, true},
      {"below", 31.99f, 32.0f, 73.0f, false},
      {"above", 73.01f, 32.0f, 73.0f, false},
      {"lower above upper", 50.0f, 73.0f, 32.0f, false},
      {"lower above upper, value on one", 73.0f, 73.0f, 32.0f, false},
      {"equal bounds", 5.0f, 5.0f, 5.0f, true},
      {"not a number fails neither comparison", std::nanf(""), 32.0f, 73.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InRange(c.value, c.lower, c.upper), c.inside);
  }
}

// The default window: latitude 32 to 73, longitude -25 to 61.
TEST(Clipped, PointsOutsideTheWindowAreLeftOutWithOneNotice) {
  // With dot false only x1 and y1 are used. A dot is judged by its box, not its centre: DotRadius
  // is 0.2, so a site at -24.75 starts at -24.95 and is drawn, while one at -24.9 would start at
  // -25.1 and is left out whole.
  struct Case {
    const char* name;
    bool dot;
    float x1, y1, x2 = 0, y2 = 0;
    std::vector<std::string> calls;
  } cases[] = {
      {"on the right edge", false, 61.0f, 50.0f, 0, 0, {"lineto_w 61 50"}},
      {"on the bottom edge", false, 0.0f, 32.0f, 0, 0, {"lineto_w 0 32"}},
      {"on the top-left corner", false, -25.0f, 73.0f, 0, 0, {"lineto_w -25 73"}},
      {"a hundredth right", false, 61.01f, 50.0f, 0, 0, {kNotice}},
      {"a hundredth left", false, -25.01f, 50.0f, 0, 0, {kNotice}},
      {"a hundredth below", false, 0.0f, 31.99f, 0, 0, {kNotice}},
      {"a hundredth above", false, 0.0f, 73.01f, 0, 0, {kNotice}},
      {"both coordinates outside", false, 70.0f, 80.0f, 0, 0, {kNotice}},
      {"site at -24.75",
       true,
       -24.75f - DotRadius,
       46.0f - DotRadius,
       -24.75f + DotRadius,
       46.0f + DotRadius,
       {"ellipse 3 -24.95 45.8 -24.55 46.2"}},
      {"site at -24.9",
       true,
       -24.9f - DotRadius,
       46.0f - DotRadius,
       -24.9f + DotRadius,
       46.0f + DotRadius,
       {kNotice}},
      {"box edges on the limits", true, -25.0f, 32.0f, 61.0f, 73.0f, {"ellipse 3 -25 32 61 73"}},
      {"box beyond the right edge", true, 60.8f, 50.0f, 61.2f, 50.4f, {kNotice}},
      {"box beyond the top edge", true, 0.0f, 72.8f, 0.4f, 73.2f, {kNotice}},
      {"box beyond the bottom edge", true, 0.0f, 31.9f, 0.4f, 32.3f, {kNotice}},
      {"box wholly outside", true, 100.0f, 100.0f, 101.0f, 101.0f, {kNotice}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawSession session;
    // Starts the pen inside the window. This call is not among the names asked for below, so it
    // does not appear in the compared list.
    setpos_w(0.0, 50.0);
    const std::int32_t status =
        c.dot ? ClippedDot(c.x1, c.y1, c.x2, c.y2) : ClippedLineTo(c.x1, c.y1);
    EXPECT_NE(status, 0);
    EXPECT_EQ(session.Calls({"lineto_w", "ellipse", "puttext"}), c.calls);
  }
}

TEST(Clipped, AFailedCallGivesItsZeroStatusBack) {
  DrawSession session;
  // The point lies inside the window, so the zero can only come from the failed lineto_w; a point
  // left out would give a non-zero status and a puttext.
  session.FailFrom("lineto_w");
  EXPECT_EQ(ClippedLineTo(0.0f, 50.0f), 0);
  session.FailFrom("ellipse");
  EXPECT_EQ(ClippedDot(0.0f, 50.0f, 0.4f, 50.4f), 0);
  EXPECT_EQ(session.Calls({"puttext"}), std::vector<std::string>{});
}

TEST(Clipped, ALeftOutPointDoesNotMoveThePen) {
  // A window of one degree per pixel over 11 by 11 pixels.
  DrawSession session(11, 11);
  WorldWindow = {0.0f, 10.0f, 0.0f, 10.0f};
  ASSERT_NE(setvideomode(kHighestResolutionMode), 0);
  // The corners go in as left, top, right, bottom, so latitude 10 falls on pixel row 0 and
  // latitude 0 on row 10.
  ASSERT_NE(setwindow(1, 0.0, 10.0, 10.0, 0.0), 0);
  ASSERT_NE(setcolor(7), -1);
  setpos_w(0.0, 0.0);
  // Latitude 20 is above the window's 10, so this point is left out and the pen must stay at 0, 0.
  // The next line then fills the bottom row; from a pen moved to 10, 20 it would come down the
  // right-hand column instead.
  EXPECT_NE(ClippedLineTo(10.0f, 20.0f), 0);
  EXPECT_NE(ClippedLineTo(10.0f, 0.0f), 0);
  std::string bottom, rest;
  for (int x = 0; x < 11; ++x) bottom += session.screen().at(x, 10) == 7 ? '#' : '.';
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 11; ++x) rest += session.screen().at(x, y) == 7 ? '#' : '.';
  }
  EXPECT_EQ(bottom, "###########");
  EXPECT_EQ(rest, std::string(110, '.'));
}

}  // namespace
}  // namespace korvep
