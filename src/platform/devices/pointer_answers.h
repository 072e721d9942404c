#pragma once
// What the map holds under a window's pointer. The program installs the answers once the map is
// drawn; the window asks them only while the program waits at the prompt, when no data file is
// open, and shows the title they give. A click types what they give to type. Nothing here knows
// the data files: the answers come from above.

#include <memory>
#include <string>

namespace korvep {

struct PointerAnswer {
  std::string title;  // the window's title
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
};

// The answers of the run in progress, kept in its state; null until installed.
void InstallPointerAnswers(std::unique_ptr<PointerAnswers> answers);
PointerAnswers* CurrentPointerAnswers();

}  // namespace korvep
