// The world window a run starts on: --world with limits, --world fit, and their usage errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/options.h"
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

// Screen size of the runs, and the size PixelAt reckons with: columns 0..799 and rows 0..599.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBackground = 1;
constexpr int kAreaColour = 2;
constexpr int kLineColour = 3;
constexpr int kHighlight = 4;

// A packed folder of North America: two outlines and a line, far outside the default window.
void WriteAmericanFolder(const TempFolder& folder, int gridOn = 0) {
  folder.Write("korvep.cfg", SettingsText(gridOn, 1, 1, kBackground, 8, 7, kAreaColour, kLineColour,
                                          5, {kHighlight}));
  testing::WriteTestFonts(folder.path());
  // Each vertex begins with latitude, then longitude. The one list goes into the map, the search
  // file and the index, so that the three agree on the codes.
  const std::vector<WrittenFeature> features = {
      MakeFeature(9, 840, {{45, -120, 1}, {45, -100, 2}, {30, -100, 3}}),
      MakeFeature(9, 124, {{44, -90, 4}, {44, -80, 5}, {40, -85, 6}}),
      MakeFeature(150, 1, {{35, -110, 7}, {38, -95, 8}}),
  };
  folder.Write("korvep.map", FramedMapFileBytes(features));
  const FixedRecordLayout search = FixedSearchFileBytes(features);
  folder.Write("korvep.dat", search.bytes);
  folder.Write("korvep.ndx", IndexFileBytes(IndexOfSearchFile(features, search.headerRecords)));
}

// The limits stand in the order of --world, LATMIN,LATMAX,LONMIN,LONMAX. The tests fill them by
// position, so another order here would change the meaning of the windows below.
struct Window {
  float latMin, latMax, lonMin, lonMax;
};

// The pixel of (lat, lon) in a window laid over the whole screen, as the graphics library maps.
std::uint8_t PixelAt(const RunResult& run, const Window& window, float lat, float lon) {
  // Column 0 is lonMin and column 799 is lonMax, hence kWidth - 1. In the window 20..50 N, 130..70
  // W, longitude -120 gives 10 / 60 * 799 = 133.2, column 133.
  const int x = static_cast<int>(
      std::lround((lon - window.lonMin) / (window.lonMax - window.lonMin) * (kWidth - 1)));
  // Rows count downwards from latMax: in the same window latitude 45 gives 5 / 30 * 599 = 99.8,
  // row 100.
  const int y = static_cast<int>(
      std::lround((window.latMax - lat) / (window.latMax - window.latMin) * (kHeight - 1)));
  // The pixels lie row by row, so row 100, column 133 is at 100 * 800 + 133 = 80133. The point
  // must lie in the window, and the run must have kept its pixels, as RunOn asks.
  return run.pixels[static_cast<std::size_t>(y * kWidth + x)];
}

// A test that reads run.trace must pass trace as true. The keyboard text is what the run gets as
// typed input, such as a code and a newline.
RunResult RunOn(const TempFolder& folder, const WorldChoice& world, const std::string& keyboard,
                bool trace = false) {
  RunSetup setup;
  setup.workDir = folder.path();
  setup.world = world;
  setup.keyboard = keyboard;
  setup.keepPixels = true;
  setup.traceGraphics = trace;
  setup.width = kWidth;
  setup.height = kHeight;
  return RunInProcess(setup);
}

WorldChoice Limits(const Window& window) {
  return {WorldChoice::Kind::kLimits, window.latMin, window.latMax, window.lonMin, window.lonMax};
}

// The vertices of the folder's features and the colour each is drawn in.
void ExpectFeaturesAt(const RunResult& run, const Window& window, int highlighted) {
  // ASSERT ends only this helper, not the test that calls it; it keeps PixelAt from reading the
  // pixels of a failed run.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PixelAt(run, window, 45, -120), highlighted);
  EXPECT_EQ(PixelAt(run, window, 30, -100), highlighted);
  EXPECT_EQ(PixelAt(run, window, 44, -80), kAreaColour);
  EXPECT_EQ(PixelAt(run, window, 40, -85), kAreaColour);
  EXPECT_EQ(PixelAt(run, window, 35, -110), kLineColour);
  EXPECT_EQ(PixelAt(run, window, 38, -95), kLineColour);
  // Inside the window but clear of the first outline, whose slanting side passes 118 W at 43.5 N
  // with the outline to the north of it.
  EXPECT_EQ(PixelAt(run, window, 32, -118), kBackground) << "off the features";
}

