// Whole runs: the built program on a binary-variant folder, and in-process runs of the text
// variant (whose sibling file lies in the root folder, which only an in-process run can move).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "support/in_process.h"
#include "support/png_reader.h"
#include "support/tenths_screen.h"
#include "support/test_run.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::PalettePng;
using testing::RunBothWays;
using testing::RunResult;
using testing::RunSetup;
using testing::SettingsText;
using testing::TempFolder;

// Each tenth of a degree on a pixel.
constexpr int kWidth = testing::kTenthsWidth;
// The size text 861x411 passed to the program has to agree with these two constants; the picture's
// width and height are asserted against them before any pixel is read.
constexpr int kHeight = testing::kTenthsHeight;
using testing::TenthsPixel;
using testing::TenthsX;
using testing::TenthsY;

// These three colours differ from each other and from the background's 1, so a single pixel tells
// which kind of drawing reached it last.
constexpr int kAreaColour = 2;
constexpr int kLineColour = 3;
constexpr int kHighlight = 4;

// Two outlines of different areas, a line feature and a point site.
std::vector<WrittenFeature> Features() {
  // Points give latitude first, then longitude. The two outlines share the first number 12 and no
  // vertex, so a search for one must leave the other in the area colour.
  return {
      MakeFeature(12, 34, {{50, 10, 1}, {50, 20, 2}, {45, 20, 3}}),
      MakeFeature(12, 35, {{40, 0, 4}, {40, 5, 5}, {38, 5, 6}}),
      MakeFeature(150, 1, {{60, -10, 7}, {60, 0, 8}}),
      MakeFeature(200, 1, {{55, 30, 9}}),
  };
}

std::string Settings() {
  return SettingsText(0, 1, 1, 1, 8, 7, kAreaColour, kLineColour, 5, {kHighlight, 9});
}

// Builds map, search file and index from one feature list, so that they agree. Calling it again on
// a used folder puts changed or removed files back.
void WriteBinaryFolder(const TempFolder& folder) {
  folder.Write("korvep.cfg", Settings());
  testing::WriteTestFonts(folder.path());
  std::vector<WrittenFeature> features = Features();
  folder.Write("korvep.map", FramedMapFileBytes(features));
  // The index points at header records of the search file, so the search file has to be laid out
  // first to supply their numbers.
  FixedRecordLayout search = FixedSearchFileBytes(features);
  folder.Write("korvep.dat", search.bytes);
  folder.Write("korvep.ndx", IndexFileBytes(IndexOfSearchFile(features, search.headerRecords)));
}

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const TempFolder& folder, const std::string& keyboard,
                      const std::string& options) {
  folder.Write("answers.txt", keyboard);
  std::string command = "cd '" + folder.path().string() + "' && '" KORVEP_BINARY "' " + options +
                        " < answers.txt > out.txt 2> err.txt";
  // The call waits for the shell and returns a wait status, which WEXITSTATUS can decode only when
  // WIFEXITED holds. Otherwise the status becomes -1, a value no exit status has.
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.Read("out.txt"), folder.Read("err.txt")};
}

TEST(EndToEnd, TheProgramDrawsAndHighlightsTheBinaryVariant) {
  TempFolder folder;
  WriteBinaryFolder(folder);
  // The first code matches an outline and the second matches nothing. The input then runs out at
  // the third prompt, which ends the run with status 0.
  ProgramRun run =
      RunProgram(folder, "12 34\n7 7\n", "--headless --size 861x411 --screenshot shot.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "done\nStop - Program terminated.\n");
  EXPECT_EQ(run.err,
            "version 2:2/27/94\npolygon number?\nsearching for\npolygon number?\nsearching "
            "for\ncannot find it\npolygon number?\n");
  PalettePng png;
  ASSERT_EQ(testing::ReadPalettePng(folder.path() / "shot.png", png), "");
  ASSERT_EQ(png.width, kWidth);
  ASSERT_EQ(png.height, kHeight);
  // The picture's colours are all below 16: the palette holds the default's first sixteen.
  ASSERT_EQ(png.palette.size(), 16u);
  for (std::size_t i = 0; i < png.palette.size(); ++i) {
    const Rgb& rgb = DefaultPalette()[i];
    EXPECT_EQ(png.palette[i], (std::array<std::uint8_t, 3>{rgb.r, rgb.g, rgb.b})) << i;
  }
  EXPECT_EQ(png.at(TenthsX(20), TenthsY(50)), kHighlight) << "a vertex of the highlighted outline";
  EXPECT_EQ(png.at(TenthsX(5), TenthsY(40)), kAreaColour) << "a vertex of the other outline";
  // Longitude -5 lies halfway between the feature's two points at -10 and 0, so this pixel has the
  // line colour only if they were joined.
  EXPECT_EQ(png.at(TenthsX(-5), TenthsY(60)), kLineColour) << "a point of the line feature";
  EXPECT_EQ(png.at(TenthsX(30), TenthsY(55)), kLineColour)
      << "the point site, drawn in the line colour";
  // No feature goes south of latitude 38 or west of longitude -10, so nothing is drawn here.
  EXPECT_EQ(png.at(TenthsX(-20), TenthsY(35)), 1) << "the background";

  // The same run in-process, drawn both ways, ends as the program did, pixel for pixel.
  RunSetup setup;
  setup.workDir = folder.path();
  setup.keyboard = "12 34\n7 7\n";
  setup.width = kWidth;
  setup.height = kHeight;
  setup.keepPixels = true;
  const RunResult inProcess = RunBothWays(setup);
  EXPECT_EQ(inProcess.status, run.status);
  EXPECT_EQ(inProcess.out, run.out);
  EXPECT_EQ(inProcess.mirror, run.err);
  ASSERT_EQ(inProcess.pixels.size() % kHeight, 0u);
  // The row length comes from the buffer itself, so rows longer than kWidth would not shift the
  // comparison. The remainder check above makes the division exact.
  const std::size_t pitch = inProcess.pixels.size() / kHeight;
  // Counting gives one failure for the whole picture instead of one for each of its 353,871
  // pixels.
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) differing += inProcess.pixels[y * pitch + x] != png.at(x, y);
  }
  EXPECT_EQ(differing, 0);
}

