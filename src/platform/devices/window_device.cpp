#include "platform/devices/window_device.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/devices/pointer_answers.h"
#include "platform/devices/refresh_schedule.h"
#include "platform/devices/typed_lines.h"
#include "platform/devices/view_wishes.h"
#include "platform/files/free_format.h"
#include "platform/graphics/cell_font.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "platform/run/error_report.h"
#include "platform/run/run_end.h"
#include "platform/run/worker_threads.h"

namespace korvep {
namespace {

// SDL's objects, each destroyed by its owner.
struct SdlDestroy {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
  void operator()(char* text) const { SDL_free(text); }
};
template <typename T>
using SdlOwned = std::unique_ptr<T, SdlDestroy>;

// A window closed by the run, hidden at once: taking it and SDL down takes a few round trips to
// the display server (3 to 9 ms at the end of a run on Xvfb) that nobody sees, and the end of the
// process does it as well. It is taken down when another window is made in the same process.
struct LeftOver {
  SdlOwned<SDL_Texture> texture;
  SdlOwned<SDL_Renderer> renderer;
  SdlOwned<SDL_Window> window;
  Display* x11 = nullptr;
  bool held = false;
};

// Made with the first window, never freed: the process's end frees it.
LeftOver& Left() {
  static LeftOver* left = new LeftOver;
  return *left;
}

int ProtocolErrorPassed(Display*, XErrorEvent*);

void TakeDownLeftOver() {
  LeftOver& left = Left();
  if (!left.held) return;
  left.held = false;
  left.texture.reset();
  left.renderer.reset();
  left.window.reset();
  // The server's answers to the last requests (some about the window just gone) are taken
  // while the run's handler is in place, not Xlib's, which would end the process.
  if (left.x11 != nullptr) {
    XSetErrorHandler(ProtocolErrorPassed);
    XSync(left.x11, False);
  }
  left.x11 = nullptr;
  // All of SDL, so that what it set up beside the video (its D-Bus connection) goes too.
  SDL_Quit();
}

void LeaveForTheEnd(SdlOwned<SDL_Texture> texture, SdlOwned<SDL_Renderer> renderer,
                    SdlOwned<SDL_Window> window, Display* x11) {
  TakeDownLeftOver();
  LeftOver& left = Left();
  left.texture = std::move(texture);
  left.renderer = std::move(renderer);
  left.window = std::move(window);
  left.x11 = x11;
  left.held = true;
}

// Some 40 showings a second while drawing goes on.
constexpr std::uint64_t kShowingInterval = 25'000;

// The view: a notch of the wheel zooms by kWheelZoom, PageUp and PageDown by kPageZoom, an arrow
// key moves a tenth of the view; a press that moves by more than kDragStart window units is a
// drag, not a click.
constexpr double kWheelZoom = 1.25;
constexpr double kPageZoom = 2.0;
constexpr int kDragStart = 3;

std::uint64_t Microseconds() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// A request about a window the server no longer has (one closed while the request was under way)
// is no fault of the run: a protocol error is let pass, where Xlib's own handler would end the
// process with status 1. A display that goes away is DisplayLost's.
int ProtocolErrorPassed(Display*, XErrorEvent*) {
  return 0;
}

// The event that wakes the window's event loop when standard input has something for it.
Uint32 WakeEvent() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// Standard input, read on a thread of its own, a waiting one (it takes nothing from the
// drawing's budget): each line (and the end) is queued for the event loop and wakes it, so that
// waiting for input waits for both sources at once. When no thread can be had, the run's thread
// reads it where it waits for the window's events (Await), waiting for both at once as well.
class InputThread {
 public:
  InputThread(int descriptor, bool terminal) : descriptor_(descriptor), terminal_(terminal) {
    if (stop_.ends[0] >= 0) threaded_ = reader_.Start([this](int) { Run(); }) == 1;
  }
  ~InputThread() {
    if (reader_.started() > 0) {
      const char stop = 'x';
      while (write(stop_.ends[1], &stop, 1) < 0 && errno == EINTR) {
      }
    }
    // The thread is joined (reader_ goes first), then the pipe is closed.
  }
  InputThread(const InputThread&) = delete;
  InputThread& operator=(const InputThread&) = delete;

  // Hands what arrived to the typed lines, in order. A read error or a line too long is
  // reported here, on the run's own thread, once the lines before it are handed over; so is
  // what the thread threw (not enough memory).
  void TakeInto(TypedLines& typed) {
    std::string problem;
    long long problemLine = 0;
    bool returned = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::string& line : lines_) typed.StreamLine(std::move(line));
      lines_.clear();
      returned = returned_;
      if (!problem_.empty()) {
        problem = std::move(problem_);
        problemLine = linesQueued_ + 1;
        problem_.clear();
      } else if (ended_ && !endTaken_) {
        typed.StreamEnd(terminal_);
        endTaken_ = true;
      }
    }
    if (returned && reader_.started() > 0) reader_.Join();
    if (!problem.empty()) {
      ReportError("standard input", LineWhere(problemLine), problem, "reading the keyboard");
    }
  }

  // No thread reads, and standard input goes on: the run's thread waits for it in Await.
  bool Awaits() const { return !threaded_ && !over_; }
  // Waits until standard input or the display (its descriptor; -1 for none to wait on) has
  // something, and reads what standard input has.
  void Await(int display) {
    pollfd watched[2] = {{descriptor_, POLLIN, 0}, {display, POLLIN, 0}};
    if (poll(watched, display >= 0 ? 2 : 1, -1) < 0) {
      if (errno != EINTR) {
        over_ = true;
        End();
      }
      return;
    }
    if (watched[0].revents != 0 && !ReadSome()) over_ = true;
  }

