// The window device, run as the built program on a virtual X server: typing, the picture in the
// window against the screenshot, the choice of the device, both keyboard sources, a long pass
// that stays live, the idle prompt and the display going away. Skipped only when Xvfb cannot
// start.

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/graphics/screen.h"
#include "support/in_process.h"
#include "support/png_reader.h"
#include "support/test_run.h"
#include "support/virtual_display.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::ChildProcess;
using testing::PalettePng;
using testing::TempFolder;
using testing::VirtualDisplay;

constexpr int kHighlight = 4;
constexpr int kSecondHighlight = 9;
const std::vector<std::string> kDataFiles = {"korvep.cfg", "korvep.map", "korvep.dat", "korvep.ndx",
                                             "courb.fon"};

// Two areas (12 34 and 12 35), a line and a point site; or, for a long pass, one line of
// `longLines` points that cross the screen from side to side.
void WriteFolder(const TempFolder& folder, int longLines = 0) {
  folder.Write("korvep.cfg",
               testing::SettingsText(0, 1, 1, 1, 8, 7, 2, 3, 5, {kHighlight, kSecondHighlight}));
  testing::WriteTestFonts(folder.path());
  std::vector<WrittenFeature> features = {
      MakeFeature(12, 34, {{50, 10, 1}, {50, 20, 2}, {45, 20, 3}}),
      MakeFeature(12, 35, {{40, 0, 4}, {40, 5, 5}, {38, 5, 6}}),
      MakeFeature(150, 1, {{60, -10, 7}, {60, 0, 8}}),
      MakeFeature(200, 1, {{55, 30, 9}}),
  };
  if (longLines > 0) {
    std::vector<WrittenPoint> zigzag;
    for (int i = 0; i < longLines; ++i) {
      zigzag.push_back(
          {35.0f + static_cast<float>(i % 300) * 0.1f, i % 2 == 0 ? -20.0f : 55.0f, i});
    }
    features.push_back(MakeFeature(300, 1, std::move(zigzag)));
  }
  folder.Write("korvep.map", FramedMapFileBytes(features));
  FixedRecordLayout search = FixedSearchFileBytes(features);
  folder.Write("korvep.dat", search.bytes);
  folder.Write("korvep.ndx", IndexFileBytes(IndexOfSearchFile(features, search.headerRecords)));
}

std::vector<std::string> Contents(const TempFolder& folder) {
  std::vector<std::string> contents;
  for (const std::string& name : kDataFiles) contents.push_back(folder.Read(name));
  return contents;
}

std::vector<std::string> Program(const std::vector<std::string>& options) {
  // Built whole rather than inserted into, which gcc's link-time check misread as an overread.
  std::vector<std::string> command{std::string(KORVEP_BINARY)};
  command.insert(command.end(), options.begin(), options.end());
  return command;
}

// Polls `ready` every 50 ms for up to `seconds`.
bool Within(double seconds, const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

std::uint32_t Colour(int index) {
  const Rgb c = DefaultPalette()[static_cast<std::size_t>(index)];
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// Pixels of `colour` in a box of the screen, shown at `scale` with its top left at `g`.
int CountIn(const VirtualDisplay::Capture& capture, const VirtualDisplay::Geometry& g, int scale,
            int left, int top, int width, int height, std::uint32_t colour) {
  int count = 0;
  for (int y = top * scale; y < (top + height) * scale; ++y) {
    for (int x = left * scale; x < (left + width) * scale; ++x) {
      const int cx = g.x + x, cy = g.y + y;
      if (cx < capture.width && cy < capture.height && capture.at(cx, cy) == colour) ++count;
    }
  }
  return count;
}

// True once the pass has drawn the map's background (colour 1) at 62N 57E, clear of every
// feature, on a screen of `width` by `height` shown at `scale` with its top left at `g`: the view
// is set and the map is being drawn, so that a click now is made on the map.
bool MapUnderWay(const VirtualDisplay& display, const VirtualDisplay::Geometry& g, int width,
                 int height, int scale) {
  const int x = g.x + static_cast<int>(((57.0 + 25) * (width - 1) / 86 + 0.5) * scale);
  const int y = g.y + static_cast<int>(((73.0 - 62) * (height - 1) / 41 + 0.5) * scale);
  const VirtualDisplay::Capture c = display.Grab();
  return x < c.width && y < c.height && c.at(x, y) == Colour(1);
}

// The device a run gets: a window, the headless screen, or none (refused with one line).
enum class Device { kWindow, kHeadless, kRefused };

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<VirtualDisplay>(1024, 768);
    if (!display_->problem().empty())
      GTEST_SKIP() << "no virtual X server: " << display_->problem();
  }
  VirtualDisplay& display() { return *display_; }

  void Type(unsigned long window, const std::string& xdotoolArguments) {
    display().Run("xdotool windowfocus --sync " + std::to_string(window) + " " + xdotoolArguments);
  }

  // How a run given no keyboard ends on the device it got: a window is closed by the test, a
  // headless run mirrors its texts, a refused one says why in one line.
  void ExpectDevice(ChildProcess& run, Device device);

  std::unique_ptr<VirtualDisplay> display_;
};

// A 320x240 screen on the 1024x768 desktop is shown at scale 3.
constexpr int kScale = 3;

TEST_F(Window, TypedCodeIsEchoedEditedHighlightedAndShownAsTheScreenshot) {
  TempFolder folder;
  WriteFolder(folder);
  const std::vector<std::string> before = Contents(folder);
  ChildProcess run(Program({"--window", "--size", "320x240", "--screenshot", "s.png"}),
                   folder.path(), display().name(), "/dev/null");
  const unsigned long window = display().FindWindow(10);
  ASSERT_NE(window, 0u) << run.err();
  const VirtualDisplay::Geometry g = display().GeometryOf(window);
  EXPECT_EQ(g.width, 320 * kScale);
  EXPECT_EQ(g.height, 240 * kScale);

  // The echo of "12 3" stands on row 2 from column 16; Backspace takes the 3 away again.
  auto cell = [&](int column) {
    return CountIn(display().Grab(), g, kScale, (column - 1) * kCellWidth, kCellHeight, kCellWidth,
                   kCellHeight, Colour(kHighlight));
  };
  Type(window, "type '12 3'");
  EXPECT_TRUE(Within(5, [&] { return cell(19) > 0; })) << "no echo of the 3 in column 19";
  EXPECT_GT(cell(16), 0);
  Type(window, "key BackSpace");
  EXPECT_TRUE(Within(5, [&] { return cell(19) == 0; })) << "Backspace left the 3";
  EXPECT_GT(cell(17), 0);

  // 12 34: the outline in the first highlight colour, then the prompt in the second.
  Type(window, "type 34");
  Type(window, "key Return");
  EXPECT_TRUE(Within(5, [&] {
    return CountIn(display().Grab(), g, kScale, 0, kCellHeight, 15 * kCellWidth, kCellHeight,
                   Colour(kSecondHighlight)) > 0;
  })) << "no prompt after the search";
  const VirtualDisplay::Capture shown = display().Grab();

  display().RequestClose(window);
  EXPECT_EQ(run.Wait(10), 0) << run.err();
  EXPECT_EQ(run.out(), "done\nStop - Program terminated.\n");
  EXPECT_EQ(run.err(), "");  // the texts are on the screen, not mirrored
  EXPECT_EQ(Contents(folder), before);

  PalettePng png;
  ASSERT_EQ(testing::ReadPalettePng(folder.path() / "s.png", png), "");
  ASSERT_EQ(png.width, 320);
  int highlighted = 0;
  for (int y = 3 * kCellHeight; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) highlighted += png.at(x, y) == kHighlight;
  }
  EXPECT_GT(highlighted, 20);
  // The window shows the screenshot's every pixel, each as a 3x3 block.
  int differing = 0;
  for (int y = 0; y < 240 * kScale; ++y) {
    for (int x = 0; x < 320 * kScale; ++x) {
      const auto& rgb = png.palette[png.at(x / kScale, y / kScale)];
      const std::uint32_t want = static_cast<std::uint32_t>(rgb[0]) << 16 |
                                 static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
      differing += shown.at(g.x + x, g.y + y) != want;
    }
  }
  EXPECT_EQ(differing, 0);
}

