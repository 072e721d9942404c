/*
 * Turns the operator's zooms, moves and returns into a new world window and redraws the picture on
 * it. Change folds the wishes into wanted_, and Draw copies that to the shared WorldWindow before
 * repeating the picture from the display set-up to the prompt. A redraw replays just the prompts
 * and searches reported through Prompting and Searching. InstallScreenViews must run once
 * WorldWindow holds the start window, which the constructor copies.
 */
#include "control/screen_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "control/main_program.h"
#include "control/prompt.h"
#include "draw/display.h"
#include "draw/grid.h"
#include "draw/messages.h"
#include "mapdata/area_search.h"
#include "mapdata/map_pass.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "platform/run/checked.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

struct InstalledViews {
  ScreenViews* views = nullptr;
};

// One side of a window after a zoom or a move, in double precision: [low, high] scaled about
// `at` (a fraction of the side from `low`) by `factor`, moved by `shift`, no shorter than the
// smallest side (or the side itself, when shorter) and no longer than [floor, ceiling], inside it.
void Side(float& low, float& high, double at, double factor, double shift, double floor,
          double ceiling) {
  const double side = static_cast<double>(high) - low;
  const double fixed = low + at * side;
  // A side already below the limit becomes its own limit, so zooming in leaves it alone instead of
  // widening it.
  const double smallest = std::min(static_cast<double>(kSmallestSide), side);
  // Dividing makes a factor above 1 zoom in: a side of 12 degrees at factor 2 becomes 6.
  double wanted = std::clamp(side / factor, smallest, ceiling - floor);
  // The fixed point keeps its place on the screen: 36..48 with `at` 0.25 and factor 2 holds 39
  // still and gives 37.5..43.5.
  double from = fixed - at * wanted + shift;
  // Slides the window back inside the world without shortening it; `wanted` is at most ceiling -
  // floor, so the clamp's bounds stay in order.
  from = std::clamp(from, floor, ceiling - wanted);
  low = static_cast<float>(from);
  high = static_cast<float>(std::min(from + wanted, ceiling));
}

std::string Range(float low, float high, char positive, char negative) {
  const double side = static_cast<double>(high) - low;
  // Shorter sides need more digits for their ends to differ: a side of 12 gets one decimal, 0.5
  // two and 0.05 three.
  const int decimals = side >= 1.0 ? 1 : side >= 0.1 ? 2 : 3;
  char text[96];
  if (low >= 0.0f) {
    std::snprintf(text, sizeof text, "%.*f..%.*f %c", decimals, static_cast<double>(low), decimals,
                  static_cast<double>(high), positive);
  } else if (high <= 0.0f) {
    // South or west of zero the ends swap, so the printed numbers still grow: -30..-10 gives
    // "10.0..30.0 S".
    std::snprintf(text, sizeof text, "%.*f..%.*f %c", decimals, -static_cast<double>(high),
                  decimals, -static_cast<double>(low), negative);
  } else {
    std::snprintf(text, sizeof text, "%.*f %c..%.*f %c", decimals, -static_cast<double>(low),
                  negative, decimals, static_cast<double>(high), positive);
  }
  return text;
}

bool Same(const WorldWindowRecord& a, const WorldWindowRecord& b) {
  return a.LatMin == b.LatMin && a.LatMax == b.LatMax && a.LonMin == b.LonMin &&
         a.LonMax == b.LonMax;
}

}  // namespace

void UseHighlight(std::int32_t ColourIndex) {
  CheckSubscript(ColourIndex, 1, kHighlightTableSize, "HighlightColours",
                 "choosing the highlight colour");
  AssignNoted(CurrentColour,
              MapSettings.HighlightColours[static_cast<std::size_t>(ColourIndex - 1)]);
  if (settextcolor(Narrow16(CurrentColour, "setting the highlight text colour")) < 0) {
    FatalStop("settextcolor failed");
  }
  if (setcolor(Narrow16(CurrentColour, "setting the highlight colour")) < 0) {
    FatalStop("setcolor failed");
  }
}

void SetUpScreen() {
  SetUpDisplay(WorldWindow.LatMin, WorldWindow.LatMax, WorldWindow.LonMin, WorldWindow.LonMax);
  if (MapSettings.GridOn != 0) {
    DrawGrid(WorldWindow.LatMin, WorldWindow.LatMax, WorldWindow.LonMin, WorldWindow.LonMax);
  }
}