 private:
  void Run() {
    // However the reading ends, the run's thread hears of it (and of a throw, by Join).
    struct Returned {
      InputThread& input;
      ~Returned() {
        {
          std::lock_guard<std::mutex> lock(input.mutex_);
          input.returned_ = true;
        }
        Wake();
      }
    } returned{*this};
    for (;;) {
      pollfd watched[2] = {{descriptor_, POLLIN, 0}, {stop_.ends[0], POLLIN, 0}};
      if (poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        End();
        return;
      }
      if (watched[1].revents != 0) return;
      if (watched[0].revents != 0 && !ReadSome()) return;
    }
  }

  // Reads what standard input has; false once it is over: the end queued, or the problem kept.
  // Lines are read as the keyboard reads them (console.h): bounded, blanks collapsed.
  bool ReadSome() {
    std::array<char, 4096> bytes;
    const ssize_t got = read(descriptor_, bytes.data(), bytes.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got < 0) {
      Fail(std::string("cannot read: ") + std::strerror(errno));
      return false;
    }
    if (got == 0) {
      End();
      return false;
    }
    const char* from = bytes.data();
    const char* const end = from + got;
    while (from != end) {
      const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end - from));
      const char* const stop = newline != nullptr ? newline : end;
      if (!partial_.Append(from, static_cast<std::size_t>(stop - from))) {
        Fail(KeyboardLine::TooLong());
        return false;
      }
      from = stop;
      if (newline != nullptr) {
        Queue(std::move(partial_.text()));
        partial_.text().clear();
        ++from;
      }
    }
    return true;
  }

  void End() {
    // A last line without its line end.
    if (!partial_.text().empty()) Queue(std::move(partial_.text()));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    Wake();
  }

  void Fail(std::string problem) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      problem_ = std::move(problem);
    }
    Wake();
  }

  void Queue(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(std::move(line));
      ++linesQueued_;
    }
    Wake();
  }

  static void Wake() {
    SDL_Event event{};
    event.type = WakeEvent();
    SDL_PushEvent(&event);
  }

  // The pipe that stops the thread; closed once the thread has been joined.
  struct StopPipe {
    int ends[2] = {-1, -1};
    StopPipe() {
      if (pipe(ends) != 0) ends[0] = ends[1] = -1;
    }
    ~StopPipe() {
      for (int end : ends) {
        if (end >= 0) close(end);
      }
    }
  };

  int descriptor_;
  bool terminal_;
  KeyboardLine partial_;
  bool threaded_ = false;  // the thread reads; else the run's thread, in Await
  bool over_ = false;      // Await's standard input has ended or failed
  std::mutex mutex_;
  std::vector<std::string> lines_;
  bool ended_ = false;
  bool endTaken_ = false;
  bool returned_ = false;      // the thread has returned (or thrown)
  std::string problem_;        // a read error or a line too long, for the run's thread
  long long linesQueued_ = 0;  // lines of standard input handed over so far
  StopPipe stop_;
  WorkerThreads reader_{1, ThreadUse::kWaiting};
};

// The help card: the keys and the mouse.
const std::vector<std::string_view> kHelp = {
    "korvep: keys and mouse",
    "",
    "two numbers, Enter    find an area and draw it in the next colour",
    "a name, Enter         the same by the area's name (its beginning will do)",
    "click on the map      the same for the area there",
    "Backspace, Escape     edit the typed line, clear it",
    "F1                    this help (F1 or Escape hides it)",
    "F2                    the legend: colours and searches (F2 or Escape hides it)",
    "F12, Ctrl-S           save the screen as korvep-1.png, korvep-2.png, ...",
    "Ctrl-C                copy the point and the area of the title",
    "Ctrl-V                paste into the typed line",
    "Ctrl-D                end the input (at the start of a line)",
    "wheel, PageUp/Down    zoom in and out",
    "drag, arrows          move the view",
    "Home                  the start view",
    "Ctrl-Q, close         end the run",
};

// The size of a window that shows a screen of `width` by `height` pixels in `room`: the largest
// whole scale that fits, or the screen scaled down to fit.
SDL_Point FittingSize(int width, int height, SDL_Point room) {
  if (room.x <= 0 || room.y <= 0) return {width, height};
  const int scale = std::min(room.x / width, room.y / height);
  if (scale >= 1) return {width * scale, height * scale};
  const double fit =
      std::min(static_cast<double>(room.x) / width, static_cast<double>(room.y) / height);
  return {std::max(1, static_cast<int>(width * fit)), std::max(1, static_cast<int>(height * fit))};
}

class WindowDevice final : public ScreenDevice, public LineSource, private TypingEcho {
 public:
  // Takes SDL with the objects: the device's end gives it back.
  WindowDevice(SdlOwned<SDL_Window> window, SdlOwned<SDL_Renderer> renderer,
               SdlOwned<SDL_Texture> texture, int input, bool mustFinish)
      : window_(std::move(window)),
        renderer_(std::move(renderer)),
        texture_(std::move(texture)),
        input_(input),
        mustFinish_(mustFinish),
        schedule_(Microseconds, kShowingInterval) {}
  ~WindowDevice() override { Shut(); }