void Window::ExpectDevice(ChildProcess& run, Device device) {
  if (device == Device::kWindow) {
    const unsigned long window = display().FindWindow(10);
    ASSERT_NE(window, 0u);
    display().RequestClose(window);
  }
  const std::optional<int> status = run.Wait(10);
  EXPECT_EQ(display().FindWindow(0), 0u);
  const std::string err = run.err();
  switch (device) {
    case Device::kWindow:
      EXPECT_EQ(status, 0);
      EXPECT_EQ(err, "");
      break;
    case Device::kHeadless:
      EXPECT_EQ(status, 0);
      EXPECT_NE(err.find("polygon number?\n"), std::string::npos) << err;
      break;
    case Device::kRefused:
      EXPECT_EQ(status, 2);
      EXPECT_EQ(run.out(), "");
      EXPECT_EQ(err.rfind("korvep: cannot open a window: ", 0), 0u) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
      break;
  }
}

TEST_F(Window, TheDeviceIsChosenByTheDisplayAndTheOptions) {
  struct Case {
    const char* name;
    bool display;
    std::vector<std::string> options;
    Device device;
  };
  const Case cases[] = {
      {"a display, no option", true, {}, Device::kWindow},
      {"no display, no option", false, {}, Device::kHeadless},
      {"a display, --headless", true, {"--headless"}, Device::kHeadless},
      {"no display, --window", false, {"--window"}, Device::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFolder(folder);
    ChildProcess run(Program(c.options), folder.path(),
                     c.display ? std::optional(display().name()) : std::nullopt, "/dev/null");
    ExpectDevice(run, c.device);
  }
}

// The window device is a module loaded beside the program or from the library folder of an
// installed layout; a copy of the program shows where it is looked for and what a missing or
// broken module does.
TEST_F(Window, TheWindowModuleIsFoundByTheProgramsPlaceOrTheRunSaysWhy) {
  enum Module { kNone, kBeside, kBroken, kInstalled };
  struct Case {
    const char* name;
    Module module;
    std::vector<std::string> options;
    Device device;
    bool brokenSettings = false;
  };
  const Case cases[] = {
      {"beside the program", kBeside, {"--window"}, Device::kWindow},
      {"in the installed library folder", kInstalled, {"--window"}, Device::kWindow},
      {"missing, --window", kNone, {"--window"}, Device::kRefused},
      {"missing, no option", kNone, {}, Device::kHeadless},
      {"broken, --window", kBroken, {"--window"}, Device::kRefused},
      {"broken, no option", kBroken, {}, Device::kHeadless},
      // The window is opened beside the run: its report still stands for the run's, which
      // writes no screenshot, whatever the run came to meanwhile.
      {"broken, --window, settings broken too",
       kBroken,
       {"--window", "--screenshot", "s.png"},
       Device::kRefused,
       true},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder install;
    const fs::path bin = install.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(KORVEP_BINARY, bin / "korvep");
    switch (c.module) {
      case kNone:
        break;
      case kBeside:
        fs::copy_file(KORVEP_WINDOW_MODULE, bin / "korvep-window.so");
        break;
      case kBroken:
        install.Write("bin/korvep-window.so", "not a shared object\n");
        break;
      case kInstalled: {
        const fs::path lib = (bin / KORVEP_WINDOW_MODULE_DIR).lexically_normal();
        fs::create_directories(lib);
        fs::copy_file(KORVEP_WINDOW_MODULE, lib / "korvep-window.so");
        break;
      }
    }
    TempFolder folder;
    WriteFolder(folder);
    if (c.brokenSettings) folder.Write("korvep.cfg", "not a number\n");
    const std::vector<std::string> contents = Contents(folder);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.begin(), (bin / "korvep").string());
    ChildProcess run(arguments, folder.path(), display().name(), "/dev/null");
    ExpectDevice(run, c.device);
    if (c.device == Device::kRefused) {
      EXPECT_NE(run.err().find("korvep-window.so"), std::string::npos) << run.err();
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "s.png"));
    }
    EXPECT_EQ(Contents(folder), contents);
  }
}

TEST_F(Window, StandardInputAndTypingFeedOneReaderInTurnAndCtrlDEnds) {
  TempFolder folder;
  WriteFolder(folder);
  ChildProcess run(Program({"--screenshot", "s.png"}), folder.path(), display().name(), "");
  const unsigned long window = display().FindWindow(10);
  ASSERT_NE(window, 0u);
  const VirtualDisplay::Geometry g = display().GeometryOf(window);
  const int scale = g.width / 1024;
  ASSERT_GE(scale, 1);
  auto below = [&](int colour) {
    return CountIn(display().Grab(), g, scale, 0, 3 * kCellHeight, 1024, 768 - 3 * kCellHeight,
                   Colour(colour));
  };
  run.Write("12 34\n");
  EXPECT_TRUE(Within(5, [&] { return below(kHighlight) > 0; })) << "12 34 from standard input";
  Type(window, "type '12 35'");
  Type(window, "key Return");
  EXPECT_TRUE(Within(5, [&] { return below(kSecondHighlight) > 0; })) << "12 35 typed";
  // The end of piped input leaves the window with the operator.
  run.CloseInput();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(run.Running());
  Type(window, "key ctrl+d");
  EXPECT_EQ(run.Wait(10), 0) << run.err();
  EXPECT_EQ(run.out(), "done\nStop - Program terminated.\n");
  PalettePng png;
  ASSERT_EQ(testing::ReadPalettePng(folder.path() / "s.png", png), "");
  int first = 0, second = 0;
  for (int y = 3 * kCellHeight; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      first += png.at(x, y) == kHighlight;
      second += png.at(x, y) == kSecondHighlight;
    }
  }
  EXPECT_GT(first, 20);
  EXPECT_GT(second, 20);
}

