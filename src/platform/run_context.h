#pragma once
// What a run is given from outside: its working folder, the root folder in which the sibling
// program's configuration lies, the console's streams and the screen options. The entry point
// sets it up; tests set up their own, so a whole run can take place in-process.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace korvep {

class GraphicsSession;

enum class DeviceKind { kAutomatic, kHeadless, kWindow };

struct ScreenOptions {
  DeviceKind device = DeviceKind::kAutomatic;
  std::filesystem::path screenshot;  // empty: none
  int width = 1024;
  int height = 768;
};

struct RunContext {
  std::filesystem::path workDir;  // the current folder of the run: korvep.cfg, the map files
  std::filesystem::path rootDir;  // "\" of the current drive: vasko.cfg
  std::istream* input = nullptr;  // the keyboard
  // The descriptor behind `input` when it is the process's standard input, else -1. A window
  // reads it itself, beside its own typing (see window_device.h).
  int inputDescriptor = -1;
  std::ostream* mirror = nullptr;  // standard error: the headless mirror of screen texts
  ScreenOptions screen;

  // For tests: handed to the graphics session of the run (see GraphicsSession), and called with
  // the session as the run ends, before the screen goes away.
  std::function<bool(std::string_view call)> graphicsFailHook;
  std::vector<std::string>* graphicsTrace = nullptr;
  std::function<void(const GraphicsSession&)> atEnd;
};

// The context of the run in progress; set for its whole length by a RunScope.
const RunContext& Context();

class RunScope {
 public:
  explicit RunScope(const RunContext& context);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  const RunContext* previous_;
};

// A file name of the program (trailing blanks removed) as a path in the run's folders. A name that
// starts with a backslash or a slash names the root folder.
std::filesystem::path ResolvePath(std::string_view name);

// A 40-character blank-filled name field without its trailing blanks.
std::string_view TrimName(std::string_view field);

}  // namespace korvep
