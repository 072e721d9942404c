#pragma once
// What the map holds under a window's pointer, and what a line typed in the window means. The
// program installs the answers once the map is drawn; the window asks them only while the
// program waits at the prompt, when no data file is open, and shows in its title what they say
// of the point. A click types what they give to type. Nothing here knows the data files: the
// answers come from above.

#include <memory>
#include <string>

namespace korvep {

struct PointerAnswer {
  std::string title;  // what the title says of the point: "12.48 E 41.90 N - area 3 380 Italy"
  std::string typed;  // what a click there types, Enter after it; empty: nothing
};

class PointerAnswers {
 public:
  virtual ~PointerAnswers() = default;
  // Does a short piece of the work that the answers need before the first one (some
  // milliseconds), so that the window goes on between pieces; true when nothing is left to do.
  virtual bool Prepare() = 0;
  // The answer at world point (wx, wy); a pixel measures `pixelX` by `pixelY` in the world.
  // Before Prepare has finished the answer says so and types nothing.
  virtual PointerAnswer At(double wx, double wy, double pixelX, double pixelY) = 0;
  // A line typed in the window (Latin-1 cell codes), ended with Enter: true when the keyboard is
  // to read it, `line` possibly replaced (a name by its code); false, with `why` for the
  // operator, when it is no answer and stays to be edited.
  virtual bool Takes(std::string& line, std::string& why) = 0;
};

// The answers of the run in progress, kept in its state; null until installed.
void InstallPointerAnswers(std::unique_ptr<PointerAnswers> answers);
PointerAnswers* CurrentPointerAnswers();

}  // namespace korvep
