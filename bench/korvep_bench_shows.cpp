// korvep-bench-shows.so, put before the program with LD_PRELOAD: counts the window's showings.
// Each SDL_RenderPresent the window device makes is noted with its time and goes on to SDL's
// own; when the process ends, the count, the times of the first and the last showing and the
// time of the end (in milliseconds of the monotonic clock) are appended as one line to the file
// that KORVEP_BENCH_SHOWS names. scripts/bench works out the showings a second from them: the
// count over the time from the first showing to the end.

#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

struct SDL_Renderer;

namespace {

using Present = void (*)(SDL_Renderer*);

long long shown = 0;
double first = 0, last = 0;

double Milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// SDL's own, in the library the window module loaded.
Present Real() {
  static const Present real = [] {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return sdl != nullptr ? reinterpret_cast<Present>(dlsym(sdl, "SDL_RenderPresent")) : nullptr;
  }();
  return real;
}

__attribute__((destructor)) void Report() {
  const char* name = std::getenv("KORVEP_BENCH_SHOWS");
  if (name == nullptr || shown == 0) return;
  if (std::FILE* file = std::fopen(name, "a")) {
    std::fprintf(file, "%lld %.3f %.3f %.3f\n", shown, first, last, Milliseconds());
    std::fclose(file);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDL_RenderPresent(SDL_Renderer* renderer) {
  const double now = Milliseconds();
  if (shown++ == 0) first = now;
  last = now;
  if (const Present real = Real()) real(renderer);
}
