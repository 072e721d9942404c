/*
 * Runs a private X server and programs under test as child processes, and looks at their windows
 * from outside. The server's constructor learns the display number through a pipe, and the name
 * made from it directs the later shell commands and the Xlib connection. A window id found by
 * title is then passed to the calls that measure, close or capture that window. A started program
 * writes its output to files in its folder, and its process id and reaped flag are shared by the
 * polling, waiting and destruction code, so that it is reaped only once.
 */
#include "support/virtual_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvep::testing {
namespace {

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Needs four bytes from `at` on. The casts to unsigned char keep bytes of 0x80 and more from being
// sign-extended: 00 00 07 80 gives 1920.
std::uint32_t Big32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
  int numbers[2];
  if (pipe(numbers) != 0) {
    problem_ = "no pipe";
    return;
  }
  // Width, height and colour depth: 800 by 600 gives "800x600x24".
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = fork();
  if (server_ == 0) {
    close(numbers[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // The pipe's write end stays open across exec, so Xvfb can be given its number as an argument.
    const std::string fd = std::to_string(numbers[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit leaves the exit handlers and the stdio buffers copied
    // from the test process alone.
    _exit(127);
  }
  // With the parent's copy closed, a server that dies early makes the read below return 0 at once
  // instead of running into the timeout.
  close(numbers[1]);
  // Xvfb writes the display number it took once it accepts connections.
  std::string number;
  pollfd watched{numbers[0], POLLIN, 0};
  // The 10 seconds apply to each wait for a byte, not to the whole number. "99" and a line end
  // give the name ":99".
  while (poll(&watched, 1, 10'000) > 0) {
    char c;
    if (read(numbers[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  close(numbers[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not start (is the xvfb package installed?)";
    Stop();
    return;
  }
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  Stop();
}

void VirtualDisplay::Stop() {
  // The guard makes a second call do nothing, and keeps kill from getting -1, which would signal
  // every process the user may signal.
  if (server_ <= 0) return;
  kill(server_, SIGTERM);
  int status;
  waitpid(server_, &status, 0);
  server_ = -1;
}

std::string VirtualDisplay::Run(const std::string& command) const {
  // The shell applies this assignment to the first simple command of the line only, not to later
  // ones after a pipe or semicolon.
  std::string line = "DISPLAY=" + name_ + " " + command;
  std::string out;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

unsigned long VirtualDisplay::FindWindow(double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The search runs at least once, even when `seconds` is 0.
  do {
    std::string found = Run("xdotool search --onlyvisible --name '^korvep( - .*)?$' 2>/dev/null");
    // With several matches, one id to a line, stoul stops at the first line end and so takes the
    // first id.
    if (!found.empty()) return std::stoul(found);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

VirtualDisplay::Geometry VirtualDisplay::GeometryOf(unsigned long window) const {
  Geometry g;
  std::istringstream shell(Run("xdotool getwindowgeometry --shell " + std::to_string(window)));
  for (std::string line; std::getline(shell, line);) {
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    // For "WIDTH=640" the equals sign is at 5, so atoi starts at 6 and gives 640. Without any
    // output the geometry stays all zero.
    const int value = std::atoi(line.c_str() + equals + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

void VirtualDisplay::RequestClose(unsigned long window) const {
  Display* display = XOpenDisplay(name_.c_str());
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  // Atom numbers belong to one server, so both are looked up on this connection.
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server sends the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  // Closing also flushes the queued request; without it the message could stay in Xlib's buffer.
  XCloseDisplay(display);
}

// The XWD layout: a header of big-endian 32-bit fields (size, version, format, depth, width,
// height, ..., byte order at 7, bits per pixel at 11, bytes per line at 12, colour count at 19),
// the window name, 12 bytes per colour, then the rows.
VirtualDisplay::Capture VirtualDisplay::Grab(unsigned long window) const {
  Capture capture;
  char file[] = "/tmp/korvep-capture-XXXXXX";
  int fd = mkstemp(file);
  if (fd < 0) return capture;
  close(fd);
  // The picture goes through a file because Run appends C strings, which would lose everything
  // behind a NUL byte.
  Run((window == 0 ? std::string("xwd -root") : "xwd -id " + std::to_string(window)) +
      " -silent > " + file);
  const std::string bytes = ReadWhole(file);
  std::remove(file);
  // The last field read below ends at byte 80, so this check covers every header access. Each
  // failure returns a capture of width 0.
  if (bytes.size() < 100) return capture;
  const std::uint32_t headerSize = Big32(bytes, 0);
  // A field's offset is its index times 4: width is field 4, at byte 16.
  const int width = static_cast<int>(Big32(bytes, 16));
  const int height = static_cast<int>(Big32(bytes, 20));
  const bool mostFirst = Big32(bytes, 28) != 0;
  const std::uint32_t bitsPerPixel = Big32(bytes, 44);
  const std::uint32_t bytesPerLine = Big32(bytes, 48);
  const std::uint32_t colours = Big32(bytes, 76);
  // The header size already includes the window name. With 107 bytes and 256 colours the rows
  // start at 107 + 3072 = 3179.
  const std::size_t start = headerSize + colours * 12;
  const std::size_t step = bitsPerPixel / 8;
  // Pixels under 3 bytes have no byte for each colour, and a truncated file would be read past its
  // end.
  if (step < 3 || bytes.size() < start + static_cast<std::size_t>(height) * bytesPerLine) {
    return capture;
  }
  capture.width = width;
  capture.height = height;
  capture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    // Rows advance by the file's bytes per line, which may include padding beyond width times
    // step.
    const char* row = bytes.data() + start + static_cast<std::size_t>(y) * bytesPerLine;
    for (int x = 0; x < width; ++x) {
      const auto* pixel = reinterpret_cast<const unsigned char*>(row) + x * step;
      // Little end first: blue, green, red; else red last but one byte of padding first.
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)) *
                             3;
      // Of 4 bytes with the most significant first, 1 is padding, so red, green and blue are at 1,
      // 2 and 3; with 3 bytes nothing is skipped.
      const std::size_t skip = mostFirst ? step - 3 : 0;
      capture.rgb[at] = mostFirst ? pixel[skip] : pixel[2];
      capture.rgb[at + 1] = pixel[skip + 1];
      capture.rgb[at + 2] = mostFirst ? pixel[skip + 2] : pixel[0];
    }
  }
  return capture;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder, std::optional<std::string> display,
                           const std::string& input)
    : folder_(folder) {
  int pipeEnds[2] = {-1, -1};
  if (input.empty() && pipe(pipeEnds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Comes before the opens and exec, so relative names of the input, the outputs and the program
    // are resolved in `folder`. Status 126 tells this failure from 127, a failed exec.
    if (chdir(folder.c_str()) != 0) _exit(126);
    int in = input.empty() ? pipeEnds[0] : open(input.c_str(), O_RDONLY);
    dup2(in, 0);
    // If the child kept this write end, it would never see the end of its own input after
    // CloseInput.
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("WAYLAND_DISPLAY");
    // Under the sanitizers: the desktop's libraries (the input method's D-Bus connection, modules
    // unloaded at the end) keep allocations to the end that the leak check cannot name. Leaks of
    // the program's own are looked for by the in-process and headless runs.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (display) {
      setenv("DISPLAY", display->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    std::vector<char*> argv;
    // The pointers refer to the strings in `arguments`, which live until exec. execv needs the
    // closing null and does not search PATH.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pipeEnds[0] >= 0) close(pipeEnds[0]);
  // Stays -1 when a file is the input, which turns Write and CloseInput into no-ops.
  input_ = pipeEnds[1];
}

ChildProcess::~ChildProcess() {
  CloseInput();
  // Once reaped, the process id may belong to another process, so it must not be signalled.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
}

void ChildProcess::Write(const std::string& text) {
  if (input_ >= 0 && write(input_, text.data(), text.size()) < 0) CloseInput();
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  // Forgetting the number keeps a second call from closing an unrelated file that was given the
  // same one.
  input_ = -1;
}

std::optional<int> ChildProcess::Wait(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Checked before the deadline, so a child that has already ended gives its status even with 0
    // seconds.
    if (!Running()) return exitStatus_;
    int status = 0;
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      // exitStatus_ stays empty after the kill, so later calls return nullopt too.
      reaped_ = true;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool ChildProcess::Running() {
  if (reaped_) return false;
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs. When it returns the id, the child is
  // reaped and its status can't be fetched again, so it is kept here.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  reaped_ = true;
  if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
  return false;
}

std::string ChildProcess::out() const {
  return ReadWhole(folder_ / "out.txt");
}
std::string ChildProcess::err() const {
  return ReadWhole(folder_ / "err.txt");
}

double ChildProcess::CpuSeconds() const {
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid_) + "/stat");
  // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
  std::size_t close = stat.rfind(')');
  // No stat entry can be read, as after the child was reaped.
  if (close == std::string::npos) return -1;
  // Skips the parenthesis and the blank behind it, so the first word read is field 3, where the
  // count starts. The command's own name may hold blanks and parentheses, hence the search from
  // the end.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  // At 100 ticks a second, 150 user and 50 system ticks give 2 seconds.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace korvep::testing
