#pragma once
// The window device: the screen shown in a desktop window (SDL2, X11 or Wayland), with the
// window's typing and standard input as the keyboard.
//
// - The window shows the framebuffer with its palette at the largest whole-number scale that
//   fits the window (smoothly scaled down below 1), centred and letterboxed; it is made to fit
//   the usable desktop with the window manager's frame. While drawing goes on it is shown some
//   40 times a second; whenever the program waits for input, at once.
// - Typing is echoed at the text cursor on the screen itself; a typed line and the clicks go to
//   the keyboard in their order, as typed_lines.h says. Ctrl-D at the start of a line, Ctrl-Q or
//   closing the window ends the input; closed while the map is drawn, the run ends at once
//   unless a screenshot is due, for which the pass is drawn to its end unseen.
// - The title names the point under the pointer at the prompt and the program's notes
//   (ScreenDevice::Tell); F1 and F2 lay cards over the picture in the window only; F12 and
//   Ctrl-S save the screen; Ctrl-V pastes, Ctrl-C copies the point's text.
// - Standard input is read beside the typing when it is a terminal, a pipe or a file (not
//   /dev/null or another device that is not a terminal); its end ends the input only when it is
//   a terminal, so that answers piped in leave the window open for the operator.
// It does not mirror the screen's texts: they are on the screen.

//
// The device is a module of its own (korvep-window.so, which alone links SDL2 and X11), loaded
// only when a window is wanted, so that a headless run never loads them. It is looked for
// beside the program (the build folder), then in the installed library folder relative to the
// program's own (../lib/korvep from bin). The module uses the program's own functions (the
// graphics calls, the keyboard, the run's context), which the program exports to it. Where a
// display is named, the window is loaded and opened on a thread of the budget while the run goes
// on, and shows the screen from the first drawing call after that.

#include <memory>
#include <string>

#include "platform/graphics/screen_device.h"
#include "platform/run/run_context.h"

namespace korvep {

// A window device when a display can be opened. When none can be opened, or the module cannot
// be loaded: nullptr if the window is only wanted (`demanded` false), else the run ends with a
// usage report naming the reason (SDL's, or the loader's).
std::unique_ptr<ScreenDevice> MakeWindowDevice(const ScreenOptions& options, bool demanded);

// The headless device (where a window wanted cannot be had).
std::unique_ptr<ScreenDevice> MakeHeadlessDevice();

// The module's entry point, looked up by this name: a new window device, or nullptr with
// `problem` set to the reason none can be had.
extern "C" ScreenDevice* korvep_window_device(const ScreenOptions& options, bool demanded,
                                              std::string& problem);
inline constexpr char kWindowModule[] = "korvep-window.so";
inline constexpr char kWindowEntry[] = "korvep_window_device";

}  // namespace korvep
