/*
 * Checks SetUpDisplay, which enters graphics mode, maps the limits to the screen, paints the
 * background, and then loads and selects a font. The order matters because a failure stops the run
 * at that step and leaves the earlier ones done. The tests compare the recorded calls with
 * kSetUpCalls, fail each step in turn and read the painted pixels back. EndOf turns the end of a
 * run into a RunEnd they can inspect, and the background colour comes from the shared MapSettings,
 * set before the call.
 */
#include "draw/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/shared_records.h"
#include "platform/graphics/screen.h"
#include "support/draw_session.h"
#include "writers/fnt_writer.h"

namespace korvep {
namespace {

using testing::DrawSession;
using testing::FonFile;

constexpr int kBackground = 9;

// The window's corners are left, top, right, bottom, so latitudes 32 to 73 appear as 73, then 32.
// The order here must match the table of failing calls below, which uses its own index to cut this
// list.
const std::vector<std::string> kSetUpCalls = {
    "setvideomode -3",          "setwindow 1 -25 73 61 32", "setcolor 9",
    "rectangle 3 -25 73 61 32", "loadfonts *.FON",          "selectfont t'courier'h30w24b",
};

void WriteCourier(const DrawSession& session) {
  session.WriteFile("courb.fon", FonFile({{"Courier", 20, 12}, {"Courier", 30, 24}}));
}

// A single differing pixel gives false, so a rectangle that missed an edge row or column would be
// noticed.
bool AllPixels(const Screen& screen, std::uint8_t colour) {
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (screen.at(x, y) != colour) return false;
    }
  }
  return true;
}

// Keeps just these six names, in the order they were made, so other recorded calls do not disturb
// the comparison.
std::vector<std::string> SetUpCallsOf(const DrawSession& session) {
  return session.Calls(
      {"setvideomode", "setwindow", "setcolor", "rectangle", "loadfonts", "selectfont"});
}

TEST(Display, SetsUpTheCanvasInOrder) {
  DrawSession session;
  WriteCourier(session);
  MapSettings.BackgroundColour = kBackground;
  SetUpDisplay(WorldWindow.LatMin, WorldWindow.LatMax, WorldWindow.LonMin, WorldWindow.LonMax);
  EXPECT_EQ(SetUpCallsOf(session), kSetUpCalls);
  EXPECT_TRUE(session.graphics().inGraphicsMode());
  EXPECT_TRUE(AllPixels(session.screen(), kBackground));
}

TEST(Display, EachFailedCallStopsTheRunThere) {
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"setvideomode -3", "setvideomode error"}, {"setwindow", "setwindow error"},
      {"setcolor", "setcolor failed"},           {"rectangle", "rectangle failed"},
      {"loadfonts", "need courb.fon file"},      {"selectfont", "cannot set courier font"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.call);
    DrawSession session;
    WriteCourier(session);
    MapSettings.BackgroundColour = kBackground;
    // The first case names its argument because the stop itself calls setvideomode -1; the bare
    // name would cover that call too.
    session.FailFrom(c.call);
    const RunEnd end = testing::EndOf([] {
      SetUpDisplay(WorldWindow.LatMin, WorldWindow.LatMax, WorldWindow.LonMin, WorldWindow.LonMax);
    });
    EXPECT_EQ(end.status, kStatusStopped);
    EXPECT_EQ(end.out, std::string(c.message) + "\nStop - Program terminated.\n");
    // The failed call is the last one made before the fatal stop.
    std::vector<std::string> expected(kSetUpCalls.begin(), kSetUpCalls.begin() + i + 1);
    // The stop switches the video mode back. For i = 2 the list is setvideomode -3, setwindow,
    // setcolor and then setvideomode -1: the failed setcolor is recorded, and nothing after it is
    // tried.
    expected.push_back("setvideomode -1");
    EXPECT_EQ(SetUpCallsOf(session), expected);
  }
}