  bool Open(const Screen& screen) override {
    if (window_ == nullptr) return false;
    screen_ = &screen;
    thread_ = std::this_thread::get_id();
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      const Rgb& c = screen.palette()[i];
      colours_[i] = 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
                    static_cast<std::uint32_t>(c.g) << 8 | c.b;
    }
    // The X events come through as well, so that a window destroyed by another program (not
    // asked to close) ends the input as a close does.
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(window_.get(), &system) && system.subsystem == SDL_SYSWM_X11) {
      x11Window_ = system.info.x11.window;
      display_ = XConnectionNumber(system.info.x11.display);
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    SDL_ShowWindow(window_.get());
    FitDecorations();
    SDL_StartTextInput();
    SetKeyboardLines(this);
    ShowTitle();
    struct stat status;
    if (input_ >= 0 && fstat(input_, &status) == 0 &&
        (!S_ISCHR(status.st_mode) || isatty(input_) != 0)) {
      stdin_ = std::make_unique<InputThread>(input_, isatty(input_) != 0);
    }
    changed_ = true;
    Pump();
    Show();
    return true;
  }

  void Text(int, int, std::string_view) override {}

  void Appear() override {
    SDL_ShowWindow(window_.get());
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderPresent(renderer_.get());
  }

  void Present(const Screen& screen) override {
    // Drawing layers put on the screen by other threads are shown by the next showing here.
    if (std::this_thread::get_id() != thread_) return;
    screen_ = &screen;
    changed_ = true;
    if (window_ == nullptr || !schedule_.Due()) return;
    Pump();
    // Closed while the map is drawn: nothing more is to be seen, and the run ends now, unless
    // it must finish the picture for its screenshot.
    if (hidden_ && !mustFinish_) {
      throw RunEnd{kStatusDone, std::string("done\n") + kLastLine, ""};
    }
    if (typed_.waiting() || aheadShown_) {
      const std::string ahead = typed_.Ahead();
      aheadShown_ = !ahead.empty();
      note_ = aheadShown_ ? "typed ahead: " + TypedLines::Utf8(ahead) : "";
      ShowTitle();
    }
    // A new view is drawn ahead, on other threads where the map allows, and shown once whole.
    if (!redrawing_) Show();
    if (!wishes_.empty() && DrawingMayBeGivenUp()) {
      NewViewWishes wishes{std::move(wishes_)};
      wishes_.clear();
      throw wishes;
    }
  }

  // The screen is copied while the drawing is held off it; the copy is put on the display once
  // the drawing goes on (a showing's round trip to the display server, some 0.5 to 3 ms, then
  // holds nothing up). Where the showing ends the run or the pass, the next showing puts it.
  // On the run's thread alone, as Present (before Open, on the thread that is about to open it).
  void Holding() override {
    if (thread_ == std::thread::id{} || std::this_thread::get_id() == thread_) held_ = true;
  }
  void AfterShowing() override {
    if (thread_ != std::thread::id{} && std::this_thread::get_id() != thread_) return;
    held_ = false;
    if (putDue_ && std::uncaught_exceptions() == 0) Put();
  }

  bool ShowsDrawing() const override { return !redrawing_; }
  bool ShowDue() const override { return window_ != nullptr && schedule_.Due(); }

  bool Close() override {
    Shut();
    return true;
  }

  void Tell(std::string_view note) override {
    note_ = note;
    aheadShown_ = false;
    ShowTitle();
  }
  void Kinds(std::vector<LegendEntry> kinds) override {
    kinds_ = std::move(kinds);
    if (overlay_ == Overlay::kLegend) exposed_ = true;
  }
  void Searched(LegendEntry search) override {
    searches_.push_back(std::move(search));
    if (overlay_ == Overlay::kLegend) exposed_ = true;
  }

  // The keyboard: waits for a line from either source, showing the picture first. The pointer
  // is answered here, where the program waits at the prompt; a click is answered in its turn
  // among the lines, once the answers are prepared (they may read the whole search file), and
  // while they are being prepared the events are polled.
  bool Next(std::string_view& line) override {
    if (aheadShown_) Tell("");
    LookAtPointer();
    for (;;) {
      if (stdin_) stdin_->TakeInto(typed_);
      switch (typed_.Next(line_, *this)) {
        case TypedLines::Take::kLine:
          if (typed_.lastFromStream()) {
            ++streamLines_;
          } else {
            ++typedLines_;
          }
          line = line_;
          return true;
        case TypedLines::Take::kEnd:
          return false;
        case TypedLines::Take::kWaiting:
          break;
      }
      if (ChangeView()) continue;
      const bool clickWaited = clickWaiting_;
      const bool preparing = AnswerPointer();
      if (clickWaited && !clickWaiting_) continue;  // the click can be answered now
      if (window_ == nullptr) return false;
      Show();
      SDL_Event event;
      if (preparing) {
        while (window_ != nullptr && SDL_PollEvent(&event) != 0) Handle(event);
        continue;
      }
      if (stdin_ && stdin_->Awaits()) {
        // No thread reads standard input: it is waited for here, with the window's events.
        if (SDL_PollEvent(&event) != 0) {
          Handle(event);
        } else {
          stdin_->Await(display_);
        }
        continue;
      }
      if (SDL_WaitEvent(&event) == 0) return false;
      Handle(event);
    }
  }

  bool LastFrom(std::string& name, long long& line) const override {
    if (typed_.lastFromStream()) {
      name = "standard input";
      line = streamLines_;
    } else {
      name = "the window";
      line = typedLines_;
    }
    return true;
  }

 private:
  enum class Overlay { kNone, kHelp, kLegend };

  void Put(std::string_view cells) override { puttext(cells); }
  void Erase(int count) override {
    int row = 0, column = 0;
    TextPosition(row, column);
    const auto back = static_cast<std::int16_t>(std::clamp(column - count, 1, 32767));
    const auto at = static_cast<std::int16_t>(std::clamp(row, 1, 32767));
    settextpos(at, back);
    puttext(std::string(static_cast<std::size_t>(count), ' '));
    settextpos(at, back);
  }
  bool ClickTypes(double x, double y, std::string& typed) override {
    PointerAnswers* answers = CurrentPointerAnswers();
    if (answers == nullptr || hidden_ || window_ == nullptr) {
      typed.clear();
      return true;
    }
    if (!prepared_) {
      clickWaiting_ = true;
      return false;
    }
    // (x, y) is the world point clicked; a pixel's size is the view's now.
    double originX = 0, originY = 0, stepX = 0, stepY = 0;
    if (!WorldPixel(0, 0, originX, originY, stepX, stepY)) {
      typed.clear();
      return true;
    }
    typed = answers->At(x, y, stepX, stepY).typed;
    return true;
  }
  bool Takes(std::string& line, std::string& why) override {
    PointerAnswers* answers = CurrentPointerAnswers();
    if (answers == nullptr || answers->Takes(line, why)) {
      if (!note_.empty()) Tell("");
      return true;
    }
    return false;
  }

  // Where the pointer at (x, y) of the window lies on the screen, in pixels whose centres are
  // whole numbers; false off the picture.
  // The window's size in its units and the renderer's in pixels.
  struct Sizes {
    int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
  };
  // False while no picture is shown, or the window has no size.
  bool PictureShown(Sizes& sizes) const {
    if (screen_ == nullptr || shown_.w <= 0 || shown_.h <= 0) return false;
    SDL_GetWindowSize(window_.get(), &sizes.windowWidth, &sizes.windowHeight);
    SDL_GetRendererOutputSize(renderer_.get(), &sizes.outputWidth, &sizes.outputHeight);
    return sizes.windowWidth > 0 && sizes.windowHeight > 0;
  }

  bool ScreenPoint(int x, int y, double& px, double& py) const {
    Sizes sizes;
    if (!PictureShown(sizes)) return false;
    // The renderer may have more pixels than the window has units (a high-density desktop).
    const double ox = (x + 0.5) * sizes.outputWidth / sizes.windowWidth - shown_.x;
    const double oy = (y + 0.5) * sizes.outputHeight / sizes.windowHeight - shown_.y;
    if (ox < 0 || oy < 0 || ox >= shown_.w || oy >= shown_.h) return false;
    px = ox * screen_->width() / shown_.w - 0.5;
    py = oy * screen_->height() / shown_.h - 0.5;
    return true;
  }

  // Hands the view wishes to the program, which draws the screen again; then the typed line is
  // echoed again after the prompt, and the title is asked anew. True when there were wishes.
  bool ChangeView() {
    ViewChanges* changes = CurrentViewChanges();
    if (wishes_.empty() || changes == nullptr || hidden_ || window_ == nullptr) {
      wishes_.clear();
      return false;
    }
    std::vector<ViewWish> wishes = std::move(wishes_);
    wishes_.clear();
    WorldPixel(0, 0, shownOrigin_[0], shownOrigin_[1], shownStep_[0], shownStep_[1]);
    redrawing_ = true;
    try {
      changes->Change(wishes);
    } catch (...) {
      redrawing_ = false;
      throw;
    }
    redrawing_ = false;
    typed_.EchoAgain(*this);
    changed_ = true;
    Show();
    pointerMoved_ = true;
    return true;
  }

  void Wish(ViewWish::Kind kind, double factor, double x, double y) {
    // Moves one after the other are one move.
    if (kind == ViewWish::Kind::kMove && !wishes_.empty() &&
        wishes_.back().kind == ViewWish::Kind::kMove) {
      wishes_.back().x += x;
      wishes_.back().y += y;
      return;
    }
    wishes_.push_back({kind, factor, x, y});
  }

  // A zoom about the screen's pixel under the window's point (x, y), or about the centre when
  // that lies off the picture.
  void ZoomAt(int x, int y, double factor) {
    if (screen_ == nullptr) return;
    double px = 0, py = 0;
    if (!ScreenPoint(x, y, px, py)) return ZoomAtCentre(factor);
    Wish(ViewWish::Kind::kZoom, factor, px, py);
  }

  void ZoomAtCentre(double factor) {
    if (screen_ == nullptr) return;
    Wish(ViewWish::Kind::kZoom, factor, (screen_->width() - 1) / 2.0,
         (screen_->height() - 1) / 2.0);
  }

  // Screen pixels per window unit, across and down.
  void PixelsPerUnit(double& across, double& down) const {
    across = down = 1.0;
    Sizes sizes;
    if (!PictureShown(sizes)) return;
    across =
        static_cast<double>(sizes.outputWidth) / sizes.windowWidth * screen_->width() / shown_.w;
    down =
        static_cast<double>(sizes.outputHeight) / sizes.windowHeight * screen_->height() / shown_.h;
  }

  // The left button: a press that does not move is a click, one that moves drags the view.
  void Pressed(int x, int y) {
    pressed_ = true;
    dragging_ = false;
    pressX_ = dragX_ = x;
    pressY_ = dragY_ = y;
  }

  void Dragged(int x, int y) {
    if (!pressed_) return;
    if (!dragging_ && std::abs(x - pressX_) <= kDragStart && std::abs(y - pressY_) <= kDragStart) {
      return;
    }
    dragging_ = true;
    double across = 1, down = 1;
    PixelsPerUnit(across, down);
    Wish(ViewWish::Kind::kMove, 1.0, (x - dragX_) * across, (y - dragY_) * down);
    dragX_ = x;
    dragY_ = y;
  }

  void Released() {
    if (!pressed_) return;
    pressed_ = false;
    // A click takes its turn among the lines; one while the map is drawn waits for the prompt
    // with them, as the world point of the picture it was made on.
    double px = 0, py = 0, wx = 0, wy = 0;
    if (!dragging_ && ScreenPoint(pressX_, pressY_, px, py) && ShownWorldPoint(px, py, wx, wy)) {
      typed_.Click(wx, wy);
    }
  }

  // The world point at a pixel of the picture shown: the session's mapping, except while a new
  // view is drawn ahead, when the picture shown is still the one of the view before.
  bool ShownWorldPoint(double px, double py, double& wx, double& wy) const {
    if (!redrawing_) return WorldPoint(px, py, wx, wy);
    wx = shownOrigin_[0] + px * shownStep_[0];
    wy = shownOrigin_[1] + py * shownStep_[1];
    return true;
  }

  // The prompt names the point under the pointer at once, also when it has not moved since it
  // came into the window.
  void LookAtPointer() {
    if (window_ == nullptr || SDL_GetMouseFocus() != window_.get()) return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    pointerOn_ = ScreenPoint(x, y, pointerX_, pointerY_);
    pointerMoved_ = true;
  }

  // Answers the pointer: the title for where it stands, and the preparing of the answers that
  // a click waits for. True while they are still being prepared for something asked.
  bool AnswerPointer() {
    PointerAnswers* answers = CurrentPointerAnswers();
    if (answers == nullptr || hidden_ || window_ == nullptr) {
      clickWaiting_ = false;
      return false;
    }
    if (!pointerMoved_ && !clickWaiting_) return false;
    if (!prepared_) prepared_ = answers->Prepare();
    if (pointerMoved_) {
      point_ = pointerOn_ ? Ask(*answers, pointerX_, pointerY_).title : "";
      ShowTitle();
      if (prepared_) pointerMoved_ = false;
    }
    if (!prepared_) return true;
    clickWaiting_ = false;
    return false;
  }

  static PointerAnswer Ask(PointerAnswers& answers, double px, double py) {
    double wx = 0, wy = 0, stepX = 0, stepY = 0;
    if (!WorldPixel(px, py, wx, wy, stepX, stepY)) return {};
    return answers.At(wx, wy, stepX, stepY);
  }

  // The world point at pixel (px, py) of the session's mapping, and the world step of a pixel
  // from there; false without a session.
  static bool WorldPixel(double px, double py, double& wx, double& wy, double& stepX,
                         double& stepY) {
    double nextX = 0, nextY = 0;
    if (!WorldPoint(px, py, wx, wy) || !WorldPoint(px + 1, py + 1, nextX, nextY)) return false;
    stepX = nextX - wx;
    stepY = nextY - wy;
    return true;
  }

  // "korvep", what is said of the point under the pointer, and the last note; with neither, where
  // to find the keys.
  void ShowTitle() {
    std::string title = "korvep";
    if (!point_.empty()) title += " - " + point_;
    if (!note_.empty()) title += " - " + note_;
    if (point_.empty() && note_.empty()) title += " - F1 for the keys";
    if (title == title_ || window_ == nullptr) return;
    title_ = title;
    SDL_SetWindowTitle(window_.get(), title_.c_str());
  }

  void Pump() {
    SDL_Event event;
    while (window_ != nullptr && SDL_PollEvent(&event) != 0) Handle(event);
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        Hide();
        break;
      case SDL_SYSWMEVENT:
        if (event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
            event.syswm.msg->msg.x11.event.type == DestroyNotify &&
            event.syswm.msg->msg.x11.event.xdestroywindow.window == x11Window_) {
          Hide();
        }
        break;
      case SDL_WINDOWEVENT:
        FitDecorations();
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            Hide();
            break;
          case SDL_WINDOWEVENT_LEAVE:
            pointerOn_ = false;
            pointerMoved_ = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            exposed_ = true;
            schedule_.Hurry();
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEMOTION:
        pointerOn_ = ScreenPoint(event.motion.x, event.motion.y, pointerX_, pointerY_);
        pointerMoved_ = true;
        Dragged(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) Pressed(event.button.x, event.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) Released();
        break;
      case SDL_MOUSEWHEEL: {
        const int notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches != 0) {
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          ZoomAt(x, y, std::pow(kWheelZoom, notches));
        }
        break;
      }

      case SDL_TEXTINPUT:
        typed_.Type(event.text.text);
        break;
      case SDL_KEYDOWN:
        Key(event.key.keysym);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        exposed_ = true;
        changed_ = true;
        break;
      default:
        break;
    }
  }

  void Key(const SDL_Keysym& key) {
    const bool control = (key.mod & KMOD_CTRL) != 0;
    switch (key.sym) {
      case SDLK_BACKSPACE:
        typed_.Backspace();
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        typed_.Enter();
        break;
      case SDLK_ESCAPE:
        if (overlay_ != Overlay::kNone) {
          ShowOverlay(Overlay::kNone);
        } else {
          typed_.Clear();
        }
        break;
      case SDLK_F1:
        ShowOverlay(overlay_ == Overlay::kHelp ? Overlay::kNone : Overlay::kHelp);
        break;
      case SDLK_F2:
        ShowOverlay(overlay_ == Overlay::kLegend ? Overlay::kNone : Overlay::kLegend);
        break;
      case SDLK_F12:
        SaveScreen();
        break;
      case SDLK_s:
        if (control) SaveScreen();
        break;
      case SDLK_d:
        if (control) typed_.EndKey();
        break;
      case SDLK_q:
        if (control) Hide();
        break;
      case SDLK_v:
        if (control) Paste();
        break;
      case SDLK_c:
        if (control && !point_.empty()) SDL_SetClipboardText(point_.c_str());
        break;
      case SDLK_PAGEUP:
        ZoomAtCentre(kPageZoom);
        break;
      case SDLK_PAGEDOWN:
        ZoomAtCentre(1.0 / kPageZoom);
        break;
      case SDLK_LEFT:
      case SDLK_RIGHT:
      case SDLK_UP:
      case SDLK_DOWN:
        if (screen_ != nullptr) {
          // The view goes the arrow's way: the picture the other.
          const double x = screen_->width() / 10.0, y = screen_->height() / 10.0;
          Wish(ViewWish::Kind::kMove, 1.0,
               key.sym == SDLK_LEFT    ? x
               : key.sym == SDLK_RIGHT ? -x
                                       : 0.0,
               key.sym == SDLK_UP     ? y
               : key.sym == SDLK_DOWN ? -y
                                      : 0.0);
        }
        break;
      case SDLK_HOME:
        Wish(ViewWish::Kind::kStart, 1.0, 0.0, 0.0);
        break;
      default:
        break;
    }
  }

  // Pasted text is typed: its line ends are Enter.
  void Paste() {
    if (SDL_HasClipboardText() != SDL_TRUE) return;
    const SdlOwned<char> text(SDL_GetClipboardText());
    if (text == nullptr) return;
    std::string_view rest(text.get());
    for (;;) {
      const std::size_t end = rest.find('\n');
      std::string_view part = rest.substr(0, end);
      if (part.ends_with('\r')) part.remove_suffix(1);
      if (!part.empty()) typed_.Type(part);
      if (end == std::string_view::npos) break;
      typed_.Enter();
      rest.remove_prefix(end + 1);
    }
  }

  // The screen as it stands now, as korvep-N.png in the working folder: the first N whose file
  // is not there and is none of the run's.
  void SaveScreen() {
    namespace fs = std::filesystem;
    const fs::path& screenshot = Context().screen.screenshot;
    std::error_code error;
    for (int n = 1; n < 100000; ++n) {
      const fs::path file = "korvep-" + std::to_string(n) + ".png";
      if (fs::symlink_status(file, error).type() != fs::file_type::not_found) continue;
      if (!screenshot.empty() && fs::absolute(screenshot, error).lexically_normal() ==
                                     fs::absolute(file, error).lexically_normal()) {
        continue;
      }
      const std::string problem = Graphics().WriteScreenshot(file);
      Tell(problem.empty() ? "saved " + file.string()
                           : "cannot save " + file.string() + ": " + problem);
      return;
    }
    Tell("cannot save the screen: no free name korvep-N.png");
  }

  void ShowOverlay(Overlay overlay) {
    overlay_ = overlay;
    exposed_ = true;
    schedule_.Hurry();
  }

  // Closing the window ends the input; the window goes at once.
  void Hide() {
    if (hidden_) return;
    hidden_ = true;
    typed_.Closed();
    SDL_HideWindow(window_.get());
  }

  // The window made as big as the usable desktop is made smaller, once, to leave room for the
  // window manager's frame when that is known (some time after the window is shown, from the
  // window manager); a window the operator sized is left alone.
  void FitDecorations() {
    if (fitted_ || screen_ == nullptr) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_Rect usable;
    if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right == 0 || SDL_GetDisplayUsableBounds(0, &usable) != 0) {
      return;
    }
    fitted_ = true;
    const Screen& screen = *screen_;
    const SDL_Point room{usable.w - left - right, usable.h - top - bottom};
    const SDL_Point size = FittingSize(screen.width(), screen.height(), room);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_.get(), &width, &height);
    if (width <= size.x && height <= size.y) return;
    SDL_SetWindowSize(window_.get(), size.x, size.y);
    SDL_SetWindowPosition(window_.get(), usable.x + left + (room.x - size.x) / 2,
                          usable.y + top + (room.y - size.y) / 2);
  }

  void Show() {
    if (window_ == nullptr || hidden_ || screen_ == nullptr || (!changed_ && !exposed_)) {
      if (putDue_ && !held_) Put();
      return;
    }
    shownFrom_ = schedule_.Now();
    const Screen& screen = *screen_;
    if (changed_) {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < screen.height(); ++y) {
          const std::uint8_t* from = screen.row(y);
          auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * pitch);
          for (int x = 0; x < screen.width(); ++x) to[x] = colours_[from[x]];
        }
        SDL_UnlockTexture(texture_.get());
      }
    }
    changed_ = exposed_ = false;
    putDue_ = true;
    if (!held_) Put();
  }

  // The texture on the display: what a showing does once the screen is copied.
  void Put() {
    putDue_ = false;
    if (window_ == nullptr || hidden_ || screen_ == nullptr) return;
    const Screen& screen = *screen_;
    // The largest whole scale that fits, centred; smoothly smaller when even 1 does not fit.
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    const SDL_Point size = FittingSize(screen.width(), screen.height(), {width, height});
    SDL_SetTextureScaleMode(texture_.get(),
                            size.x >= screen.width() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_Rect to{(width - size.x) / 2, (height - size.y) / 2, size.x, size.y};
    // Black bars where the picture leaves room; the picture itself is copied over, not blended.
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    const SDL_Rect bars[4] = {{0, 0, width, to.y},
                              {0, to.y + to.h, width, height - to.y - to.h},
                              {0, to.y, to.x, to.h},
                              {to.x + to.w, to.y, width - to.x - to.w, to.h}};
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_.get(), &bar);
    }
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &to);
    shown_ = to;
    if (overlay_ != Overlay::kNone) ShowCard(width, height, size.x / screen.width());
    SDL_RenderPresent(renderer_.get());
    schedule_.Shown(shownFrom_);
  }

  // A line of the card: a colour swatch (or none) and a text (UTF-8).
  struct CardLine {
    int colour = -1;
    std::string text;
  };

  std::vector<CardLine> CardLines() const {
    std::vector<CardLine> lines;
    if (overlay_ == Overlay::kHelp) {
      for (std::string_view text : kHelp) lines.push_back({-1, std::string(text)});
      return lines;
    }
    lines.push_back({-1, "legend (F2 or Escape hides it)"});
    lines.push_back({-1, ""});
    for (const LegendEntry& kind : kinds_) lines.push_back({kind.colour, kind.text});
    lines.push_back({-1, ""});
    if (searches_.empty()) lines.push_back({-1, "no search made yet"});
    for (const LegendEntry& search : searches_) lines.push_back({search.colour, search.text});
    return lines;
  }

  // The help or the legend over the picture, in the window only: the cells' font on a dark
  // card, at the picture's scale (at least 1), centred.
  void ShowCard(int width, int height, int pictureScale) {
    const std::vector<CardLine> lines = CardLines();
    std::size_t columns = 0;
    for (const CardLine& line : lines) {
      columns = std::max(columns, TypedLines::Cells(line.text).size() + (line.colour >= 0 ? 3 : 0));
    }
    const int cardWidth = static_cast<int>(columns + 2) * kCellWidth;
    const int cardHeight = static_cast<int>(lines.size() + 2) * kCellHeight;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(cardWidth) * cardHeight,
                                      0xFF202830u);
    auto plot = [&](int x, int y, std::uint32_t colour) {
      if (x >= 0 && y >= 0 && x < cardWidth && y < cardHeight) {
        pixels[static_cast<std::size_t>(y) * cardWidth + x] = colour;
      }
    };
    for (int x = 0; x < cardWidth; ++x)
      plot(x, 0, 0xFFC0C0C0u), plot(x, cardHeight - 1, 0xFFC0C0C0u);
    for (int y = 0; y < cardHeight; ++y)
      plot(0, y, 0xFFC0C0C0u), plot(cardWidth - 1, y, 0xFFC0C0C0u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int top = static_cast<int>(i + 1) * kCellHeight;
      int left = kCellWidth;
      if (lines[i].colour >= 0) {
        const std::uint32_t swatch = colours_[static_cast<std::size_t>(lines[i].colour & 0xFF)];
        for (int y = 3; y < kCellHeight - 3; ++y) {
          for (int x = 0; x < 2 * kCellWidth; ++x) plot(left + x, top + y, swatch);
        }
        left += 3 * kCellWidth;
      }
      for (const char c : TypedLines::Cells(lines[i].text)) {
        const std::uint8_t* glyph = CellGlyph(static_cast<std::uint8_t>(c));
        for (int y = 0; y < kCellHeight; ++y) {
          for (int x = 0; x < kCellWidth; ++x) {
            if ((glyph[y] & (0x80 >> x)) != 0) plot(left + x, top + y, 0xFFF0F0F0u);
          }
        }
        left += kCellWidth;
      }
    }
    const SdlOwned<SDL_Texture> card(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                                       SDL_TEXTUREACCESS_STATIC, cardWidth,
                                                       cardHeight));
    if (card == nullptr) return;
    SDL_UpdateTexture(card.get(), nullptr, pixels.data(), cardWidth * 4);
    int scale = std::max(1, pictureScale);
    while (scale > 1 && (cardWidth * scale > width || cardHeight * scale > height)) --scale;
    const SDL_Rect to{(width - cardWidth * scale) / 2, (height - cardHeight * scale) / 2,
                      cardWidth * scale, cardHeight * scale};
    SDL_RenderCopy(renderer_.get(), card.get(), nullptr, &to);
  }

  // The window goes from the desktop at once; what is left of it and of SDL is taken down when
  // the next window is made in the process, or goes with the process (LeftOver).
  void Shut() {
    stdin_.reset();
    if (window_ == nullptr) return;
    SetKeyboardLines(nullptr);
    SDL_StopTextInput();
    SDL_HideWindow(window_.get());
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    Display* x11 = SDL_GetWindowWMInfo(window_.get(), &system) && system.subsystem == SDL_SYSWM_X11
                       ? system.info.x11.display
                       : nullptr;
    if (x11 != nullptr) XFlush(x11);
    LeaveForTheEnd(std::move(texture_), std::move(renderer_), std::move(window_), x11);
  }

  SdlOwned<SDL_Window> window_;
  SdlOwned<SDL_Renderer> renderer_;
  SdlOwned<SDL_Texture> texture_;
  int input_;
  bool mustFinish_;  // a screenshot is to be written: a close does not cut the pass short
  RefreshSchedule schedule_;
  const Screen* screen_ = nullptr;
  std::array<std::uint32_t, 256> colours_{};
  bool changed_ = false;
  bool exposed_ = false;
  bool held_ = false;    // the drawing is held off the screen (Holding)
  bool putDue_ = false;  // the screen is copied, the copy not yet put on the display
  std::uint64_t shownFrom_ = 0;
  bool hidden_ = false;
  bool fitted_ = false;   // made to fit the window manager's frame, or left as it was
  Window x11Window_ = 0;  // the window's X window, 0 on another display system
  int display_ = -1;      // the descriptor of the X display's connection, -1 on another
  TypedLines typed_;
  std::string line_;
  long long typedLines_ = 0, streamLines_ = 0;  // the lines given so far of each input
  std::unique_ptr<InputThread> stdin_;
  // The pointer: where the picture was last shown in the renderer's pixels, where the pointer
  // is on the screen, whether a click waits for the answers, and what the title says.
  SDL_Rect shown_{0, 0, 0, 0};
  bool pointerOn_ = false;
  bool pointerMoved_ = false;
  double pointerX_ = 0, pointerY_ = 0;
  bool clickWaiting_ = false;
  // The view: the wishes not handed over yet, and the left button's press and drag in window
  // units.
  std::vector<ViewWish> wishes_;
  bool redrawing_ = false;  // the screen is being drawn again for a new view
  // Meanwhile the world mapping of the picture shown: the point at pixel (0, 0) and the step of
  // a pixel.
  double shownOrigin_[2] = {0, 0};
  double shownStep_[2] = {0, 0};
  std::thread::id thread_;  // the run's, which opened the device (it may be made on another)
  bool pressed_ = false;
  bool dragging_ = false;
  int pressX_ = 0, pressY_ = 0, dragX_ = 0, dragY_ = 0;
  bool prepared_ = false;
  std::string point_;        // what the answers say of the point under the pointer
  std::string note_;         // the last note for the operator
  bool aheadShown_ = false;  // the note is the typing ahead
  std::string title_ = "korvep";
  // The card over the picture, and what the legend lists.
  Overlay overlay_ = Overlay::kNone;
  std::vector<LegendEntry> kinds_;
  std::vector<LegendEntry> searches_;
};