WorldWindowRecord WishedView(const WorldWindowRecord& view, const WorldWindowRecord& start,
                             const ViewWish& wish, int width, int height) {
  if (wish.kind == ViewWish::Kind::kStart) return start;
  WorldWindowRecord next = view;
  // The screen's first and last pixels lie on the window's edges; latitude grows upward.
  const double across = std::max(width - 1, 1);
  const double down = std::max(height - 1, 1);
  if (wish.kind == ViewWish::Kind::kZoom) {
    Side(next.LonMin, next.LonMax, wish.x / across, wish.factor, 0.0, -180.0, 180.0);
    // Pixel rows count downward but Side measures from the south, hence 1 - y / down.
    Side(next.LatMin, next.LatMax, 1.0 - wish.y / down, wish.factor, 0.0, -90.0, 90.0);
  } else {
    // The window moves against the drag: 64 pixels to the right on a screen 641 wide, with a
    // 20-degree side, shift it by -2 degrees.
    const double lonShift = -wish.x / across * (static_cast<double>(view.LonMax) - view.LonMin);
    const double latShift = wish.y / down * (static_cast<double>(view.LatMax) - view.LatMin);
    // With factor 1 the side keeps its length, so a move past the world's edge stops there.
    Side(next.LonMin, next.LonMax, 0.0, 1.0, lonShift, -180.0, 180.0);
    Side(next.LatMin, next.LatMax, 0.0, 1.0, latShift, -90.0, 90.0);
  }
  return next;
}

std::string ExtentText(const WorldWindowRecord& window) {
  return Range(window.LatMin, window.LatMax, 'N', 'S') + " " +
         Range(window.LonMin, window.LonMax, 'E', 'W');
}

std::string ViewText(const WorldWindowRecord& view) {
  return " - view " + ExtentText(view);
}

ScreenViews::ScreenViews(const NameField& mapFileName, const NameField& searchFileName,
                         const NameField& indexFileName, bool useBinaryFiles)
    : mapFileName_(mapFileName),
      searchFileName_(searchFileName),
      indexFileName_(indexFileName),
      useBinaryFiles_(useBinaryFiles),
      start_(WorldWindow),
      wanted_(WorldWindow) {}

void ScreenViews::Change(const std::vector<ViewWish>& wishes) {
  std::vector<ViewWish> taken = wishes;
  for (;;) {
    const Screen& screen = Graphics().screen();
    for (const ViewWish& wish : taken) {
      wanted_ = WishedView(wanted_, start_, wish, screen.width(), screen.height());
    }
    try {
      GiveUpForNewView mayGiveUp;
      Draw();
      return;
    } catch (NewViewWishes& more) {
      // The unfinished picture needs no undoing: wanted_ keeps what the earlier wishes gave, the
      // new ones build on it, and the next Draw starts again from the background.
      taken = std::move(more.wishes);
    }
  }
}

void ScreenViews::Draw() {
  WorldWindow = wanted_;
  SetUpScreen();
  const auto view = [](const NameField& field) { return std::string_view(field.data(), 40); };
  DrawMap(view(mapFileName_), useBinaryFiles_);
  ShowMessage(VersionText);
  for (const Search& search : searches_) {
    UseHighlight(search.colourIndex);
    ShowSearching();
    FindArea(search.firstNumber, search.secondNumber, useBinaryFiles_, view(searchFileName_),
             view(indexFileName_));
  }
  if (promptColourIndex_ != 0) {
    UseHighlight(promptColourIndex_);
    ShowPrompt();
  }
}

void ScreenViews::Prompting(std::int32_t ColourIndex) {
  promptColourIndex_ = ColourIndex;
}

void ScreenViews::Searching(std::int32_t firstNumber, std::int32_t secondNumber) {
  // The search takes the colour of the latest prompt, so Prompting must come first; without it the
  // index would be 0, below the range UseHighlight accepts.
  searches_.push_back({firstNumber, secondNumber, promptColourIndex_});
}

std::string ScreenViews::Title() const {
  // Compares the window last given to the drawing, not wanted_, which may already be ahead of it.
  return Same(WorldWindow, start_) ? std::string() : ViewText(WorldWindow);
}

ScreenViews& InstallScreenViews(const ScreenViews::NameField& mapFileName,
                                const ScreenViews::NameField& searchFileName,
                                const ScreenViews::NameField& indexFileName, bool useBinaryFiles) {
  auto views =
      std::make_unique<ScreenViews>(mapFileName, searchFileName, indexFileName, useBinaryFiles);
  // Taken before the move, which hands over ownership but leaves the object where it is.
  ScreenViews& installed = *views;
  State().Get<InstalledViews>().views = &installed;
  InstallViewChanges(std::move(views));
  return installed;
}

std::string ViewTitle() {
  const ScreenViews* views = State().Get<InstalledViews>().views;
  return views != nullptr ? views->Title() : std::string();
}

}  // namespace korvep
