// korvep-bench-wheel WINDOW X Y COUNT
// The time from a wheel event to the new view shown: sends the window a notch of the wheel at
// (X, Y) of it (up and down in turn, so that the view goes back and forth) and waits until its
// title changes, which it does once the screen has been drawn again on the new view and shown.
// Prints each time in milliseconds, one a line. The window must show a place in its title
// already (the pointer over the map, at the prompt).

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string TitleOf(Display* display, Window window, Atom name, Atom utf8) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return title;
}

void Send(Display* display, Window window, int type, unsigned int button, int x, int y) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.subwindow = None;
  event.xbutton.time = CurrentTime;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.same_screen = True;
  event.xbutton.button = button;
  event.xbutton.state = type == ButtonRelease ? (button == 4 ? Button4Mask : Button5Mask) : 0;
  XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
             &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: korvep-bench-wheel WINDOW X Y COUNT\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "korvep-bench-wheel: cannot open the display\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), count = std::atoi(argv[4]);
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XSelectInput(display, window, PropertyChangeMask);
  for (int i = 0; i < count; ++i) {
    const std::string before = TitleOf(display, window, name, utf8);
    const unsigned int button = i % 2 == 0 ? 4 : 5;
    const auto start = std::chrono::steady_clock::now();
    Send(display, window, ButtonPress, button, x, y);
    Send(display, window, ButtonRelease, button, x, y);
    XFlush(display);
    for (;;) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == PropertyNotify && event.xproperty.atom == name &&
          TitleOf(display, window, name, utf8) != before) {
        break;
      }
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.2f\n", took.count());
  }
  XCloseDisplay(display);
  return 0;
}