// The window's size in the desktop's units: the largest whole scale that fits the usable area,
// or the screen scaled down to fit. The window manager's frame is not known yet.
SDL_Point WindowSize(int width, int height) {
  SDL_Rect usable{0, 0, width, height};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    return {width, height};
  }
  return FittingSize(width, height, {usable.w, usable.h});
}

// The X server went away: nothing of the display can be used again, and the X library ends the
// process when this returns. The screenshot asked for is still written; the data files were only
// ever read.
int DisplayLost(Display* display) {
  std::string report = "korvep: display " + Escaped(DisplayString(display)) +
                       ": the connection to the X server was lost (showing the window)\n";
  const std::filesystem::path& screenshot = Context().screen.screenshot;
  if (!screenshot.empty()) {
    std::string problem = Graphics().WriteScreenshot(screenshot);
    if (!problem.empty()) {
      report += "korvep: " + Escaped(screenshot.string()) +
                ": cannot write the screenshot: " + Escaped(problem) + "\n";
    }
  }
  while (write(2, report.data(), report.size()) < 0 && errno == EINTR) {
  }
  _exit(kStatusError);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ScreenDevice* korvep_window_device(
    const ScreenOptions& options, bool demanded, std::string& problem) {
  TakeDownLeftOver();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A window is on a desktop, not a console's framebuffer: X11, and Wayland where its display
  // is named (else its library complains on standard error). SDL_VIDEODRIVER still rules.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER,
                          wayland != nullptr && *wayland != 0 ? "x11,wayland" : "x11",
                          SDL_HINT_DEFAULT);
  // The screen is a palette framebuffer copied once a showing: the software renderer does all
  // that is needed and starts in a few milliseconds, where an OpenGL context may take hundreds
  // (bench/RESULTS.md). SDL_RENDER_DRIVER still rules.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  // The software renderer draws into the window's own surface, shown with X11's shared memory,
  // not through a texture of a second (OpenGL) renderer: making that one loads the OpenGL
  // driver (on a desktop without a graphics card, a compiler of shaders) and took some 110 of
  // the window's 170 ms of start-up on Xvfb. SDL_FRAMEBUFFER_ACCELERATION still rules.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // A click is a search wherever the focus was: SDL would drop a press it takes from the queue
  // within 10 ms of the window's gaining the focus, which during a pass (the events are taken
  // once a showing) drops a click made up to a showing after the focus came, or after the window
  // was shown on a desktop without a window manager, depending on when the events were looked at.
  SDL_SetHintWithPriority(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1", SDL_HINT_DEFAULT);
  // Before SDL's video: SDL keeps the handler it finds and hands the errors it does not want on
  // to it, so this one stands for every X connection of the run in place of Xlib's.
  XSetErrorHandler(ProtocolErrorPassed);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    problem = SDL_GetError();
  } else {
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!demanded && driver != "x11" && driver != "wayland") {
      problem = "no desktop display (" + driver + ")";
    } else {
      const SDL_Point size = WindowSize(options.width, options.height);
      SdlOwned<SDL_Window> window(
          SDL_CreateWindow("korvep", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                           SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
      SdlOwned<SDL_Renderer> renderer(window ? SDL_CreateRenderer(window.get(), -1, 0) : nullptr);
      SdlOwned<SDL_Texture> texture(
          renderer ? SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, options.width, options.height)
                   : nullptr);
      if (texture != nullptr) {
        // The texture's pages are touched (cleared) as SDL makes it; those of the window's surface
        // by the first picture put there, blank (Appear) or the screen.
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_NONE);
        if (driver == "x11") {
          XSetIOErrorHandler(DisplayLost);
          XSetErrorHandler(ProtocolErrorPassed);
        }
        const int input = Context().inputDescriptor;
        return new WindowDevice(std::move(window), std::move(renderer), std::move(texture), input,
                                !Context().screen.screenshot.empty());
      }
      problem = SDL_GetError();
    }
    SDL_Quit();
  }
  return nullptr;
}

}  // namespace korvep