// A pass long enough to act on the window while it runs: the window must follow at once.
// Standard input read beside the window fails as the keyboard's own reading does: a read error or
// a line without an end is a report naming standard input, never the end of the input.
TEST_F(Window, AStandardInputThatCannotBeReadEndsTheRunWithAReport) {
  struct Case {
    const char* name;
    const char* input;
    const char* report;
  };
  const Case cases[] = {
      {"a folder", "/",
       "korvep: standard input: line 1: cannot read: Is a directory "
       "(reading the keyboard)\n"},
      {"a line longer than any answer", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFolder(folder);
    const std::string longLine = (folder.path() / "long-line").string();
    folder.Write("long-line", std::string(100000, '7'));
    ChildProcess run(Program({"--window"}), folder.path(), display().name(),
                     c.input != nullptr ? c.input : longLine);
    EXPECT_EQ(run.Wait(20), 2) << run.err();
    EXPECT_EQ(run.out(), "");
    if (c.report != nullptr) {
      EXPECT_EQ(run.err(), c.report);
    } else {
      EXPECT_EQ(run.err(),
                "korvep: standard input: line 1: the line holds more than 65536 characters "
                "besides runs of blanks (reading the keyboard)\n");
    }
  }
}

TEST_F(Window, TheWindowStaysLiveDuringALongPass) {
  TempFolder folder;
  WriteFolder(folder, 3'000'000);
  ChildProcess run(Program({"--window"}), folder.path(), display().name(), "/dev/null");
  const unsigned long window = display().FindWindow(10);
  ASSERT_NE(window, 0u);
  // 1024x768 in 500x400: scaled down to 500x375, with 12 black rows above; the background
  // at 70N 58E (pixel 987, 56), clear of the lines, lands at 482, 12 + 27.
  display().Run("xdotool windowsize " + std::to_string(window) + " 500 400");
  const bool followed = Within(5, [&] {
    const VirtualDisplay::Capture c = display().Grab();
    const VirtualDisplay::Geometry g = display().GeometryOf(window);
    if (g.width != 500 || c.width == 0) return false;
    const bool barBlack = c.at(g.x + 250, g.y + 5) == 0 && c.at(g.x + 10, g.y + 5) == 0;
    const bool picture = c.at(g.x + 482, g.y + 39) == Colour(1);
    return barBlack && picture && run.Running();
  });
  EXPECT_TRUE(followed) << "the window did not follow while the map was drawn";
  display().RequestClose(window);
  EXPECT_EQ(run.Wait(60), 0) << run.err();
  EXPECT_EQ(run.out(), "done\nStop - Program terminated.\n");
}

// Closed while the map is drawn, the run ends at once; unless it is to write a screenshot, which
// it then draws to the end: the picture a headless run of the same files writes.
TEST_F(Window, ClosingDuringALongPassEndsItUnlessAScreenshotIsDue) {
  TempFolder folder;
  WriteFolder(folder, 3'000'000);
  ChildProcess headless(Program({"--headless", "--screenshot", "whole.png"}), folder.path(),
                        std::nullopt, "/dev/null");
  ASSERT_EQ(headless.Wait(120), 0) << headless.err();
  const struct {
    const char* name;
    bool screenshot;
    bool key;  // Ctrl-Q rather than the window manager's close
  } cases[] = {{"closed", false, false},
               {"Ctrl-Q", false, true},
               {"closed, with --screenshot", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool screenshot = c.screenshot;
    std::vector<std::string> options = {"--window"};
    if (screenshot) options.insert(options.end(), {"--screenshot", "s.png"});
    ChildProcess run(Program(options), folder.path(), display().name(), "/dev/null");
    const unsigned long window = display().FindWindow(10);
    ASSERT_NE(window, 0u);
    const VirtualDisplay::Geometry g = display().GeometryOf(window);
    ASSERT_TRUE(Within(60, [&] { return MapUnderWay(display(), g, 1024, 768, 1); }));
    ASSERT_TRUE(run.Running()) << "the pass was over before the close";
    const auto closed = std::chrono::steady_clock::now();
    if (c.key) {
      Type(window, "key ctrl+q");
    } else {
      display().RequestClose(window);
    }
    EXPECT_EQ(run.Wait(screenshot ? 120 : 10), 0) << run.err();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    EXPECT_EQ(run.out(), "done\nStop - Program terminated.\n");
    EXPECT_EQ(run.err(), "");
    if (!screenshot) {
      EXPECT_LT(seconds, 2.0) << "the pass went on after the close";
      continue;
    }
    EXPECT_EQ(folder.Read("s.png"), folder.Read("whole.png")) << "the picture was not finished";
  }
}

// A long map of many features, which a window draws ahead as a headless run does (shown as it is
// drawn): the picture of the headless run.
TEST_F(Window, AMapDrawnAheadEndsAsTheHeadlessPicture) {
  TempFolder folder;
  WriteFolder(folder);
  std::vector<WrittenFeature> features;
  for (int f = 0; f < 30000; ++f) {
    std::vector<WrittenPoint> walk;
    const float latitude = 34.0f + static_cast<float>(f % 370) * 0.1f;
    const float longitude = -24.0f + static_cast<float>(f % 840) * 0.1f;
    for (int k = 0; k < 45; ++k) {
      walk.push_back({latitude + static_cast<float>(k % 5) * 0.2f,
                      longitude + static_cast<float>(k) * 0.05f, k});
    }
    features.push_back(MakeFeature(1 + f % 140, f % 999, std::move(walk), f % 13 == 0));
  }
  folder.Write("korvep.map", FramedMapFileBytes(features));
  ChildProcess headless(Program({"--headless", "--screenshot", "headless.png"}), folder.path(),
                        std::nullopt, "/dev/null");
  ASSERT_EQ(headless.Wait(120), 0) << headless.err();
  // The window is opened beside the pass on a thread of the budget, or, on one processor, before
  // the pass on the run's own thread (and the map drawn feature by feature).
  cpu_set_t processors;
  CPU_ZERO(&processors);
  ASSERT_EQ(sched_getaffinity(0, sizeof processors, &processors), 0);
  int first = 0;
  while (!CPU_ISSET(first, &processors)) ++first;
  std::string taskset = display().Run("command -v taskset");
  while (!taskset.empty() && taskset.back() == '\n') taskset.pop_back();
  ASSERT_FALSE(taskset.empty()) << "no taskset";
  const std::vector<std::string> onOne = {taskset, "-c", std::to_string(first)};
  for (const bool one : {false, true}) {
    SCOPED_TRACE(one ? "on one processor" : "on all");
    std::vector<std::string> command = Program({"--window", "--screenshot", "window.png"});
    if (one) command.insert(command.begin(), onOne.begin(), onOne.end());
    ChildProcess window(command, folder.path(), display().name(), "/dev/null");
    const unsigned long shown = display().FindWindow(10);
    ASSERT_NE(shown, 0u);
    Type(shown, "key ctrl+d");  // the end of the input, taken at the prompt after the pass
    ASSERT_EQ(window.Wait(120), 0) << window.err();
    EXPECT_EQ(folder.Read("window.png"), folder.Read("headless.png"));
    ASSERT_TRUE(Within(10, [&] { return display().FindWindow(0) == 0; }));
  }
}

TEST_F(Window, AWindowDestroyedByAnotherProgramEndsTheInputAsACloseDoes) {
  // Destroyed, not asked to close: while the map is drawn and at the prompt.
  for (const bool longPass : {true, false}) {
    SCOPED_TRACE(longPass ? "during the pass" : "at the prompt");
    TempFolder folder;
    WriteFolder(folder, longPass ? 3'000'000 : 0);
    ChildProcess run(Program({"--window"}), folder.path(), display().name(), "");
    const unsigned long window = display().FindWindow(10);
    ASSERT_NE(window, 0u);
    if (!longPass) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    display().Run("xdotool windowclose " + std::to_string(window));
    EXPECT_EQ(run.Wait(60), 0) << run.err();
    EXPECT_EQ(run.out(), "done\nStop - Program terminated.\n");
  }
}

TEST_F(Window, AtThePromptTheProcessIsIdle) {
  TempFolder folder;
  WriteFolder(folder);
  ChildProcess run(Program({"--window"}), folder.path(), display().name(), "");
  const unsigned long window = display().FindWindow(10);
  ASSERT_NE(window, 0u);
  // The prompt in the first highlight colour on the second text row, once the map is drawn.
  const VirtualDisplay::Geometry g = display().GeometryOf(window);
  ASSERT_TRUE(Within(60, [&] {
    return CountIn(display().Grab(), g, 1, 0, kCellHeight, 15 * kCellWidth, kCellHeight,
                   Colour(kHighlight)) > 0;
  })) << "no prompt";
  const double start = run.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double used = run.CpuSeconds() - start;
  EXPECT_LT(used / 2.0, 0.02) << used << " s of processor time in 2 s at the prompt";
  display().RequestClose(window);
  EXPECT_EQ(run.Wait(10), 0) << run.err();
}

TEST_F(Window, TheDisplayGoingAwayEndsTheRunWithAReport) {
  TempFolder folder;
  WriteFolder(folder);
  const std::vector<std::string> before = Contents(folder);
  ChildProcess run(Program({"--window", "--screenshot", "s.png"}), folder.path(), display().name(),
                   "/dev/null");
  ASSERT_NE(display().FindWindow(10), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string name = display().name();
  display().Stop();
  EXPECT_EQ(run.Wait(10), 2);
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.err(), "korvep: display " + name +
                           ": the connection to the X server was lost (showing the window)\n");
  EXPECT_EQ(Contents(folder), before);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "s.png"));
}