TEST(EndToEnd, TheScreenshotShowsTheVersionTextOnRowThree) {
  TempFolder folder;
  WriteBinaryFolder(folder);
  ProgramRun run = RunProgram(folder, "", "--screenshot shot.png");
  ASSERT_EQ(run.status, 0) << run.err;
  PalettePng png;
  ASSERT_EQ(testing::ReadPalettePng(folder.path() / "shot.png", png), "");
  ASSERT_EQ(png.width, 1024);
  // Text row 3 spans pixel rows 32..47; "version 2:2/27/94" takes its first 17 cells, in the
  // text colour the graphics mode starts with (15) on colour 0.
  int lit = 0;
  for (int y = 32; y < 48; ++y) {
    for (int x = 0; x < 17 * kCellWidth; ++x) {
      std::uint8_t pixel = png.at(x, y);
      EXPECT_TRUE(pixel == 15 || pixel == 0) << x << "," << y;
      lit += pixel == 15;
    }
  }
  // An empty strip would pass the loop above, so this count is what requires text to be there.
  EXPECT_GT(lit, 100);
  // Five more cells along pixel row 40 must stay 0, which shows that the text ends after its 17
  // characters.
  for (int x = 17 * kCellWidth; x < 22 * kCellWidth; ++x) EXPECT_EQ(png.at(x, 40), 0) << x;
}

TEST(EndToEnd, FailuresGiveTheirStatusAndAScreenshotAllTheSame) {
  TempFolder folder;
  WriteBinaryFolder(folder);
  std::filesystem::remove(folder.path() / "courb.fon");
  ProgramRun run = RunProgram(folder, "", "--screenshot shot.png");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "need courb.fon file\nStop - Program terminated.\n");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "shot.png"));

  // This puts the font back so that the next run gets as far as the index. It must come before the
  // cut index is written, since it rewrites korvep.ndx too.
  WriteBinaryFolder(folder);
  folder.Write("korvep.ndx", "K\x0c");  // a record cut short
  run = RunProgram(folder, "12 34\n", "");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("korvep: korvep.ndx: "), std::string::npos) << run.err;

  // The cut index is still in the folder, so getting the usage text here means the options are
  // judged before the data files.
  run = RunProgram(folder, "", "--size 9000x10");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: korvep"), std::string::npos);
  run = RunProgram(folder, "", "--window");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("window"), std::string::npos) << run.err;
}

TEST(EndToEnd, TheTextVariantIsDrawnAndSearchedThroughTheSiblingFile) {
  TempFolder folder, root;
  folder.Write("korvep.cfg", Settings());
  testing::WriteTestFonts(folder.path());
  std::vector<WrittenFeature> features = Features();
  folder.Write("maps/map.txt", TextMapFileBytes(features, /*numbered=*/true));
  folder.Write("maps/search.txt", TextMapFileBytes(features, /*numbered=*/false));
  std::string sibling;
  for (int line = 1; line <= 19; ++line) {
    sibling += line == 16 ? "maps\\search.txt" : line == 18 ? "maps\\map.txt" : "x";
    sibling += "\n";
  }
  root.Write("vasko.cfg", sibling);

  RunSetup setup;
  setup.workDir = folder.path();
  setup.rootDir = root.path();
  // This searches for the other outline than the binary run did, so the highlight and area colours
  // change places in the checks below.
  setup.keyboard = "12 35\n";
  setup.width = kWidth;
  setup.height = kHeight;
  setup.keepPixels = true;
  RunResult result = RunBothWays(setup);
  const std::vector<std::uint8_t>& pixels = result.pixels;
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
  EXPECT_EQ(TenthsPixel(pixels, 40, 5), kHighlight);
  EXPECT_EQ(TenthsPixel(pixels, 50, 20), kAreaColour);
  EXPECT_EQ(TenthsPixel(pixels, 60, -5), kLineColour);
  // No korvep.map was written here, so the map was reached through the sibling file, and the run
  // must not leave a binary one behind.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "korvep.map"));
}

}  // namespace
}  // namespace korvep

namespace korvep {
namespace {

TEST(EndToEnd, TinyScreensDrawTheWholeMap) {
  // Heights 1 and 10 are less than one 16-pixel text row, and 40 ends inside text row 3, which
  // spans 32..47. Only a normal end is checked.
  for (const char* size : {"1x1", "10x10", "15x40"}) {
    SCOPED_TRACE(size);
    TempFolder folder;
    WriteBinaryFolder(folder);
    ProgramRun run = RunProgram(folder, "12 34\n", std::string("--size ") + size);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

}  // namespace
}  // namespace korvep