TEST(WorldOption, LimitsShowAFolderFromAnotherContinent) {
  TempFolder folder;
  WriteAmericanFolder(folder);
  const RunResult standard = RunOn(folder, {}, "");
  ASSERT_EQ(standard.status, 0) << standard.err;
  EXPECT_TRUE(std::all_of(standard.pixels.begin() + kWidth * 48, standard.pixels.end(),
                          [](std::uint8_t pixel) { return pixel == kBackground; }))
      << "the default window shows none of it";
  EXPECT_NE(standard.mirror.find("a point is outside"), std::string::npos);

  const Window window{20, 50, -130, -70};
  const RunResult run = RunOn(folder, Limits(window), "9 840\n");
  ExpectFeaturesAt(run, window, kHighlight);
  EXPECT_EQ(run.mirror.find("a point is outside"), std::string::npos) << run.mirror;
}

TEST(WorldOption, FitShowsTheMapsExtentWithAMargin) {
  TempFolder folder;
  WriteAmericanFolder(folder);
  // The features span 30..45 N and 120..80 W: a twentieth of each side more.
  const RunResult run = RunOn(folder, {WorldChoice::Kind::kFit}, "9 840\n", true);
  // The sides are 15 and 40 degrees, so the margins are 0.75 and 2: 30 - 0.75 = 29.25 and -120 - 2
  // = -122.
  ExpectFeaturesAt(run, {29.25f, 45.75f, -122, -78}, kHighlight);
  // The corners come as left, top, right, bottom, that is lonMin, latMax, lonMax, latMin.
  EXPECT_EQ(run.trace[1], "setwindow 1 -122 45.75 -78 29.25");
  // A window partly outside the world is cut at its edge; a point outside it is left out.
  TempFolder edge;
  // Only the map is replaced. The search file keeps the American features, and the window expected
  // below shows that they do not count towards the extent.
  WriteAmericanFolder(edge);
  edge.Write("korvep.map", FramedMapFileBytes({MakeFeature(1, 1, {{89.9f, 179, 1}, {80, 170, 2}}),
                                               MakeFeature(1, 2, {{95, 200, 3}})}));
  const RunResult cut = RunOn(edge, {WorldChoice::Kind::kFit}, "", true);
  ASSERT_EQ(cut.status, 0) << cut.err;
  // The two points kept span 9.9 by 9 degrees, so the margins are 0.495 and 0.45. The top would be
  // 89.9 + 0.495 = 90.395 and is cut to 90; the bottom is 80 - 0.495 = 79.505.
  EXPECT_EQ(cut.trace[1], "setwindow 1 169.55 90 179.45 79.505");
}

TEST(WorldOption, FitReadsTheMapBeforeTheScreenIsSetUp) {
  TempFolder folder;
  WriteAmericanFolder(folder);
  folder.Write("korvep.map", "");
  std::filesystem::remove(folder.path() / "korvep.map");
  const RunResult run = RunOn(folder, {WorldChoice::Kind::kFit}, "", true);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("korvep.map"), std::string::npos) << run.err;
  EXPECT_TRUE(run.trace.empty()) << "no graphics call before the map's extent is known";
  // A map without a point in the world starts on the default window.
  folder.Write("korvep.map", FramedMapFileBytes({MakeFeature(1, 1, {{120, 400, 1}})}));
  const RunResult none = RunOn(folder, {WorldChoice::Kind::kFit}, "", true);
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.trace[1], "setwindow 1 -25 73 61 32");
}