// Where a world point of the 320x240 screen lies in its window at kScale: "X Y" for xdotool.
std::string WindowPoint(double lon, double lat) {
  const double px = (lon + 25) * 319 / 86, py = (73 - lat) * 239 / 41;
  return std::to_string(static_cast<int>((px + 0.5) * kScale)) + " " +
         std::to_string(static_cast<int>((py + 0.5) * kScale));
}

// True when the title is "korvep - LON E|W LAT N|S" of a point within half a pixel of the
// 320x240 screen from (lon, lat), and then `after`.
bool TitleNames(const std::string& title, double lon, double lat, std::string_view after = "") {
  double x = 0, y = 0;
  char east = 0, north = 0;
  int end = 0;
  if (std::sscanf(title.c_str(), "korvep - %lf %c %lf %c%n", &x, &east, &y, &north, &end) != 4 ||
      std::string_view(title).substr(static_cast<std::size_t>(end)) != after) {
    return false;
  }
  if (east == 'W') x = -x;
  if (north == 'S') y = -y;
  return (east == 'E' || east == 'W') && (north == 'N' || north == 'S') &&
         std::abs(x - lon) <= 0.5 * 86 / 319 + 0.005 && std::abs(y - lat) <= 0.5 * 41 / 239 + 0.005;
}

std::string TitleOf(const VirtualDisplay& display, unsigned long window) {
  std::string title = display.Run("xdotool getwindowname " + std::to_string(window));
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

// The pointer over 12 34 names it in the title; a click types it, and the search highlights
// it; a click on the empty sea types nothing. In the long pass a click is kept for the prompt.
TEST_F(Window, PointingNamesTheAreaAndAClickHighlightsIt) {
  for (const bool longPass : {false, true}) {
    SCOPED_TRACE(longPass ? "clicked during a long pass" : "clicked at the prompt");
    TempFolder folder;
    WriteFolder(folder, longPass ? 3'000'000 : 0);
    ChildProcess run(Program({"--window", "--size", "320x240", "--screenshot", "s.png"}),
                     folder.path(), display().name(), "/dev/null");
    const unsigned long window = display().FindWindow(10);
    ASSERT_NE(window, 0u) << run.err();
    const VirtualDisplay::Geometry g = display().GeometryOf(window);
    auto highlighted = [&](int colour) {
      return CountIn(display().Grab(), g, kScale, 0, 3 * kCellHeight, 320, 240 - 3 * kCellHeight,
                     Colour(colour));
    };
    const std::string id = std::to_string(window);
    if (longPass) {
      ASSERT_TRUE(Within(60, [&] { return MapUnderWay(display(), g, 320, 240, kScale); }));
    }
    display().Run("xdotool mousemove --window " + id + " " + WindowPoint(17, 48.5) + " click 1");
    if (longPass) {
      // The pass goes on: the pointer is answered only at the prompt, the click waits for it
      // (the title says so at the next showing).
      EXPECT_TRUE(Within(10, [&] {
        return TitleOf(display(), window) == "korvep - typed ahead: (click)";
      })) << TitleOf(display(), window);
    }
    // At the prompt, the point and its area, and what the search of the click found.
    EXPECT_TRUE(Within(longPass ? 60 : 5, [&] {
      return TitleNames(TitleOf(display(), window), 17, 48.5, " - area 12 34 - found 12 34");
    })) << TitleOf(display(), window);
    EXPECT_TRUE(Within(longPass ? 60 : 5, [&] { return highlighted(kHighlight) > 20; }))
        << "the click did not highlight 12 34";
    // The next prompt is in the second colour; a click on the sea leaves it unanswered.
    display().Run("xdotool mousemove --window " + id + " " + WindowPoint(-20, 68) + " click 1");
    EXPECT_TRUE(Within(5, [&] {
      return TitleNames(TitleOf(display(), window), -20, 68, " - found 12 34");
    })) << TitleOf(display(), window);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(CountIn(display().Grab(), g, kScale, 15 * kCellWidth, kCellHeight, 10 * kCellWidth,
                      kCellHeight, Colour(kSecondHighlight)),
              0)
        << "the click on the sea typed something";
    display().RequestClose(window);
    EXPECT_EQ(run.Wait(10), 0) << run.err();
    EXPECT_EQ(run.err(), "");
    PalettePng png;
    ASSERT_EQ(testing::ReadPalettePng(folder.path() / "s.png", png), "");
    int inArea = 0;
    for (int y = 3 * kCellHeight; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) inArea += png.at(x, y) == kHighlight;
    }
    EXPECT_GT(inArea, 20);
  }
}

