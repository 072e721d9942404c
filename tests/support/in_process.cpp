/*
 * Runs the program inside the test process and gathers what it leaves behind. RunInProcess turns a
 * RunSetup into a RunContext, with string streams for keyboard and outputs, and picks up the
 * screen in a callback at the end of the run. RunBothWays repeats one setup in five drawing ways
 * and holds the first four against the last. The remaining functions make the settings text and
 * the font file that such a run reads from its folder.
 */
#include "support/in_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "control/main_program.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "writers/fnt_writer.h"

namespace korvep::testing {

RunResult RunInProcess(const RunSetup& setup) {
  RunResult result;
  std::istringstream keyboard(setup.keyboard);
  std::ostringstream mirror, out, err;
  RunContext context;
  context.workDir = setup.workDir;
  // With no root given, the run gets an empty folder of its own, so that it finds no files there.
  std::filesystem::path emptyRoot = setup.workDir / ".no-root";
  if (setup.rootDir.empty()) std::filesystem::create_directories(emptyRoot);
  context.rootDir = setup.rootDir.empty() ? emptyRoot : setup.rootDir;
  context.input = &keyboard;
  context.mirror = &mirror;
  context.screen.device = DeviceKind::kHeadless;
  context.screen.width = setup.width;
  context.screen.height = setup.height;
  context.screen.screenshot = setup.screenshot;
  context.world = setup.world;
  context.drawing = setup.drawing;
  context.plainFeatures = setup.plainFeatures;
  context.graphicsFailHook = setup.failHook;
  if (setup.traceGraphics) context.graphicsTrace = &result.trace;
  context.atEnd = [&](const GraphicsSession& graphics) {
    // The pixels are copied out here, while the session is at hand, and before the caller's own
    // hook, so whatever that hook draws is not in the result.
    if (setup.keepPixels) {
      const Screen& screen = graphics.screen();
      result.pixels.assign(
          screen.pixels(),
          screen.pixels() + screen.pitch() * static_cast<std::ptrdiff_t>(screen.height()));
    }
    if (setup.atEnd) setup.atEnd(graphics);
  };
  result.status = RunKorvep(context, out, err);
  result.out = out.str();
  result.err = err.str();
  result.mirror = mirror.str();
  return result;
}

RunResult RunBothWays(const RunSetup& setup) {
  // A failHook or atEnd that keeps its state by reference carries it through all five runs; one
  // that counts calls does not start again at 0 for each.
  RunSetup both = setup;
  both.keepPixels = true;
  both.drawing = DrawingMode::kAhead;
  both.plainFeatures = false;
  const RunResult ahead = RunInProcess(both);
  both.drawing = DrawingMode::kBehind;
  const RunResult behind = RunInProcess(both);
  both.drawing = DrawingMode::kBands;
  const RunResult bands = RunInProcess(both);
  both.drawing = DrawingMode::kFeatureByFeature;
  const RunResult oneByOne = RunInProcess(both);
  both.plainFeatures = true;
  RunResult plain = RunInProcess(both);
  for (const auto& [run, way] :
       {std::pair{&ahead, "drawn ahead"}, std::pair{&behind, "drawn behind the reader"},
        std::pair{&bands, "drawn ahead in bands of the screen"},
        std::pair{&oneByOne, "plain features read in one go"}}) {
    EXPECT_EQ(run->status, plain.status) << way << ": " << run->err;
    EXPECT_EQ(run->out, plain.out) << way;
    EXPECT_EQ(run->err, plain.err) << way;
    EXPECT_EQ(run->mirror, plain.mirror) << way;
    // Compared as a bare truth value, so that a difference does not print the whole trace or
    // screen. Without traceGraphics both traces are empty and this holds by itself.
    EXPECT_TRUE(run->trace == plain.trace) << way << ", the trace differs";
    EXPECT_TRUE(run->pixels == plain.pixels) << way << ", the pixels differ";
  }
  // The pixels were kept for the comparison in any case; a caller who did not ask for them gets
  // none.
  if (!setup.keepPixels) plain.pixels.clear();
  return plain;
}

std::string SettingsText(int gridOn, int linesOn, int markedOn, int background, int grid,
                         int tenDegree, int area, int line, int marked,
                         const std::vector<int>& highlights) {
  // The tenth value is taken from the list, so count and table agree: {4, 9} gives a line "2" and
  // then "4 9 ". An empty list gives "0" and a blank line.
  std::ostringstream text;
  for (int value : {gridOn, linesOn, markedOn, background, grid, tenDegree, area, line, marked,
                    static_cast<int>(highlights.size())}) {
    text << value << "\n";
  }
  for (int colour : highlights) text << colour << " ";
  text << "\n";
  return text.str();
}

std::string DefaultSettings() {
  return SettingsText(0, 1, 1, 1, 8, 7, 2, 3, 5, {4, 9, 12});
}

}  // namespace korvep::testing

namespace korvep::testing {
void WriteTestFonts(const std::filesystem::path& folder) {
  std::ofstream out(folder / "courb.fon", std::ios::binary | std::ios::trunc);
  // Five sizes of one family in a single file, from 13 pixels high and 8 wide up to 30 high and 24
  // wide.
  const std::string bytes = FonFile({{"Courier", 13, 8},
                                     {"Courier", 16, 10},
                                     {"Courier", 20, 12},
                                     {"Courier", 25, 16},
                                     {"Courier", 30, 24}});
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace korvep::testing
