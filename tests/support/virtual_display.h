#pragma once
// What the window tests need of a desktop: a virtual X server (Xvfb) on a free display number,
// the built program started on it as a separate process, the X tools that type into and look at
// its window (xdotool, xwd) and the window manager's close request.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvep::testing {

class VirtualDisplay {
 public:
  // Starts Xvfb with one screen of the given size; problem() says why when it could not.
  VirtualDisplay(int width, int height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& problem() const { return problem_; }
  const std::string& name() const { return name_; }  // ":N"
  void Stop();                                       // the server goes away

  // Runs a command with DISPLAY set to this display; its standard output.
  std::string Run(const std::string& command) const;
  // The id of the visible window titled "korvep" (or "korvep - ..."), waiting up to `seconds`;
  // 0 when none.
  unsigned long FindWindow(double seconds) const;
  // The window's position and size on the root window.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry GeometryOf(unsigned long window) const;
  // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
  void RequestClose(unsigned long window) const;

  // The whole screen as 8-bit RGB, captured with xwd.
  struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                            3;
      return static_cast<std::uint32_t>(rgb[i]) << 16 |
             static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
    }
  };
  // `window`: that window alone, its top left at 0, 0 (under a window manager the root's capture
  // of a window of another visual is not its picture).
  Capture Grab(unsigned long window = 0) const;

 private:
  pid_t server_ = -1;
  std::string name_;
  std::string problem_;
};

// A program run as a child process in a folder, with DISPLAY given or left out.
class ChildProcess {
 public:
  // `input`: the file for standard input ("/dev/null", a file of answers), or empty for a pipe
  // that the test writes with Write and closes with CloseInput.
  ChildProcess(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
               std::optional<std::string> display, const std::string& input);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void Write(const std::string& text);
  void CloseInput();
  // The exit status, waiting up to `seconds`; nullopt when it is still running then (it is then
  // killed) or did not exit normally.
  std::optional<int> Wait(double seconds);
  bool Running();
  std::string out() const;  // standard output and error, as files in the folder
  std::string err() const;
  // Processor time used so far, in seconds.
  double CpuSeconds() const;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::filesystem::path folder_;
  bool reaped_ = false;
  std::optional<int> exitStatus_;
};

}  // namespace korvep::testing
