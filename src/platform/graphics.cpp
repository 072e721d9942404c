// Unfinished: every call succeeds and draws nothing.
#include "platform/graphics.h"

#include <cassert>

#include "platform/screen.h"
#include "platform/screen_device.h"

namespace korvep {

struct GraphicsSession::State {
  std::unique_ptr<ScreenDevice> device;
  Screen screen;
  bool graphics = false;
};

namespace {
// Not owned: the constructor sets it and the destructor clears it. Only one session should live at
// a time, since a later one takes the pointer over and the end of either clears it.
GraphicsSession* session = nullptr;
}

GraphicsSession::GraphicsSession(std::unique_ptr<ScreenDevice> device, int width, int height)
    : state_(new State{std::move(device), Screen(width, height)}) {
  session = this;
}
GraphicsSession::~GraphicsSession() { session = nullptr; }
const Screen& GraphicsSession::screen() const { return state_->screen; }
bool GraphicsSession::inGraphicsMode() const { return state_->graphics; }

// The assert is gone under NDEBUG, so a session must exist before any call that comes through
// here.
GraphicsSession& Graphics() {
  assert(session != nullptr);
  return *session;
}

// Any mode but kDefaultMode counts as graphics: -3 sets the flag, -1 clears it.
std::int16_t setvideomode(std::int16_t mode) {
  Graphics().state().graphics = mode != kDefaultMode;
  return 1;
}
std::int16_t setwindow(std::int16_t, double, double, double, double) { return 1; }
// Read as the previous colour, 0 is a valid answer; failure would be -1.
std::int16_t setcolor(std::int16_t) { return 0; }
std::int16_t settextcolor(std::int16_t) { return 0; }
void settextpos(std::int16_t, std::int16_t) {}
void puttext(std::string_view) {}
void setpos_w(double, double) {}
std::int16_t lineto_w(double, double) { return 1; }
std::int16_t rectangle(std::int16_t, double, double, double, double) { return 1; }
std::int16_t ellipse(std::int16_t, double, double, double, double) { return 1; }
std::int16_t loadfonts(std::string_view) { return 1; }
std::int16_t selectfont(std::string_view) { return 0; }
void putfonttext(std::string_view) {}

}  // namespace korvep