// A click that comes with the focus is a click as any other: the focus given to the root window
// and back, and at once a click on 12 34, all in one run of xdotool.
TEST_F(Window, AClickAsTheWindowGetsTheFocusIsTaken) {
  TempFolder folder;
  WriteFolder(folder);
  ChildProcess run(Program({"--window", "--size", "320x240"}), folder.path(), display().name(),
                   "/dev/null");
  const unsigned long window = display().FindWindow(10);
  ASSERT_NE(window, 0u) << run.err();
  const std::string id = std::to_string(window);
  const std::string root = display().Run("xwininfo -root | awk '/Window id/ {printf $4}'");
  ASSERT_NE(root, "");
  display().Run("xdotool windowfocus --sync " + root + " windowfocus --sync " + id +
                " mousemove --window " + id + " " + WindowPoint(17, 48.5) + " click 1");
  EXPECT_TRUE(Within(10, [&] {
    return TitleNames(TitleOf(display(), window), 17, 48.5, " - area 12 34 - found 12 34");
  })) << TitleOf(display(), window);
  display().RequestClose(window);
  EXPECT_EQ(run.Wait(10), 0) << run.err();
  EXPECT_EQ(run.err(), "");
}

// A search file broken after the area: the title says why the pick says nothing, and the
// typed search of 12 34 draws as ever; the run ends as it would have.
TEST_F(Window, ABrokenSearchFileLeavesTheRunAsItWas) {
  TempFolder folder;
  WriteFolder(folder);
  std::vector<WrittenFeature> features = {
      MakeFeature(12, 34, {{50, 10, 1}, {50, 20, 2}, {45, 20, 3}}),
      MakeFeature(12, 35, {{40, 0, 4}, {40, 5, 5}, {38, 5, 6}}),
      MakeFeature(150, 1, {{60, -10, 7}, {60, 0, 8}}),
  };
  features[2].areaCode = "15x  1";
  folder.Write("korvep.dat", FixedSearchFileBytes(features).bytes);
  ChildProcess run(Program({"--window", "--size", "320x240", "--screenshot", "s.png"}),
                   folder.path(), display().name(), "/dev/null");
  const unsigned long window = display().FindWindow(10);
  ASSERT_NE(window, 0u) << run.err();
  const VirtualDisplay::Geometry g = display().GeometryOf(window);
  display().Run("xdotool mousemove --window " + std::to_string(window) + " " +
                WindowPoint(17, 48.5) + " click 1");
  EXPECT_TRUE(Within(5, [&] {
    return TitleOf(display(), window).find(" - no pick: korvep.dat: record 15: area code") !=
           std::string::npos;
  })) << TitleOf(display(), window);
  Type(window, "type '12 34'");
  Type(window, "key Return");
  EXPECT_TRUE(Within(5, [&] {
    return CountIn(display().Grab(), g, kScale, 0, 3 * kCellHeight, 320, 240 - 3 * kCellHeight,
                   Colour(kHighlight)) > 20;
  })) << "12 34 typed was not highlighted";
  display().RequestClose(window);
  EXPECT_EQ(run.Wait(10), 0) << run.err();
  EXPECT_EQ(run.out(), "done\nStop - Program terminated.\n");
  EXPECT_EQ(run.err(), "");
}

// What the operator meets in the window: sequences of acts and the title after each, on the
// 320x240 screen of two areas named Italy (12 34) and Malta (12 35); then which area holds which
// highlight colour in the screenshot.
constexpr char kNames[] = "# the areas\n12 34 Italy\n12 35 Malta\n";

// Pixels of `colour` in the screenshot within the box of an area (12 34 or 12 35), its outline
// and a pixel around.
int InAreaBox(const PalettePng& png, int second, int colour) {
  const double lon0 = second == 34 ? 10 : 0, lon1 = second == 34 ? 20 : 5;
  const double lat0 = second == 34 ? 45 : 38, lat1 = second == 34 ? 50 : 40;
  const int x0 = static_cast<int>((lon0 + 25) * 319 / 86) - 1;
  const int x1 = static_cast<int>((lon1 + 25) * 319 / 86) + 2;
  const int y0 = static_cast<int>((73 - lat1) * 239 / 41) - 1;
  const int y1 = static_cast<int>((73 - lat0) * 239 / 41) + 2;
  int count = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) count += png.at(x, y) == colour;
  }
  return count;
}

struct Step {
  // xdotool's arguments (WINDOW for the window's id); "click LON LAT", "paste TEXT" and "copy"
  // do that.
  std::string act;
  std::string title;  // what the title then ends with ("" not looked at)
};

struct Sequence {
  const char* name;
  bool longPass;               // acted on while the map is drawn
  std::vector<Step> steps;     // in order
  int first, second;           // the areas (34, 35; 0 none) in the two highlight colours at the end
  std::string copied = "";     // the clipboard's text at the end ends with this
  const char* names = kNames;  // the names file; nullptr: none
  bool pointerOnItaly = false;  // the pointer stands over 12 34 before the window comes
};

class WindowSequence : public Window {
 protected:
  void Play(const Sequence& c) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFolder(folder, c.longPass ? 3'000'000 : 0);
    if (c.names != nullptr) folder.Write("korvep.names", c.names);
    // The pointer starts off the window (which stands at 32, 24): the title names no point.
    if (c.pointerOnItaly) {
      const std::string at = WindowPoint(17, 48.5);
      const std::size_t blank = at.find(' ');
      display().Run("xdotool mousemove " + std::to_string(32 + std::stoi(at.substr(0, blank))) +
                    " " + std::to_string(24 + std::stoi(at.substr(blank + 1))));
    } else {
      display().Run("xdotool mousemove 1 1");
    }
    ChildProcess run(Program({"--window", "--size", "320x240", "--screenshot", "s.png"}),
                     folder.path(), display().name(), "/dev/null");
    const unsigned long window = display().FindWindow(10);
    ASSERT_NE(window, 0u) << run.err();
    const std::string id = std::to_string(window);
    // A click lands where the window stands once it is centred.
    ASSERT_TRUE(Within(5, [&] {
      const VirtualDisplay::Geometry g = display().GeometryOf(window);
      return g.x == 32 && g.y == 24 && g.width == 320 * kScale;
    }));
    if (c.longPass) {
      ASSERT_TRUE(Within(60, [&] {
        return MapUnderWay(display(), display().GeometryOf(window), 320, 240, kScale);
      }));
    }
    for (Step step : c.steps) {
      SCOPED_TRACE(step.act);
      if (const std::size_t at = step.act.find("WINDOW"); at != std::string::npos) {
        step.act.replace(at, 6, id);
      }
      double lon = 0, lat = 0;
      if (std::sscanf(step.act.c_str(), "click %lf %lf", &lon, &lat) == 2) {
        display().Run("xdotool mousemove --window " + id + " " + WindowPoint(lon, lat) +
                      " click 1");
      } else if (step.act.starts_with("paste ")) {
        const std::filesystem::path pasted = folder.Write("pasted", step.act.substr(6));
        display().Run("xclip -selection clipboard " + pasted.string() + " >/dev/null 2>&1");
        // xclip takes the selection from a process of its own: on a busy machine it may not
        // own it yet when the keys come.
        ASSERT_TRUE(Within(10, [&] {
          return display().Run("xclip -o -selection clipboard 2>/dev/null") == step.act.substr(6);
        }));
        Type(window, "key ctrl+v");
      } else if (step.act == "copy") {
        Type(window, "key ctrl+c");
      } else if (!step.act.empty()) {
        Type(window, step.act);
      }
      if (!step.title.empty()) {
        EXPECT_TRUE(Within(c.longPass ? 60 : 5, [&] {
          return TitleOf(display(), window).ends_with(step.title);
        })) << TitleOf(display(), window);
      }
    }
    if (!c.copied.empty()) {
      EXPECT_TRUE(Within(5, [&] {
        std::string copied = display().Run("xclip -o -selection clipboard");
        return copied.ends_with(c.copied);
      })) << display().Run("xclip -o -selection clipboard");
    }
    EXPECT_TRUE(run.Running()) << run.err();
    display().RequestClose(window);
    EXPECT_EQ(run.Wait(c.longPass ? 60 : 10), 0) << run.err();
    EXPECT_EQ(run.out(), "done\nStop - Program terminated.\n");
    EXPECT_EQ(run.err(), "");
    PalettePng png;
    ASSERT_EQ(testing::ReadPalettePng(folder.path() / "s.png", png), "");
    for (const int area : {34, 35}) {
      SCOPED_TRACE("area 12 " + std::to_string(area));
      EXPECT_EQ(InAreaBox(png, area, kHighlight) > 0, c.first == area);
      EXPECT_EQ(InAreaBox(png, area, kSecondHighlight) > 0, c.second == area);
    }
  }
};

