#pragma once
// The device that shows the screen: headless (nothing shown, texts mirrored to standard error)
// or a window. The graphics library calls it; nothing else does.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run/run_context.h"

namespace korvep {

class Screen;

// A colour of the legend and what it stands for.
struct LegendEntry {
  std::int32_t colour = 0;
  std::string text;  // UTF-8
};

class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;
  // The graphics mode was set and the screen created.
  virtual bool Open(const Screen& screen) = 0;
  // A text was written with puttext at a character cell (row and column from 1).
  virtual void Text(int row, int column, std::string_view text) = 0;
  // The picture changed; a window may show it now or later.
  virtual void Present(const Screen& screen) = 0;
  // Drawing ahead holds the drawing on other threads off the screen from Holding to
  // AfterShowing, for a showing (Present, or the opening of a window that was being made): the
  // device may leave what no longer reads the screen, a window's putting its copy on the
  // display, to AfterShowing, which is called also when the showing ends the run or the pass.
  virtual void Holding() {}
  virtual void AfterShowing() {}
  // True when the device shows the picture while it is drawn (Present matters).
  virtual bool ShowsDrawing() const { return true; }
  // False when Present would show nothing now (a window shows the drawing some 40 times a
  // second): drawing on other threads then need not be held still for it.
  virtual bool ShowDue() const { return true; }
  // Back to the text mode; false when that fails.
  virtual bool Close() = 0;
  // What the program tells the operator beside the screen, never on it (a window's title and
  // legend; a headless run shows none of it): a short note (UTF-8), the kinds' colours, and a
  // search made.
  virtual void Tell(std::string_view) {}
  virtual void Kinds(std::vector<LegendEntry>) {}
  virtual void Searched(LegendEntry) {}
  // Waits until the device is had, where it is still being opened while the run goes on (a
  // window); one that cannot be had ends the run from here with its report (a RunEnd), as its
  // making would have.
  virtual void Settle() {}
  // For a device being made beside the run, on the thread that makes it, when the run has opened
  // it meanwhile: a window appears on the desktop now, blank until the run's first showing, so
  // that the run does not wait for the desktop to map it nor for the display's first picture.
  virtual void Appear() {}
};

// The device the options ask for. A window that cannot be had ends the run with a usage report.
std::unique_ptr<ScreenDevice> MakeScreenDevice(const ScreenOptions& options);

}  // namespace korvep
