#pragma once
// The device that shows the screen: headless (nothing shown, texts mirrored to standard error)
// or a window. The graphics library calls it; nothing else does.

#include <memory>
#include <string_view>

#include "platform/run/run_context.h"

namespace korvep {

class Screen;

class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;
  // The graphics mode was set and the screen created.
  virtual bool Open(const Screen& screen) = 0;
  // A text was written with puttext at a character cell (row and column from 1).
  virtual void Text(int row, int column, std::string_view text) = 0;
  // The picture changed; a window may show it now or later.
  virtual void Present(const Screen& screen) = 0;
  // True when the device shows the picture while it is drawn (Present matters).
  virtual bool ShowsDrawing() const { return true; }
  // Back to the text mode; false when that fails.
  virtual bool Close() = 0;
};

// The device the options ask for. A window that cannot be had ends the run with a usage report.
std::unique_ptr<ScreenDevice> MakeScreenDevice(const ScreenOptions& options);

}  // namespace korvep