TEST_F(WindowSequence, ClicksAndTypingAreTakenInTheirOrderAndLinesAreJudged) {
  const Sequence sequences[] = {
      {"a click and then typing during the pass, in that order",
       true,
       {{"click 17 48.5", ""},
        {"type '12 35'", "typed ahead: (click) | 12 35"},
        {"key Return", "found 12 35 Malta"}},
       34,
       35},
      {"typing ahead shows in the title",
       true,
       {{"type '12 3'", "korvep - typed ahead: 12 3"},
        {"type 4", "korvep - typed ahead: 12 34"},
        {"key Return", "korvep - found 12 34 Italy"}},
       34,
       0},
      {"a click clears a half-typed line",
       false,
       {{"type '12 3'", ""},
        {"click 17 48.5", " - area 12 34 Italy - found 12 34 Italy"},
        {"type '12 35'", ""},
        {"key Return", "found 12 35 Malta"}},
       34,
       35},
      {"a typo stays to be edited",
       false,
       {{"", "korvep - F1 for the keys"},
        {"type '12 3o'", ""},
        {"key Return", "korvep - not an area code: 3o"},
        {"key BackSpace", ""},
        {"type 4", ""},
        {"key Return", "korvep - found 12 34 Italy"}},
       34,
       0},
      {"a name, a beginning of one, any case",
       false,
       {{"type italy", ""},
        {"key Return", "korvep - found 12 34 Italy"},
        {"type MAL", ""},
        {"key Return", "korvep - found 12 35 Malta"}},
       34,
       35},
      {"a beginning that fits no name",
       false,
       {{"type itx", ""}, {"key Return", "korvep - not an area code: itx"}},
       0,
       0},
      {"Escape clears the line",
       false,
       {{"type '12 35'", ""},
        {"key Escape", ""},
        {"type '12 34'", ""},
        {"key Return", "korvep - found 12 34 Italy"}},
       34,
       0},
      {"Ctrl-D in a line says when it ends the input",
       false,
       {{"type 12", ""},
        {"key ctrl+d", "korvep - Ctrl-D ends the input only at the start of a line"},
        {"type ' 34'", ""},
        {"key Return", "korvep - found 12 34 Italy"}},
       34,
       0},
      {"a code not in the map",
       false,
       {{"type '12 36'", ""}, {"key Return", "korvep - 12 36: not in the map"}},
       0,
       0},
      {"paste is typed, its line end an Enter",
       false,
       {{"paste 12 35\n", "korvep - found 12 35 Malta"}},
       35,
       0},
      {"Ctrl-C copies the point and its area",
       false,
       {{"mousemove --window WINDOW " + WindowPoint(17, 48.5), " - area 12 34 Italy"},
        {"copy", ""}},
       0,
       0,
       " - area 12 34 Italy"},
      {"without a names file, codes as ever",
       false,
       {{"type '12 34'", ""}, {"key Return", "korvep - found 12 34"}},
       34,
       0,
       "",
       nullptr},
      {"the prompt names the point under a pointer that has not moved",
       false,
       {{"", " - area 12 34 Italy"}},
       0,
       0,
       "",
       kNames,
       true},
      {"a broken names file is said once and not used",
       false,
       {{"", "korvep - names not used: korvep.names: line 2: the code 12 34 is named twice"},
        {"type italy", ""},
        {"key Return", "korvep - not an area code: italy"},
        {"key Escape", ""},
        {"type '12 34'", ""},
        {"key Return", "korvep - found 12 34"}},
       34,
       0,
       "",
       "12 34 Italy\n12 34 Italia\n"},
  };
  for (const Sequence& c : sequences) Play(c);
}

