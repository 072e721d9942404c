#pragma once
// What a run is given from outside: its working folder, the root folder in which the sibling
// program's configuration lies, the console's streams and the screen options. The entry point
// sets it up; tests set up their own, so a whole run can take place in-process.

#include <cassert>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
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

// The world window a run starts on: the program's default, limits given in degrees (latitude
// bottom and top, longitude left and right), or the extent of the map file's features.
struct WorldChoice {
  enum class Kind { kDefault, kLimits, kFit };
  Kind kind = Kind::kDefault;
  float latMin = 0.0f;
  float latMax = 0.0f;
  float lonMin = 0.0f;
  float lonMax = 0.0f;
};

// How a long binary map is drawn: as the run chooses from the map and the machine (on other
// processors as it is read, where that pays and nothing shows the picture as it is drawn), or,
// for tests, always feature by feature, always ahead on layers, always behind the reader by
// one thread straight onto the screen, or always ahead by threads straight onto the screen in
// bands of rows (a text map: on layers; each on the calling thread when no other can be had).
enum class DrawingMode { kChosen, kFeatureByFeature, kAhead, kBehind, kBands };

struct RunContext {
  std::filesystem::path workDir;  // the current folder of the run: korvep.cfg, the map files
  std::filesystem::path rootDir;  // "\" of the current drive: vasko.cfg
  std::istream* input = nullptr;  // the keyboard
  // The descriptor behind `input` when it is the process's standard input, else -1. A window
  // reads it itself, beside its own typing (see window_device.h).
  int inputDescriptor = -1;
  std::ostream* mirror = nullptr;  // standard error: the headless mirror of screen texts
  ScreenOptions screen;
  WorldChoice world;
  DrawingMode drawing = DrawingMode::kChosen;
  // For tests: the map pass reads every feature as any record is read, its header record by
  // record and its points through the open file, never the plain features in one go; and a
  // dot is drawn by its three calls one by one, never in one go (DrawDot).
  bool plainFeatures = false;

  // For tests: handed to the graphics session of the run (see GraphicsSession), and called with
  // the session as the run ends, before the screen goes away.
  std::function<bool(std::string_view call)> graphicsFailHook;
  std::vector<std::string>* graphicsTrace = nullptr;
  std::function<void(const GraphicsSession&)> atEnd;
};

// The context of the run in progress; set for its whole length by a RunScope.
const RunContext& Context();

// The implementation's own state of one run, in one place: each layer keeps its part here (the
// keyboard, the log, the graphics session in progress, the open map data file), a type of its
// own made on first use. A RunScope makes it
// fresh when a run begins and releases it, with every file and face it holds, however the run
// ends. The records the program shares (WorldWindow, MapSettings, ...) are not part of it.
class RunState {
 public:
  RunState() = default;
  ~RunState();
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  template <typename Part>
  Part& Get() {
    static const std::size_t id = NextPartId();
    if (byId_.size() <= id) byId_.resize(id + 1);
    if (byId_[id] == nullptr) {
      made_.push_back(std::make_unique<Holder<Part>>());
      byId_[id] = made_.back().get();
    }
    return static_cast<Holder<Part>*>(byId_[id])->part;
  }

  // The graphics session in progress, null when none: read by every drawing call, so kept here
  // rather than as a part.
  GraphicsSession* graphics = nullptr;

 private:
  struct AnyPart {
    virtual ~AnyPart() = default;
  };
  template <typename Part>
  struct Holder final : AnyPart {
    Part part;
  };
  static std::size_t NextPartId();

  std::vector<std::unique_ptr<AnyPart>> made_;  // in the order made
  std::vector<AnyPart*> byId_;
};

namespace detail {
inline RunState* currentState = nullptr;
}  // namespace detail

// The state of the run in progress.
inline RunState& State() {
  assert(detail::currentState != nullptr && "no run in progress");
  return *detail::currentState;
}

// A run in progress: its context and a fresh state, both for the scope's length. Scopes nest (a
// test may run the program inside its own); the outer run's state comes back afterwards.
class RunScope {
 public:
  explicit RunScope(const RunContext& context);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  const RunContext* previousContext_;
  RunState* previousState_;
  RunState state_;
};

// A file name of the program (trailing blanks removed) as a path in the run's folders. A name that
// starts with a backslash or a slash names the root folder.
std::filesystem::path ResolvePath(std::string_view name);

// A 40-character blank-filled name field without its trailing blanks.
std::string_view TrimName(std::string_view field);

}  // namespace korvep
