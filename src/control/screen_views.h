#pragma once
// The view of the map in a window: the operator's wishes (zoom, move, back to the start) give a
// new world window, and the screen is drawn again as the run would have drawn it on that window:
// display set-up, grid, map pass, every search so far in its colour and order, then the prompt
// as it stands. A run whose view never changes is the one it always was.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "draw/shared_records.h"
#include "platform/devices/view_wishes.h"

namespace korvep {

// Sets the highlight colour of entry `ColourIndex` (from 1) as CurrentColour, text colour and
// pen colour.
void UseHighlight(std::int32_t ColourIndex);

// The start of every picture of the map: the display set up on WorldWindow, and the grid drawn
// on it when it is on.
void SetUpScreen();

// The world window that `wish` leads to from `view` on a screen of `width` by `height`
// pixels: no side shorter than kSmallestSide degrees nor longer than the world's, and the whole
// window inside the world.
inline constexpr float kSmallestSide = 0.05f;
WorldWindowRecord WishedView(const WorldWindowRecord& view, const WorldWindowRecord& start,
                             const ViewWish& wish, int width, int height);

// "36.0..48.0 N 6.0..19.0 E": a window's latitudes and longitudes, to a tenth of a degree or
// finer as its sides are shorter.
std::string ExtentText(const WorldWindowRecord& window);
// " - view 36.0..48.0 N 6.0..19.0 E": the view in the title.
std::string ViewText(const WorldWindowRecord& view);

class ScreenViews final : public ViewChanges {
 public:
  using NameField = std::array<char, 40>;
  ScreenViews(const NameField& mapFileName, const NameField& searchFileName,
              const NameField& indexFileName, bool useBinaryFiles);

  void Change(const std::vector<ViewWish>& wishes) override;

  // What the operator loop has put on the screen: the prompt in a colour, a search.
  void Prompting(std::int32_t ColourIndex);
  void Searching(std::int32_t firstNumber, std::int32_t secondNumber);

  // " - view ..." when the view is not the start window, else empty.
  std::string Title() const;

 private:
  void Draw();

  struct Search {
    std::int32_t firstNumber;
    std::int32_t secondNumber;
    std::int32_t colourIndex;
  };
  NameField mapFileName_, searchFileName_, indexFileName_;
  bool useBinaryFiles_;
  WorldWindowRecord start_;
  WorldWindowRecord wanted_;
  std::vector<Search> searches_;
  std::int32_t promptColourIndex_ = 0;  // 0: no prompt shown yet
};

// Installs the run's views (the start window is WorldWindow as it stands) for its window.
ScreenViews& InstallScreenViews(const ScreenViews::NameField& mapFileName,
                                const ScreenViews::NameField& searchFileName,
                                const ScreenViews::NameField& indexFileName, bool useBinaryFiles);
// The installed views' title, empty when none are installed.
std::string ViewTitle();

}  // namespace korvep