TEST(WorldOption, GridLabelsAtAnyWindow) {
  TempFolder folder;
  WriteAmericanFolder(folder, 1);
  struct Case {
    Window window;
    std::vector<std::string> labels;  // where each label is drawn, and its text, in order
  };
  // In the first window the parallels are labelled at the left limit, then the meridians at the
  // top; -100 has four characters and turns into asterisks, -90 just fits. In the second, 32.5 + 7
  // = 39.5 is labelled 40, and 9.5 is labelled 10.
  const Case cases[] = {
      // Meridians west of 99 degrees need more than three characters: asterisks.
      {{20, 50, -130, -70},
       {"20@-130,20", "30@-130,30", "40@-130,40", "50@-130,50", "***@-130,50", "***@-120,50",
        "***@-110,50", "***@-100,50", "-90@-90,50", "-80@-80,50", "-70@-70,50"}},
      // Fractional limits: the lines lie at the lower limit plus whole degrees and are labelled
      // by their rounded values.
      {{32.5f, 40.2f, 9.5f, 12.7f}, {"40@9.5,39.5", "10@9.5,40.2"}},
      {{-10, 10, 100, 130},
       {"-10@100,-10", "0@100,0", "10@100,10", "100@100,10", "110@110,10", "120@120,10",
        "130@130,10"}},
  };
  for (const Case& c : cases) {
    const RunResult run = RunOn(folder, Limits(c.window), "", true);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> labels;
    // Starts at 1 because each text is paired with the entry before it, which has to be the
    // setpos_w that placed it.
    for (std::size_t i = 1; i < run.trace.size(); ++i) {
      if (run.trace[i].starts_with("putfonttext ")) {
        std::string at = run.trace[i - 1].substr(std::string("setpos_w ").size());
        // The position "-130 20" becomes "-130,20". The 12 below is the length of "putfonttext ",
        // so the text 20 there gives "20@-130,20".
        at[at.find(' ')] = ',';
        labels.push_back(run.trace[i].substr(12) + "@" + at);
      }
    }
    EXPECT_EQ(labels, c.labels) << ::testing::PrintToString(labels);
  }
}

TEST(WorldOption, UsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string report;
  };
  const std::string want = ": want LATMIN,LATMAX,LONMIN,LONMAX in degrees, or fit";
  const std::string order = ": LATMIN must lie below LATMAX and LONMIN below LONMAX";
  const std::string range = ": latitudes lie in -90..90 and longitudes in -180..180";
  // The rows for order stay within the ranges and the rows for range are in order, so neither
  // report depends on which check comes first. Many number parsers accept inf and nan; here they
  // must be reported as a wrong form.
  const Case cases[] = {
      {{"--world"}, "--world needs a value"},
      {{"--world", ""}, "--world " + want},
      {{"--world", "Fit"}, "--world Fit" + want},
      {{"--world", "30,40,10"}, "--world 30,40,10" + want},
      {{"--world", "30,40,10,20,5"}, "--world 30,40,10,20,5" + want},
      {{"--world", "30,40,,20"}, "--world 30,40,,20" + want},
      {{"--world", "30,40,10,x"}, "--world 30,40,10,x" + want},
      {{"--world", "30,40,10,inf"}, "--world 30,40,10,inf" + want},
      {{"--world", "30,nan,10,20"}, "--world 30,nan,10,20" + want},
      {{"--world", "30,30,10,20"}, "--world 30,30,10,20" + order},
      {{"--world", "40,30,10,20"}, "--world 40,30,10,20" + order},
      {{"--world", "30,40,20,10"}, "--world 30,40,20,10" + order},
      {{"--world", "-91,40,10,20"}, "--world -91,40,10,20" + range},
      {{"--world", "30,90.5,10,20"}, "--world 30,90.5,10,20" + range},
      {{"--world", "30,40,-181,20"}, "--world 30,40,-181,20" + range},
      {{"--world", "30,40,10,180.01"}, "--world 30,40,10,180.01" + range},
      {{"--world", "fit", "--world", "fit"}, "--world is given twice"},
  };
  for (const Case& c : cases) {
    const RunEnd end = testing::EndOf([&] { ParseCommandLine(c.arguments); });
    EXPECT_EQ(end.status, kStatusError) << c.report;
    EXPECT_EQ(end.err.substr(0, end.err.find('\n')), "korvep: " + c.report);
  }
  // The ends of both ranges are themselves allowed, so the whole world is a valid window.
  const CommandLine whole = ParseCommandLine({"--world", "-90,90,-180,180"});
  EXPECT_EQ(whole.world.kind, WorldChoice::Kind::kLimits);
  EXPECT_EQ(whole.world.latMin, -90.0f);
  EXPECT_EQ(whole.world.lonMax, 180.0f);
  EXPECT_EQ(ParseCommandLine({"--world", "fit"}).world.kind, WorldChoice::Kind::kFit);
  EXPECT_EQ(ParseCommandLine({}).world.kind, WorldChoice::Kind::kDefault);
}

}  // namespace
}  // namespace korvep