// Reports about a value name the input it came from and its line there: a line typed in the
// window, or one of standard input, which is read as ever (its value that is no number ends the
// run) and counted apart from the typing.
TEST_F(Window, AReportNamesTheInputOfTheValueAndItsLineThere) {
  struct Case {
    const char* name;
    const char* typed;  // typed first, then Enter
    const char* piped;  // then written to standard input
    const char* report;
  };
  const Case cases[] = {
      {"typed", "3000000 1", "",
       "korvep: the window: line 2: integer overflow: 3000000 * 1000 leaves the 32-bit range "
       "(looking up area 3000000 1)\n"},
      {"piped", "12 35", "12 35\nx 1\n",
       "korvep: standard input: line 2: \"x\" is not a 32-bit integer (reading the polygon "
       "number)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFolder(folder);
    ChildProcess run(Program({"--window", "--size", "320x240"}), folder.path(), display().name(),
                     "");
    const unsigned long window = display().FindWindow(10);
    ASSERT_NE(window, 0u) << run.err();
    Type(window, "type '12 34'");
    Type(window, "key Return");
    ASSERT_TRUE(Within(5, [&] { return TitleOf(display(), window).ends_with("found 12 34"); }));
    Type(window, std::string("type '") + c.typed + "'");
    Type(window, "key Return");
    if (*c.piped != 0) {
      ASSERT_TRUE(Within(5, [&] { return TitleOf(display(), window).ends_with("found 12 35"); }));
      run.Write(c.piped);
    }
    EXPECT_EQ(run.Wait(10), 2);
    EXPECT_EQ(run.out(), "");
    EXPECT_EQ(run.err(), c.report);
  }
}

// F1 and F2 lay a card over the picture in the window, never on the screen: the screenshot and
// the saved pictures are without it. F12 and Ctrl-S save the screen under the first free name,
// past a file there and the run's screenshot.
TEST_F(Window, CardsAreShownInTheWindowOnlyAndF12SavesTheScreen) {
  TempFolder folder;
  WriteFolder(folder);
  folder.Write("korvep.names", kNames);
  folder.Write("korvep-1.png", "not to be written over");
  display().Run("xdotool mousemove 1 1");
  ChildProcess run(Program({"--window", "--size", "320x240", "--screenshot", "korvep-2.png"}),
                   folder.path(), display().name(), "/dev/null");
  const unsigned long window = display().FindWindow(10);
  ASSERT_NE(window, 0u) << run.err();
  const VirtualDisplay::Geometry g = display().GeometryOf(window);
  constexpr std::uint32_t kCard = 0x202830;
  auto card = [&] { return CountIn(display().Grab(), g, kScale, 0, 0, 320, 240, kCard); };
  Type(window, "type italy");
  Type(window, "key Return");
  ASSERT_TRUE(Within(5, [&] { return TitleOf(display(), window) == "korvep - found 12 34 Italy"; }))
      << TitleOf(display(), window);
  struct Case {
    const char* name;
    const char* show;
    const char* hide;
  };
  const Case cases[] = {{"help, F1 hides", "F1", "F1"},
                        {"help, Escape hides", "F1", "Escape"},
                        {"legend, F2 hides", "F2", "F2"},
                        {"legend, Escape hides", "F2", "Escape"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(window, std::string("key ") + c.show);
    EXPECT_TRUE(Within(5, [&] { return card() > 20000; })) << card();
    Type(window, std::string("key ") + c.hide);
    EXPECT_TRUE(Within(5, [&] { return card() == 0; })) << card();
  }
  // The legend shows the colour of the search: the swatch stands in the highlight colour.
  Type(window, "key F2");
  EXPECT_TRUE(Within(5, [&] {
    const VirtualDisplay::Capture shown = display().Grab();
    int swatch = 0;
    for (int y = g.y; y < g.y + g.height; ++y) {
      for (int x = g.x; x < g.x + g.width; ++x) {
        if (shown.at(x, y) != Colour(kHighlight)) continue;
        // Within the card: card pixels around it on the left.
        swatch += x >= 4 && shown.at(x - 4, y) == kCard;
      }
    }
    return swatch > 0;
  }));
  // Saved with the legend up: the picture is the screen's.
  Type(window, "key F12");
  EXPECT_TRUE(Within(5, [&] {
    return TitleOf(display(), window) == "korvep - saved korvep-3.png";
  })) << TitleOf(display(), window);
  Type(window, "key ctrl+s");
  EXPECT_TRUE(Within(5, [&] {
    return TitleOf(display(), window) == "korvep - saved korvep-4.png";
  })) << TitleOf(display(), window);
  display().RequestClose(window);
  EXPECT_EQ(run.Wait(10), 0) << run.err();
  EXPECT_EQ(folder.Read("korvep-1.png"), "not to be written over");
  for (const char* name : {"korvep-2.png", "korvep-3.png", "korvep-4.png"}) {
    SCOPED_TRACE(name);
    PalettePng png;
    ASSERT_EQ(testing::ReadPalettePng(folder.path() / name, png), "");
    int highlighted = 0;
    for (int y = 3 * kCellHeight; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        highlighted += png.at(x, y) == kHighlight;
        const auto& rgb = png.palette[png.at(x, y)];
        ASSERT_NE(static_cast<std::uint32_t>(rgb[0]) << 16 |
                      static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2],
                  kCard);
      }
    }
    EXPECT_GT(highlighted, 20);
  }
  EXPECT_EQ(folder.Read("korvep-3.png"), folder.Read("korvep-4.png"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "korvep-5.png"));
}

// Where the window stands on the root window, as xwininfo sees it (xdotool counts a window
// manager's frame twice).
VirtualDisplay::Geometry OnTheRoot(const VirtualDisplay& display, unsigned long window) {
  VirtualDisplay::Geometry g;
  std::istringstream info(display.Run("xwininfo -id " + std::to_string(window)));
  for (std::string line; std::getline(info, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const int value = std::atoi(line.c_str() + colon + 1);
    if (key.ends_with("Absolute upper-left X")) g.x = value;
    if (key.ends_with("Absolute upper-left Y")) g.y = value;
    if (key.ends_with("Width")) g.width = value;
    if (key.ends_with("Height")) g.height = value;
  }
  return g;
}

// With a window manager the window and its frame fit the desktop: at 800x600 the default
// 1024x768 screen is scaled down into what the frame leaves. Maximised, a small screen takes the
// largest whole scale that fits.
TEST(WindowManager, TheFramedWindowFitsTheDesktopAndAMaximisedOneScalesUp) {
  VirtualDisplay display(800, 600);
  if (!display.problem().empty()) GTEST_SKIP() << "no virtual X server: " << display.problem();
  if (display.Run("command -v openbox wmctrl").empty()) GTEST_SKIP() << "no openbox or wmctrl";
  ChildProcess manager({"/usr/bin/openbox"}, std::filesystem::temp_directory_path(), display.name(),
                       "/dev/null");
  ASSERT_TRUE(Within(5, [&] { return !display.Run("wmctrl -m 2>/dev/null").empty(); }));
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  const Case cases[] = {{"1024x768 on 800x600", {"--window"}},
                        {"800x600 on 800x600", {"--window", "--size", "800x600"}},
                        {"200x150, maximised", {"--window", "--size", "200x150"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFolder(folder);
    ChildProcess run(Program(c.options), folder.path(), display.name(), "/dev/null");
    const unsigned long window = display.FindWindow(10);
    ASSERT_NE(window, 0u) << run.err();
    const std::string id = std::to_string(window);
    const int width = c.options.size() > 1 ? std::stoi(c.options[2]) : 1024;
    // The frame (its top at the root's top) and the window below it within the desktop.
    VirtualDisplay::Geometry g;
    EXPECT_TRUE(Within(5,
                       [&] {
                         g = OnTheRoot(display, window);
                         return g.y > 0 && g.x >= 0 && g.x + g.width <= 800 && g.y + g.height < 600;
                       }))
        << g.x << "," << g.y << " " << g.width << "x" << g.height;
    if (width == 200) {
      // 200x150 fits three times below the frame; made small it is shown once, then maximised
      // it is shown three times again, the background right and left of the middle.
      EXPECT_EQ(g.width, 600);
      display.Run("xdotool windowsize " + id + " 250 200");
      display.Run("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz");
      EXPECT_TRUE(Within(5, [&] {
        const VirtualDisplay::Capture shown = display.Grab(window);
        const int middle = shown.width / 2, row = shown.height / 2;
        return shown.width > 700 && shown.at(middle - 280, row) == Colour(1) &&
               shown.at(middle + 280, row) == Colour(1) && shown.at(5, row) == 0;
      }));
    }
    display.RequestClose(window);
    EXPECT_EQ(run.Wait(10), 0) << run.err();
  }
}

// The place a title names ("korvep - LON E|W LAT N|S ..."), or false when it names none.
bool TitlePlace(const std::string& title, double& lon, double& lat) {
  char east = 0, north = 0;
  if (std::sscanf(title.c_str(), "korvep - %lf %c %lf %c", &lon, &east, &lat, &north) != 4) {
    return false;
  }
  if (east == 'W') lon = -lon;
  if (north == 'S') lat = -lat;
  return true;
}

// The screen's part of a capture, the window's picture at kScale.
std::vector<std::uint32_t> Picture(const VirtualDisplay::Capture& capture,
                                   const VirtualDisplay::Geometry& g) {
  std::vector<std::uint32_t> picture;
  for (int y = 0; y < 240 * kScale; ++y) {
    for (int x = 0; x < 320 * kScale; ++x) picture.push_back(capture.at(g.x + x, g.y + y));
  }
  return picture;
}

// The view of the map in the window: zoom, drag, keys and Home, each drawing the screen again.
class WindowView : public Window {
 protected:
  // Starts the program on a 320x240 screen of the folder and waits for its prompt.
  void Start(const TempFolder& folder) {
    run_ = std::make_unique<ChildProcess>(
        Program({"--window", "--size", "320x240", "--screenshot", "s.png"}), folder.path(),
        display().name(), "/dev/null");
    window_ = display().FindWindow(10);
    ASSERT_NE(window_, 0u) << run_->err();
    g_ = display().GeometryOf(window_);
  }
  std::string Title() { return TitleOf(display(), window_); }
  void Xdo(const std::string& arguments) { display().Run("xdotool " + arguments); }
  std::string Id() { return std::to_string(window_); }
  // Pixels of a highlight colour below the text rows.
  int Highlighted(int colour) {
    return CountIn(display().Grab(), g_, kScale, 0, 3 * kCellHeight, 320, 240 - 3 * kCellHeight,
                   Colour(colour));
  }
  // The pointer's title once it names a place ending in `suffix` (and, unless empty, the view).
  bool TitleAfter(const std::string& what, bool view, double& lon, double& lat) {
    return Within(10, [&] {
      const std::string title = Title();
      return title.find(what) != std::string::npos &&
             (title.find(" - view ") != std::string::npos) == view && TitlePlace(title, lon, lat);
    });
  }
  void End() {
    display().RequestClose(window_);
    EXPECT_EQ(run_->Wait(60), 0) << run_->err();
    EXPECT_EQ(run_->err(), "");
  }

  std::unique_ptr<ChildProcess> run_;
  unsigned long window_ = 0;
  VirtualDisplay::Geometry g_;
};

TEST_F(WindowView, TheWheelZoomsAboutThePointerKeepingTheSearchAndHomeGoesBack) {
  TempFolder folder;
  WriteFolder(folder);
  Start(folder);
  Type(window_, "type '12 34'");
  Type(window_, "key Return");
  ASSERT_TRUE(Within(5, [&] { return Highlighted(kHighlight) > 20; })) << "12 34 not found";
  Xdo("mousemove --window " + Id() + " " + WindowPoint(17, 48.5));
  double lon = 0, lat = 0;
  ASSERT_TRUE(TitleAfter(" - area 12 34", false, lon, lat)) << Title();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<std::uint32_t> first = Picture(display().Grab(), g_);
  const int outline = Highlighted(kHighlight);

  // Two notches closer: the area's outline is longer, and the same place is under the pointer.
  Xdo("click --window " + Id() + " 4 click --window " + Id() + " 4");
  double zoomedLon = 0, zoomedLat = 0;
  ASSERT_TRUE(TitleAfter(" - area 12 34 - view ", true, zoomedLon, zoomedLat)) << Title();
  EXPECT_NEAR(zoomedLon, lon, 86.0 / 319 / 1.5625);
  EXPECT_NEAR(zoomedLat, lat, 41.0 / 239 / 1.5625);
  EXPECT_TRUE(Within(5, [&] { return Highlighted(kHighlight) > outline * 13 / 10; }))
      << "the search made before the zoom is not drawn again larger: " << outline << " then "
      << Highlighted(kHighlight);
  // PageDown and PageUp about the centre, then Home: the first picture again.
  Type(window_, "key Next");
  EXPECT_TRUE(Within(5, [&] { return Title().find(" - view ") != std::string::npos; }));
  Type(window_, "key Prior");
  Type(window_, "key Home");
  EXPECT_TRUE(Within(5, [&] {
    return Title().find(" - view ") == std::string::npos && Picture(display().Grab(), g_) == first;
  })) << Title();
  End();
}

TEST_F(WindowView, ADragMovesTheViewByTheDraggedPixelsAndTypesNothing) {
  TempFolder folder;
  WriteFolder(folder);
  Start(folder);
  Xdo("mousemove --window " + Id() + " " + WindowPoint(17, 48.5));
  double lon = 0, lat = 0;
  ASSERT_TRUE(TitleAfter(" - area 12 34", false, lon, lat)) << Title();
  // 60 by 30 window units, 20 by 10 screen pixels, in steps: the place stays under the pointer.
  const int x = static_cast<int>((17 + 25) * 319 / 86.0 + 0.5) * kScale;
  const int y = static_cast<int>((73 - 48.5) * 239 / 41.0 + 0.5) * kScale;
  std::string drag = "mousedown --window " + Id() + " 1";
  for (int step = 1; step <= 6; ++step) {
    drag += " mousemove --window " + Id() + " " + std::to_string(x + 10 * step) + " " +
            std::to_string(y + 5 * step) + " sleep 0.05";
  }
  Xdo(drag + " mouseup --window " + Id() + " 1");
  double draggedLon = 0, draggedLat = 0;
  ASSERT_TRUE(TitleAfter(" - view ", true, draggedLon, draggedLat)) << Title();
  EXPECT_NEAR(draggedLon, lon, 86.0 / 319) << Title();
  EXPECT_NEAR(draggedLat, lat, 41.0 / 239) << Title();
  // 20 pixels of 86/319 degrees and 10 of 41/239: the view lies 5.4 degrees further west and
  // 1.7 further north.
  EXPECT_NE(Title().find(" - view 33.7..74.7 N 30.4 W..55.6 E"), std::string::npos) << Title();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Highlighted(kHighlight), 0) << "the drag typed a code";
  End();
}

TEST_F(WindowView, AZoomDuringALongPassAndTheTypedLineThroughARedraw) {
  TempFolder folder;
  WriteFolder(folder, 3'000'000);
  Start(folder);
  ASSERT_TRUE(Within(60, [&] { return MapUnderWay(display(), g_, 320, 240, kScale); }));
  // While the map is drawn the wheel gives the pass up for the new view.
  Xdo("mousemove --window " + Id() + " " + WindowPoint(17, 48.5) + " click --window " + Id() +
      " 4");
  double lon = 0, lat = 0;
  ASSERT_TRUE(Within(60, [&] { return TitlePlace(Title(), lon, lat); })) << Title();
  EXPECT_NE(Title().find(" - view "), std::string::npos) << Title();
  EXPECT_NEAR(lon, 17, 86.0 / 319);
  EXPECT_NEAR(lat, 48.5, 41.0 / 239);
  // What is typed before a redraw stands after it, and goes on.
  auto cell = [&](int column) {
    return CountIn(display().Grab(), g_, kScale, (column - 1) * kCellWidth, kCellHeight, kCellWidth,
                   kCellHeight, Colour(kHighlight));
  };
  Type(window_, "type '12 3'");
  ASSERT_TRUE(Within(5, [&] { return cell(19) > 0; })) << "no echo of the 3 in column 19";
  Type(window_, "key Home");
  EXPECT_TRUE(Within(60, [&] { return Title().find(" - view ") == std::string::npos; })) << Title();
  EXPECT_TRUE(Within(5, [&] { return cell(16) > 0 && cell(19) > 0; })) << "the echo is gone";
  Type(window_, "type 4");
  Type(window_, "key Return");
  EXPECT_TRUE(Within(60, [&] { return Highlighted(kHighlight) > 20; })) << "12 34 not found";
  End();
}

}  // namespace
}  // namespace korvep
