#pragma once
// Runs the whole program in-process with a scripted keyboard in a test folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run/run_context.h"

namespace korvep::testing {

struct RunResult {
  int status = -1;
  std::string out;                   // standard output
  std::string err;                   // standard error: the report of the ending
  std::string mirror;                // standard error: the headless mirror of the screen texts
  std::vector<std::string> trace;    // the graphics calls, when traced
  std::vector<std::uint8_t> pixels;  // the screen as the run ended, row by row, when kept
};

struct RunSetup {
  std::filesystem::path workDir;
  std::filesystem::path rootDir;  // empty: a root folder without vasko.cfg
  std::string keyboard;
  bool traceGraphics = false;
  std::function<bool(std::string_view call)> failHook;
  std::function<void(const GraphicsSession&)> atEnd;
  bool keepPixels = false;  // the screen's pixels into RunResult::pixels
  int width = 1024;
  int height = 768;
  std::filesystem::path screenshot;
  WorldChoice world;
  DrawingMode drawing = DrawingMode::kChosen;
  bool plainFeatures = false;  // RunContext::plainFeatures
};

RunResult RunInProcess(const RunSetup& setup);

// Runs `setup` each way a long map may be drawn: ahead on layers, behind the reader, ahead in
// bands of the screen, feature by feature, and feature by feature with every feature read record
// by record (its `drawing` and `plainFeatures` are not heeded), and expects the first four runs
// to end as the last: status,
// outputs, reports, screen texts, trace and every pixel. The result of the last run.
RunResult RunBothWays(const RunSetup& setup);

// A korvep.cfg: the ten fields, then the colour table on one line.
std::string SettingsText(int gridOn, int linesOn, int markedOn, int background, int grid,
                         int tenDegree, int area, int line, int marked,
                         const std::vector<int>& highlights);

// The default settings of the tests: no grid, lines and marked features on, 3 highlights.
std::string DefaultSettings();

}  // namespace korvep::testing

namespace korvep::testing {
// Writes the .FON files the display set-up needs (a Courier face) into a folder.
void WriteTestFonts(const std::filesystem::path& folder);
}  // namespace korvep::testing
