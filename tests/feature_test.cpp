#include "draw/feature.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "draw/shared_records.h"
#include "platform/graphics/screen.h"
#include "support/draw_session.h"

namespace korvep {
namespace {

using testing::DrawSession;

constexpr const char* kNotice = "puttext 3 1 a point is outside";

struct Point {
  float latitude, longitude;
};

// The points the feature drawing reads, and how it asked for them: one by one, or in runs
// as well when `runs` is set (as a map file hands them over).
struct TestPoints final : PointSource {
  std::vector<Point> points;
  std::size_t read = 0;
  std::vector<bool> formsAsked;  // numbered or not, for each point
  bool runs = false;

  void ReadPoint(bool numberedPoints, float& latitude, float& longitude) override {
    formsAsked.push_back(numberedPoints);
    ASSERT_LT(read, points.size()) << "read past the feature";
    latitude = points[read].latitude;
    longitude = points[read].longitude;
    ++read;
  }
  std::int32_t ReadPoints(bool numberedPoints, float* latitudes, float* longitudes,
                          std::int32_t count) override {
    std::int32_t taken = 0;
    for (; runs && taken < count && read < points.size(); ++taken) {
      formsAsked.push_back(numberedPoints);
      latitudes[taken] = points[read].latitude;
      longitudes[taken] = points[read].longitude;
      ++read;
    }
    return taken;
  }
};

TestPoints points;

class FeatureTest : public ::testing::Test {
 protected:
  void SetUp() override { points = TestPoints(); }

  // Draws a feature of the points in colour 6 with the session's calls traced.
  std::vector<std::string> Draw(DrawSession& session, std::int32_t count, bool close,
                                std::vector<Point> feature) {
    points.points = std::move(feature);
    CurrentColour = 6;
    DrawFeatureFrom(points, CurrentColour, count, true, close);
    return session.Calls({"setcolor", "setpos_w", "lineto_w", "ellipse", "puttext"});
  }
};

TEST_F(FeatureTest, DrawsDotsLinesAndOutlines) {
  const std::vector<std::string> dot = {"setcolor 6", "setpos_w -24.75 46",
                                        "ellipse 3 -24.95 45.8 -24.55 46.2"};
  struct Case {
    const char* name;
    std::int32_t count;
    bool close;
    std::vector<Point> points;
    std::size_t read;
    std::vector<std::string> calls;
  } cases[] = {
      {"one point: a dot", 1, false, {{46, -24.75f}}, 1, dot},
      {"one point closed: the same dot", 1, true, {{46, -24.75f}}, 1, dot},
      {"count 0: one point read, a dot", 0, false, {{46, -24.75f}, {50, 0}}, 1, dot},
      {"negative count: a dot", -5, false, {{46, -24.75f}, {50, 0}}, 1, dot},
      {"dot closer than 0.2 to an edge",
       1,
       false,
       {{72.9f, 10}},
       1,
       {"setcolor 6", "setpos_w 10 72.9", kNotice}},
      {"two points open",
       2,
       false,
       {{50, 0}, {51, 1}},
       2,
       {"setcolor 6", "setpos_w 0 50", "lineto_w 1 51"}},
      {"two points closed: there and back",
       2,
       true,
       {{50, 0}, {51, 1}},
       2,
       {"setcolor 6", "setpos_w 0 50", "lineto_w 1 51", "lineto_w 0 50"}},
      {"three points open",
       3,
       false,
       {{50, 0}, {51, 1}, {50, 2}},
       3,
       {"setcolor 6", "setpos_w 0 50", "lineto_w 1 51", "lineto_w 2 50"}},
      {"three points closed: a triangle",
       3,
       true,
       {{50, 0}, {51, 1}, {50, 2}},
       3,
       {"setcolor 6", "setpos_w 0 50", "lineto_w 1 51", "lineto_w 2 50", "lineto_w 0 50"}},
      {"third of five outside",
       5,
       true,
       {{50, 0}, {51, 1}, {80, 2}, {52, 3}, {53, 4}},
       5,
       {"setcolor 6", "setpos_w 0 50", "lineto_w 1 51", kNotice, "lineto_w 3 52", "lineto_w 4 53",
        "lineto_w 0 50"}},
      // The notice of a point outside stands for the points outside right after it: they make
      // no call; one inside between them, and the next one outside writes it again.
      {"points outside in a row: one notice",
       6,
       false,
       {{50, 0}, {80, 1}, {81, 2}, {82, 3}, {52, 3}, {83, 4}},
       6,
       {"setcolor 6", "setpos_w 0 50", kNotice, "lineto_w 3 52", kNotice}},
      {"first point outside",
       3,
       true,
       {{80, 0}, {50, 1}, {51, 2}},
       3,
       {"setcolor 6", "setpos_w 0 80", "lineto_w 1 50", "lineto_w 2 51", kNotice}},
  };
  // Read in runs or one by one, the points make the same calls.
  for (bool runs : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (runs ? ", in runs" : ", one by one"));
      DrawSession session;
      points.read = 0;
      points.runs = runs;
      EXPECT_EQ(Draw(session, c.count, c.close, c.points), c.calls);
      EXPECT_EQ(points.read, c.read);
    }
  }
}

