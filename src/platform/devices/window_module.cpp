// The window device's module is loaded on first demand: a headless run loads neither it nor
// SDL2 and X11, which it links.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/window_device.h"
#include "platform/files/program_folder.h"
#include "platform/run/error_report.h"
#include "platform/run/run_end.h"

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

}  // namespace

std::unique_ptr<ScreenDevice> MakeWindowDevice(const ScreenOptions& options, bool demanded) {
  // Without a display named, and no video driver asked for, an automatic choice has no window
  // to open: it is headless without loading anything.
  if (!demanded && !Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("SDL_VIDEODRIVER")) {
    return nullptr;
  }
  std::string problem;
  std::unique_ptr<ScreenDevice> device;
  std::string display;
  if (const Entry entry = LoadEntry(problem); entry != nullptr) {
    device.reset(entry(options, demanded, problem));
    // The X display that was tried, when no other is named: a server that is not there.
    const char* name = std::getenv("DISPLAY");
    if (!device && name != nullptr && *name != 0 && !Named("WAYLAND_DISPLAY") &&
        !Named("SDL_VIDEODRIVER")) {
      display = "display " + Escaped(name) + ": ";
    }
  }
  if (device || !demanded) return device;
  throw RunEnd{kStatusError, "", "korvep: " + display + "cannot open a window: " + problem + "\n"};
}

}  // namespace korvep
