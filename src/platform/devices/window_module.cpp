// The window device's module is loaded on first demand: a headless run loads neither it nor
// SDL2 and X11, which it links. A window asked for is opened beside the run (OpeningWindow).
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/devices/window_device.h"
#include "platform/files/program_folder.h"
#include "platform/run/error_report.h"
#include "platform/run/run_end.h"
#include "platform/run/worker_threads.h"

#ifndef KORVEP_WINDOW_MODULE_DIR
#define KORVEP_WINDOW_MODULE_DIR "../lib/korvep"
#endif

namespace korvep {
namespace {

using Entry = decltype(&korvep_window_device);

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != 0;
}

// Loads the module once per process: the installed library folder relative to the program's
// folder, then the program's folder itself (the build folder). The entry point, or nullptr
// with `problem` set.
Entry LoadEntry(std::string& problem) {
  static Entry entry = nullptr;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::filesystem::path folder = ProgramFolder();
    std::vector<std::filesystem::path> places;
    if (!folder.empty()) {
      places.push_back((folder / KORVEP_WINDOW_MODULE_DIR / kWindowModule).lexically_normal());
      places.push_back(folder / kWindowModule);
    }
    std::filesystem::path found;
    for (const std::filesystem::path& place : places) {
      if (access(place.c_str(), F_OK) == 0) {
        found = place;
        break;
      }
    }
    if (found.empty()) {
      failure = "no " + std::string(kWindowModule) + " in " +
                (places.empty() ? std::string("the program's folder")
                                : Escaped(places.front().parent_path().string()) + " or " +
                                      Escaped(places.back().parent_path().string()));
    } else if (void* module = dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL); module == nullptr) {
      const char* why = dlerror();
      failure = "cannot load the window module: " + Escaped(why != nullptr ? why : found.string());
    } else if (void* symbol = dlsym(module, kWindowEntry); symbol == nullptr) {
      failure = Escaped(found.string()) + ": no " + kWindowEntry + " in the window module";
    } else {
      entry = reinterpret_cast<Entry>(symbol);
    }
  }
  if (entry == nullptr) problem = failure;
  return entry;
}

// What opening a window came to: the device, or why there is none.
struct Opened {
  std::unique_ptr<ScreenDevice> device;
  std::string problem;
  std::string display;  // "display NAME: " when the X display tried is not there
};

// Loads the module and opens the window (hidden until the device is opened); on any thread.
Opened OpenWindow(const ScreenOptions& options, bool demanded) {
  Opened opened;
  if (const Entry entry = LoadEntry(opened.problem); entry != nullptr) {
    opened.device.reset(entry(options, demanded, opened.problem));
    // The X display that was tried, when no other is named: a server that is not there.
    const char* name = std::getenv("DISPLAY");
    if (!opened.device && name != nullptr && *name != 0 && !Named("WAYLAND_DISPLAY") &&
        !Named("SDL_VIDEODRIVER")) {
      opened.display = "display " + Escaped(name) + ": ";
    }
  }
  return opened;
}

// Where no session bus is named, libdbus starts one for SDL's video (dbus-launch): it forks the
// whole process while the pass draws (5 to 6 ms on the window's way, with the page tables of the
// pass copied, and its pages then copied on write) and leaves a bus behind that no desktop
// service is on. SDL uses the bus for the screen saver, which it also keeps off through the X
// server, and for an input method over D-Bus, which only an XMODIFIERS naming one asks for: there
// the bus is left to libdbus as before. Set on the run's thread before any thread of the window's
// is started.
void NoSessionBusLaunched() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0) {
    if (access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;  // libdbus's default
  }
  if (const char* modifiers = std::getenv("XMODIFIERS");
      modifiers != nullptr && (std::strstr(modifiers, "@im=ibus") != nullptr ||
                               std::strstr(modifiers, "@im=fcitx") != nullptr)) {
    return;
  }
  // An address of no known kind: libdbus refuses it at once, and SDL goes on without the bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

RunEnd NoWindow(const Opened& opened) {
  return RunEnd{kStatusError, "",
                "korvep: " + opened.display + "cannot open a window: " + opened.problem + "\n"};
}

// A window is opened on a thread of the budget while the run goes on: its libraries, the
// display's set-up and the window take some 45 ms, in which the map pass draws. Until it is had
// the device takes the screen and shows nothing (the window is not there yet); the first call
// after it is had opens it on the screen as it stands, and from then on every call goes to it,
// on the run's thread alone (the window appears, blank, on the thread that made it where the run
// had opened the device by then and does not wait for it yet: ScreenDevice::Appear). The prompt,
// the run's end and the window's notes wait for it. A window asked for (`demanded`) that cannot
// be had ends the run with its report at the next call, or at the run's end (Settle), which then
// has no screenshot; one only wanted leaves the run headless, the texts written meanwhile
// mirrored then, in their order: as when the making failed at once.
class OpeningWindow final : public ScreenDevice, public LineSource {
 public:
  OpeningWindow(const ScreenOptions& options, bool demanded)
      : options_(options), demanded_(demanded), crew_(std::make_unique<WorkerThreads>(1)) {}
  ~OpeningWindow() override { crew_.reset(); }

  // False when no thread could be had: the window is then opened at once, on the run's thread.
  bool Start() {
    if (crew_->granted() < 1) return false;
    return crew_->Start([this](int) {
      opened_ = OpenWindow(options_, demanded_);
      // A run that waits for the window already opens it with the screen as it stands.
      if (opened_.device && openedByRun_.load(std::memory_order_acquire) &&
          !runWaits_.load(std::memory_order_acquire)) {
        opened_.device->Appear();
      }
      done_.store(true, std::memory_order_release);
    }) == 1;
  }

  bool Open(const Screen& screen) override {
    screen_ = &screen;
    openedByRun_.store(true, std::memory_order_release);
    if (Had(false)) return device_->Open(screen);
    SetKeyboardLines(this);  // the prompt waits for the window
    return true;
  }
  void Text(int row, int column, std::string_view text) override {
    if (Had(false)) {
      device_->Text(row, column, text);
    } else {
      written_.push_back({row, column, std::string(text)});
    }
  }
  void Present(const Screen& screen) override {
    if (Had(false)) device_->Present(screen);
  }
  void Holding() override {
    holding_ = true;
    if (device_ != nullptr) device_->Holding();
  }
  void AfterShowing() override {
    holding_ = false;
    if (device_ != nullptr) device_->AfterShowing();
  }
  bool ShowsDrawing() const override { return device_ == nullptr || device_->ShowsDrawing(); }
  // Once the window is there, the next call opens it.
  bool ShowDue() const override {
    return device_ != nullptr ? device_->ShowDue() : done_.load(std::memory_order_acquire);
  }
  bool Close() override {
    Had(true);
    return device_->Close();
  }
  void Tell(std::string_view note) override {
    Had(true);
    device_->Tell(note);
  }
  void Kinds(std::vector<LegendEntry> kinds) override {
    Had(true);
    device_->Kinds(std::move(kinds));
  }
  void Searched(LegendEntry search) override {
    Had(true);
    device_->Searched(std::move(search));
  }
  void Settle() override { Had(true); }

  // Without a window (headless after all) the keyboard goes back to its own input, which it
  // reads once this source is no longer set.
  bool Next(std::string_view& line) override {
    Had(true);
    return lines_ != nullptr && lines_->Next(line);
  }
  bool LastFrom(std::string& name, long long& line) const override {
    return lines_ != nullptr && lines_->LastFrom(name, line);
  }

 private:
  // True when the window is had, opened on the screen if the run has opened the device; with
  // `wait`, waits for it. A window that cannot be had throws its report, now and at every call.
  bool Had(bool wait) {
    if (device_ != nullptr) return true;
    if (!failed_) {
      if (!wait && !done_.load(std::memory_order_acquire)) return false;
      runWaits_.store(true, std::memory_order_release);
      crew_->Join();  // the thread goes back to the budget
      crew_.reset();
      failed_ = opened_.device == nullptr;
    }
    if (failed_ && demanded_) throw NoWindow(opened_);
    if (failed_) {
      device_ = MakeHeadlessDevice();
      SetKeyboardLines(nullptr);
    } else {
      device_ = std::move(opened_.device);
      lines_ = dynamic_cast<LineSource*>(device_.get());
    }
    if (holding_) device_->Holding();
    if (screen_ != nullptr) device_->Open(*screen_);
    for (const Written& text : written_) device_->Text(text.row, text.column, text.text);
    written_.clear();
    return true;
  }

  struct Written {
    int row;
    int column;
    std::string text;
  };

  ScreenOptions options_;
  bool demanded_;
  std::unique_ptr<WorkerThreads> crew_;
  Opened opened_;  // the thread's, read once it is done
  std::atomic<bool> done_{false};
  std::atomic<bool> openedByRun_{false};  // the run has opened the device
  std::atomic<bool> runWaits_{false};     // the run waits for the window, or has it
  bool failed_ = false;
  bool holding_ = false;  // the drawing is held off the screen (Holding)
  std::unique_ptr<ScreenDevice> device_;
  LineSource* lines_ = nullptr;  // the window's typing and standard input
  const Screen* screen_ = nullptr;
  std::vector<Written> written_;  // the texts written while the window was being opened
};

}  // namespace

std::unique_ptr<ScreenDevice> MakeWindowDevice(const ScreenOptions& options, bool demanded) {
  // Without a display named, and no video driver asked for, an automatic choice has no window
  // to open: it is headless without loading anything.
  const bool named = Named("DISPLAY") || Named("WAYLAND_DISPLAY") || Named("SDL_VIDEODRIVER");
  if (!demanded && !named) return nullptr;
  NoSessionBusLaunched();
  if (named) {
    auto opening = std::make_unique<OpeningWindow>(options, demanded);
    if (opening->Start()) return opening;
  }
  Opened opened = OpenWindow(options, demanded);
  if (opened.device || !demanded) return std::move(opened.device);
  throw NoWindow(opened);
}

}  // namespace korvep