TEST_F(FeatureTest, EveryPointIsReadInTheFormOfTheSwitches) {
  for (bool runs : {false, true}) {
    for (bool numbered : {false, true}) {
      DrawSession session;
      points = TestPoints();
      points.points = {{50, 0}, {51, 1}, {52, 2}};
      points.runs = runs;
      DrawFeatureFrom(points, CurrentColour, 3, numbered, true);
      EXPECT_EQ(points.formsAsked, std::vector<bool>(3, numbered));
    }
  }
}

TEST_F(FeatureTest, FailedCallsStopTheRunWithTheirMessage) {
  struct Case {
    const char* call;
    int nth;
    std::int32_t count;
    const char* message;
  } cases[] = {
      {"setcolor", 1, 3, "setcolor failed"},   {"lineto_w", 1, 3, "lineto_w 1 failed"},
      {"lineto_w", 2, 3, "lineto_w 1 failed"}, {"lineto_w", 3, 3, "lineto_w 2 failed"},
      {"ellipse", 1, 1, "ellipse failed"},
  };
  for (bool runs : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.nth) +
                   (runs ? ", in runs" : ", one by one"));
      DrawSession session;
      session.FailFrom(c.call, c.nth);
      points = TestPoints();
      points.points = {{50, 0}, {51, 1}, {52, 2}};
      points.runs = runs;
      CurrentColour = 6;
      const RunEnd end =
          testing::EndOf([&] { DrawFeatureFrom(points, CurrentColour, c.count, false, true); });
      EXPECT_EQ(end.status, kStatusStopped);
      EXPECT_EQ(end.out, std::string(c.message) + "\nStop - Program terminated.\n");
    }
  }
}

// Where nothing watches the session, a dot's three calls are made in one go (DrawDot): the
// pixels, the notice, the pen, the position and the ending are those of the calls one by one.
TEST_F(FeatureTest, ADotInOneGoIsItsCallsOneByOne) {
  struct Case {
    const char* name;
    float latitude, longitude;
    std::int32_t colour;
  } cases[] = {
      {"inside", 45.0f, 5.0f, 6},
      {"partly off the screen", 40.1f, 0.1f, 6},
      {"outside the window", 45.0f, 11.1f, 6},
      {"a colour out of range", 45.0f, 5.0f, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pictures[2];
    RunEnd ends[2];
    for (bool plain : {false, true}) {
      DrawSession session;
      session.graphics().trace = nullptr;
      session.graphics().plainCalls = plain;
      // Longitudes 0 to 10 and latitudes 40 to 50 on the screen; the world window wider.
      WorldWindow = {39.0f, 51.0f, -1.0f, 11.0f};
      ASSERT_NE(setvideomode(kHighestResolutionMode), 0);
      ASSERT_NE(setwindow(1, 0.0, 50.0, 10.0, 40.0), 0);
      points = TestPoints();
      points.points = {{c.latitude, c.longitude}};
      CurrentColour = c.colour;
      ends[plain] = testing::EndOf([] {
        DrawFeatureFrom(points, CurrentColour, 1, true, false);
        lineto_w(5.0, 48.0);  // from where the dot left the pen, in its colour
      });
      const Screen& screen = session.screen();
      pictures[plain].assign(screen.pixels(), screen.pixels() + screen.pitch() * screen.height());
    }
    EXPECT_EQ(ends[0].status, ends[1].status);
    EXPECT_EQ(ends[0].out, ends[1].out);
    EXPECT_EQ(ends[0].err, ends[1].err);
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the pixels differ";
  }
}

TEST_F(FeatureTest, AColourBeyondSixteenBitsIsAnOverflow) {
  DrawSession session;
  points.points = {{50, 0}};
  CurrentColour = 70000;
  const RunEnd end =
      testing::EndOf([] { DrawFeatureFrom(points, CurrentColour, 1, false, false); });
  EXPECT_EQ(end.status, kStatusError);
  EXPECT_NE(end.err.find("integer overflow: 70000 does not fit in 16 bits"), std::string::npos)
      << end.err;
  EXPECT_EQ(session.Calls({"setcolor", "ellipse"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvep
