#include "draw/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "draw/display.h"
#include "draw/shared_records.h"
#include "platform/graphics/font_registry.h"
#include "platform/graphics/screen.h"
#include "support/draw_session.h"
#include "support/in_process.h"

namespace korvep {
namespace {

using testing::DrawSession;

constexpr int kGridColour = 8;
constexpr int kTenDegreeColour = 7;

// One family of grid lines as the trace shows them: where each line lies and the labels.
struct Family {
  int count = 0;
  double first = 0, last = 0;
  std::string labels;  // "label@degree ..."
};

struct Window {
  float latMin, latMax, lonMin, lonMax;
};

std::vector<double> Numbers(const std::string& call) {
  std::istringstream in(call.substr(call.find(' ') + 1));
  std::vector<double> numbers;
  for (double value; in >> value;) numbers.push_back(value);
  return numbers;
}

// The trace prints six significant digits.
bool Same(double a, double b) {
  return std::abs(a - b) <= 1e-5 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Walks the trace of DrawGrid. Every line must be: setcolor, for a ten-degree line setpos_w
// to the label's place and putfonttext, then setpos_w to the line's start and lineto_w to its
// end; parallels run west to east along the window, meridians south to north, parallels first.
void ReadGrid(const std::vector<std::string>& calls, const Window& w, Family& parallels,
              Family& meridians) {
  std::size_t i = 0;
  auto next = [&](const std::string& name) -> std::string {
    if (i >= calls.size() || calls[i].rfind(name + " ", 0) != 0) {
      ADD_FAILURE() << "expected " << name << " at call " << i << ": "
                    << (i < calls.size() ? calls[i] : "(end)");
      i = calls.size();
      return name + " 0 0 0";
    }
    return calls[i++];
  };
  bool meridianSeen = false;
  while (i < calls.size()) {
    const int colour = std::atoi(next("setcolor").c_str() + 9);
    std::string label;
    std::vector<double> labelAt;
    if (i < calls.size() && calls[i].rfind("setpos_w ", 0) == 0 && i + 1 < calls.size() &&
        calls[i + 1].rfind("putfonttext ", 0) == 0) {
      labelAt = Numbers(calls[i++]);
      label = calls[i++].substr(12);
    }
    const std::vector<double> start = Numbers(next("setpos_w"));
    const std::vector<double> end = Numbers(next("lineto_w"));
    if (start.size() != 2 || end.size() != 2) return;
    EXPECT_EQ(colour, label.empty() ? kGridColour : kTenDegreeColour) << "line " << i;
    const bool parallel = !meridianSeen && Same(start[0], w.lonMin) && Same(end[0], w.lonMax) &&
                          Same(start[1], end[1]);
    meridianSeen = !parallel;
    Family& family = parallel ? parallels : meridians;
    const double degree = parallel ? start[1] : start[0];
    if (!parallel) {
      EXPECT_TRUE(Same(start[1], w.latMin) && Same(end[0], degree) && Same(end[1], w.latMax))
          << "meridian at " << degree;
    }
    if (!label.empty()) {
      const double x = parallel ? w.lonMin : degree, y = parallel ? degree : w.latMax;
      EXPECT_TRUE(labelAt.size() == 2 && Same(labelAt[0], x) && Same(labelAt[1], y))
          << "label " << label << " at " << degree;
      std::ostringstream text;
      text << (family.labels.empty() ? "" : " ") << label << "@" << degree;
      family.labels += text.str();
    }
    if (family.count++ == 0) family.first = degree;
    family.last = degree;
  }
}

TEST(Grid, LinesAndLabelsFollowTheWindow) {
  struct Case {
    const char* name;
    Window window;
    Family parallels, meridians;
  } cases[] = {
      {"the default window",
       {32, 73, -25, 61},
       {42, 32, 73, "40@40 50@50 60@60 70@70"},
       {87, -25, 61, "-20@-20 -10@-10 0@0 10@10 20@20 30@30 40@40 50@50 60@60"}},
      {"fractional limits: 39.5 is labelled 40",
       {32.5f, 40.2f, 9.5f, 12.7f},
       {8, 32.5, 39.5, "40@39.5"},
       {4, 9.5, 12.5, "10@9.5"}},
      {"-0.4 rounds to 0, -0.5 to -1",
       {-0.4f, 3, -0.5f, 2},
       {4, -0.4, 2.6, "0@-0.4"},
       {3, -0.5, 1.5, ""}},
      {"-100 and below are asterisks, 100 and above three digits",
       {100, 101, -110, -99},
       {2, 100, 101, "100@100"},
       {12, -110, -99, "***@-110 ***@-100"}},
      {"-99.5 rounds to -100; -90 fills the field",
       {-99.5f, -98, -90, -90},
       {2, -99.5, -98.5, "***@-99.5"},
       {1, -90, -90, "-90@-90"}},
      {"reversed limits draw nothing", {73, 32, 61, -25}, {}, {}},
      {"limits reversed by half a degree draw nothing", {40.5f, 40, 10, 9.5f}, {}, {}},
      {"equal limits give one line", {50, 50, 7, 9}, {1, 50, 50, "50@50"}, {3, 7, 9, ""}},
      // A step of 1.0 is lost at 2^24: the count, fixed before the pass, still ends it.
      {"the count ends the pass",
       {16777216, 16777218, 0, 1},
       {3, 16777216, 16777216, ""},
       {2, 0, 1, "0@0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawSession session;
    MapSettings.GridColour = kGridColour;
    MapSettings.TenDegreeColour = kTenDegreeColour;
    const Window& w = c.window;
    DrawGrid(w.latMin, w.latMax, w.lonMin, w.lonMax);
    Family parallels, meridians;
    ReadGrid(session.Calls({"setcolor", "setpos_w", "lineto_w", "putfonttext"}), w, parallels,
             meridians);
    for (auto [found, expected] :
         {std::pair{&parallels, &c.parallels}, {&meridians, &c.meridians}}) {
      SCOPED_TRACE(found == &parallels ? "parallels" : "meridians");
      EXPECT_EQ(found->count, expected->count);
      EXPECT_TRUE(Same(found->first, expected->first)) << found->first;
      EXPECT_TRUE(Same(found->last, expected->last)) << found->last;
      EXPECT_EQ(found->labels, expected->labels);
    }
  }
}

// The ink a text has in the face the display selects, drawn where nothing of it is cut off.
int WholeInk(const std::filesystem::path& fonts, const std::string& text) {
  FontRegistry registry;
  registry.Load(fonts, "*.FON");
  EXPECT_TRUE(registry.Select("t'courier'h30w24b"));
  Screen screen(400, 200);
  registry.Draw(screen, 100, 50, text, 1);
  int ink = 0;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) ink += screen.at(x, y) == 1;
  }
  return ink;
}

// Every label of the default window lies wholly on the screen, the meridians' at the top edge,
// the parallels' at the left, the last meridian's at the right: each draws all of its ink.
TEST(Grid, LabelsLieWhollyOnTheScreen) {
  for (auto [width, height] : {std::pair{1024, 768}, {640, 480}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    DrawSession session(width, height);
    testing::WriteTestFonts(session.folder());
    MapSettings.BackgroundColour = 1;
    MapSettings.GridColour = kGridColour;
    MapSettings.TenDegreeColour = kTenDegreeColour;
    SetUpDisplay(32, 73, -25, 61);
    // Each label's pixels are what its putfonttext changes, seen at the call after it.
    std::vector<std::string> labels = {};
    std::vector<int> drawn;
    std::vector<std::uint8_t> before;
    bool inLabel = false;
    auto pixels = [&] {
      const Screen& screen = session.screen();
      std::vector<std::uint8_t> all;
      for (int y = 0; y < screen.height(); ++y) {
        all.insert(all.end(), screen.row(y), screen.row(y) + screen.width());
      }
      return all;
    };
    session.graphics().failHook = [&](std::string_view call) {
      if (inLabel) {
        const std::vector<std::uint8_t> after = pixels();
        int changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
          if (after[i] == before[i]) continue;
          ++changed;
          EXPECT_EQ(after[i], kTenDegreeColour);
        }
        drawn.push_back(changed);
        inLabel = false;
      }
      if (call == "putfonttext") {
        before = pixels();
        inLabel = true;
      }
      return false;
    };
    DrawGrid(32, 73, -25, 61);
    session.graphics().failHook = nullptr;
    for (const std::string& call : session.Calls({"putfonttext"}))
      labels.push_back(call.substr(12));
    ASSERT_EQ(drawn.size(), labels.size());
    ASSERT_EQ(labels.size(), 13u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(drawn[i], WholeInk(session.folder(), labels[i])) << "the label " << labels[i];
    }
  }
}

TEST(Grid, FailedCallsStopTheRunWithTheirMessage) {
  struct Case {
    const char* name;
    Window window;
    const char* call;
    int nth;
    const char* message;
  } cases[] = {
      {"setcolor of a ten-degree line", {30, 31, 1, 2}, "setcolor", 1, "setcolor failed"},
      {"setcolor of an ordinary line", {31, 32, 1, 2}, "setcolor", 1, "setcolor failed"},
      {"setcolor of a meridian", {31, 32, 1, 2}, "setcolor", 3, "setcolor failed"},
      {"lineto_w of a parallel", {31, 32, 1, 2}, "lineto_w", 2, "lineto_w 3 failed"},
      {"lineto_w of a meridian", {31, 32, 1, 2}, "lineto_w", 3, "lineto_w 4 failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawSession session;
    session.FailFrom(c.call, c.nth);
    const Window& w = c.window;
    const RunEnd end = testing::EndOf([&] { DrawGrid(w.latMin, w.latMax, w.lonMin, w.lonMax); });
    EXPECT_EQ(end.status, kStatusStopped);
    EXPECT_EQ(end.out, std::string(c.message) + "\nStop - Program terminated.\n");
  }
}

TEST(Grid, AColourBeyondSixteenBitsIsAnOverflowBeforeSetcolor) {
  struct Case {
    int grid, tenDegree;
    float latMin;
    const char* value;
  } cases[] = {{70000, 7, 31, "70000"}, {8, -40000, 30, "-40000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DrawSession session;
    MapSettings.GridColour = c.grid;
    MapSettings.TenDegreeColour = c.tenDegree;
    const RunEnd end = testing::EndOf([&] { DrawGrid(c.latMin, 40.0f, 0.0f, 5.0f); });
    EXPECT_EQ(end.status, kStatusError);
    EXPECT_NE(end.err.find(std::string("integer overflow: ") + c.value), std::string::npos)
        << end.err;
    EXPECT_EQ(session.Calls({"setcolor"}), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace korvep
