#pragma once
// The window device: the screen shown in a desktop window (SDL2, X11 or Wayland), with the
// window's typing and standard input as the keyboard.
//
// - The window shows the framebuffer with its palette at the largest whole-number scale that
//   fits (smoothly scaled down when the screen is larger than the desktop), centred and
//   letterboxed. While drawing goes on it is shown some 40 times a second; whenever the program
//   waits for input, at once.
// - Typing is echoed at the text cursor on the screen itself; Backspace edits, Enter ends the
//   line, Ctrl-D at the start of a line or closing the window ends the input. A closed window
//   is hidden at once; the run goes on to the prompt and ends there.
// - Standard input is read beside the typing when it is a terminal, a pipe or a file (not
//   /dev/null or another device that is not a terminal); its end ends the input only when it is
//   a terminal, so that answers piped in leave the window open for the operator.
// It does not mirror the screen's texts: they are on the screen.

//
// The device is a module of its own (korvep-window.so, which alone links SDL2 and X11), loaded
// only when a window is wanted, so that a headless run never loads them. It is looked for
// beside the program (the build folder), then in the installed library folder relative to the
// program's own (../lib/korvep from bin). The module uses the program's own functions (the
// graphics calls, the keyboard, the run's context), which the program exports to it.

#include <memory>
#include <string>

#include "platform/graphics/screen_device.h"
#include "platform/run/run_context.h"

namespace korvep {

// A window device when a display can be opened. When none can be opened, or the module cannot
// be loaded: nullptr if the window is only wanted (`demanded` false), else the run ends with a
// usage report naming the reason (SDL's, or the loader's).
std::unique_ptr<ScreenDevice> MakeWindowDevice(const ScreenOptions& options, bool demanded);

// The module's entry point, looked up by this name: a new window device, or nullptr with
// `problem` set to the reason none can be had.
extern "C" ScreenDevice* korvep_window_device(const ScreenOptions& options, bool demanded,
                                              std::string& problem);
inline constexpr char kWindowModule[] = "korvep-window.so";
inline constexpr char kWindowEntry[] = "korvep_window_device";

}  // namespace korvep