TEST(Display, TheWindowAndTheFontsDecide) {
  // Equal limits leave the window without height or width, and setwindow fails; reversed latitudes
  // are accepted. For fonts it is enough that one loads: an unreadable file counts as none, but a
  // font other than Courier will do.
  struct Case {
    const char* name;
    float latMin, latMax, lonMin, lonMax;
    std::vector<std::pair<const char*, std::string>> files;
    const char* message;  // null: the set-up succeeds
  } cases[] = {
      {"equal latitudes", 50, 50, -25, 61, {{"courb.fon", ""}}, "setwindow error"},
      {"equal longitudes", 32, 73, 10, 10, {{"courb.fon", ""}}, "setwindow error"},
      {"latitudes reversed", 73, 32, -25, 61, {{"courb.fon", ""}}, nullptr},
      {"no font file", 32, 73, -25, 61, {{"notes.txt", "x"}}, "need courb.fon file"},
      {"only an unreadable font file",
       32,
       73,
       -25,
       61,
       {{"junk.FON", "junk"}},
       "need courb.fon file"},
      {"fonts without Courier: the best fit",
       32,
       73,
       -25,
       61,
       {{"other.fon", FonFile({{"Helv", 14, 7, -1, 0, true}})}},
       nullptr},
      {"Courier in capitals", 32, 73, -25, 61, {{"COURB.FON", ""}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawSession session;
    for (const auto& [name, bytes] : c.files) {
      // Empty bytes in the table stand for a usable Courier font, not for an empty file.
      session.WriteFile(name, bytes.empty() ? FonFile({{"Courier", 30, 24}}) : bytes);
    }
    MapSettings.BackgroundColour = kBackground;
    const RunEnd end =
        testing::EndOf([&] { SetUpDisplay(c.latMin, c.latMax, c.lonMin, c.lonMax); });
    if (c.message == nullptr) {
      // A status of -1 means that SetUpDisplay returned without ending the run.
      EXPECT_EQ(end.status, -1) << end.out << end.err;
      EXPECT_TRUE(AllPixels(session.screen(), kBackground));
    } else {
      EXPECT_EQ(end.status, kStatusStopped);
      EXPECT_EQ(end.out, std::string(c.message) + "\nStop - Program terminated.\n");
    }
  }
}

TEST(Display, FailingFontsComeAfterThePainting) {
  DrawSession session;
  MapSettings.BackgroundColour = kBackground;
  // No font file was written, so the run stops at loadfonts, after the rectangle has already
  // painted the screen.
  const RunEnd end = testing::EndOf([] { SetUpDisplay(32.0f, 73.0f, -25.0f, 61.0f); });
  EXPECT_EQ(end.out, "need courb.fon file\nStop - Program terminated.\n");
  EXPECT_TRUE(AllPixels(session.screen(), kBackground));
}

TEST(Display, ReversedLatitudesPutTheSmallerAtTheBottom) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    DrawSession session(16, 12);
    WriteCourier(session);
    if (reversed) {
      SetUpDisplay(73.0f, 32.0f, -25.0f, 61.0f);
    } else {
      SetUpDisplay(32.0f, 73.0f, -25.0f, 61.0f);
    }
    ASSERT_NE(setcolor(5), -1);
    setpos_w(-25.0, 32.0);
    ASSERT_NE(lineto_w(61.0, 32.0), 0);
    // Latitude 32 is the smaller limit in both rounds, so the line must fill row 11, the last of
    // 12. If reversed limits turned the map over, it would land in row 0, which the check of the
    // top-left pixel would show.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(session.screen().at(x, 11), 5) << x;
    EXPECT_EQ(session.screen().at(0, 0), 0);
  }
}

TEST(Display, ABackgroundBeyondSixteenBitsIsAnOverflowBeforePainting) {
  DrawSession session;
  WriteCourier(session);
  MapSettings.BackgroundColour = 70000;
  const RunEnd end = testing::EndOf([] { SetUpDisplay(32.0f, 73.0f, -25.0f, 61.0f); });
  EXPECT_EQ(end.status, kStatusError);
  EXPECT_NE(end.err.find("integer overflow: 70000 does not fit in 16 bits"), std::string::npos)
      << end.err;
  // The colour is narrowed before setcolor is called, so two calls are recorded and the screen
  // keeps its 0 pixels. Unlike a failed graphics call, this ends with kStatusError, reports in err
  // and makes no setvideomode -1.
  EXPECT_EQ(SetUpCallsOf(session),
            (std::vector<std::string>{"setvideomode -3", "setwindow 1 -25 73 61 32"}));
  EXPECT_TRUE(AllPixels(session.screen(), 0));
}

}  // namespace
}  // namespace korvep
