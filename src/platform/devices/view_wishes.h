#pragma once
// The view of the map that a window's operator wishes for: zoomed about a pixel, moved by some
// pixels, or back to the window the run started on. The device only reports the wishes; the
// program installs what draws the screen again for them, as it installs the pointer's answers.
// The device hands them over while the program waits at the prompt, and, during a drawing that
// the program marks as one that may be given up, at once: it then throws NewViewWishes from its
// showing of the picture, and the program starts its drawing over for the newest view.

#include <memory>
#include <vector>

namespace korvep {

struct ViewWish {
  enum class Kind { kZoom, kMove, kStart };
  Kind kind = Kind::kStart;
  // kZoom: each side of the view divided by `factor` (above 1 is closer), the point at pixel
  // (x, y) of the screen staying where it is. kMove: the picture moved by (x, y) pixels, right
  // and down.
  double factor = 1.0;
  double x = 0.0;
  double y = 0.0;
};

class ViewChanges {
 public:
  virtual ~ViewChanges() = default;
  // Draws the screen again at the view that `wishes` lead to, taken in order from the view
  // wished for so far; wishes that come meanwhile are taken too before it returns.
  virtual void Change(const std::vector<ViewWish>& wishes) = 0;
};

// The changes of the run in progress, kept in its state; null until installed.
void InstallViewChanges(std::unique_ptr<ViewChanges> changes);
ViewChanges* CurrentViewChanges();

// Thrown by the device, from its showing of the picture, through a drawing that may be given up.
struct NewViewWishes {
  std::vector<ViewWish> wishes;
};

// While one lives, the drawing in progress may be given up for new wishes.
class GiveUpForNewView {
 public:
  GiveUpForNewView();
  ~GiveUpForNewView();
  GiveUpForNewView(const GiveUpForNewView&) = delete;
  GiveUpForNewView& operator=(const GiveUpForNewView&) = delete;

 private:
  bool previous_;
};
bool DrawingMayBeGivenUp();

}  // namespace korvep
