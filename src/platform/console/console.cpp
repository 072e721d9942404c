#include "platform/console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <string>

#include "platform/run/error_report.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

// The run's keyboard lines: a window's typing and standard input while a window device has set
// them, else the run's input.
struct KeyboardLines {
  LineSource* lines = nullptr;
};

constexpr std::string_view kInputName = "standard input";
constexpr std::string_view kReading = "reading the keyboard";

// The keyboard's own lines, from the process's standard input descriptor or, in a test, from the
// run's input stream, read in pieces as a KeyboardLine. A line too long, and a read error, end
// the run with a report naming the line.
class StreamLines final : public LineSource {
 public:
  bool Next(std::string_view& line) override {
    if (LineSource* window = State().Get<KeyboardLines>().lines) {
      from_.clear();
      const bool got = window->Next(line);
      // A source that gave itself up while asked (a window that could not be had after all)
      // leaves the line to the run's input.
      if (got || State().Get<KeyboardLines>().lines == window) {
        if (got) window->LastFrom(from_, fromLine_);
        return got;
      }
    }
    from_.clear();
    line_.text().clear();
    ++lineNumber_;
    const bool got = Context().inputDescriptor >= 0 ? FromDescriptor(Context().inputDescriptor)
                                                    : FromStream(Context().input);
    if (!got) return false;
    line = line_.text();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

  bool LastFrom(std::string& name, long long& line) const override {
    if (from_.empty()) return false;
    name = from_;
    line = fromLine_;
    return true;
  }

 private:
  void Append(const char* bytes, std::size_t count) {
    if (!line_.Append(bytes, count)) {
      ReportError(kInputName, LineWhere(lineNumber_), KeyboardLine::TooLong(), kReading);
    }
  }

  // True with a line in line_; false at the end of the input with nothing before it.
  bool FromDescriptor(int descriptor) {
    bool any = false;
    for (;;) {
      if (start_ == end_) {
        const ssize_t got = ::read(descriptor, buffer_, sizeof buffer_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          // A descriptor left without blocking by whoever gave it: wait for it here.
          pollfd wanted{descriptor, POLLIN, 0};
          ::poll(&wanted, 1, -1);
          continue;
        }
        if (got < 0) {
          ReportError(kInputName, LineWhere(lineNumber_),
                      std::string("cannot read: ") + std::strerror(errno), kReading);
        }
        if (got == 0) return any;
        start_ = 0;
        end_ = static_cast<std::size_t>(got);
      }
      any = true;
      const char* from = buffer_ + start_;
      const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - start_));
      const std::size_t count =
          newline != nullptr ? static_cast<std::size_t>(newline - from) : end_ - start_;
      Append(from, count);
      start_ += count;
      if (newline != nullptr) {
        ++start_;
        return true;
      }
    }
  }

  bool FromStream(std::istream* input) {
    if (input == nullptr) return false;
    std::streambuf* buffer = input->rdbuf();
    bool any = false;
    for (;;) {
      int next = std::char_traits<char>::eof();
      try {
        if (buffer != nullptr) next = buffer->sbumpc();
      } catch (const std::ios_base::failure& failure) {
        ReportError(kInputName, LineWhere(lineNumber_),
                    std::string("cannot read: ") + failure.what(), kReading);
      }
      if (next == std::char_traits<char>::eof()) return any;
      any = true;
      if (next == '\n') return true;
      const char c = static_cast<char>(next);
      Append(&c, 1);
    }
  }

  KeyboardLine line_;
  long long lineNumber_ = 0;
  // Where the window's source said the last line came from; empty for the run's input.
  std::string from_;
  long long fromLine_ = 0;
  char buffer_[16 * 1024];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The run's keyboard: what it has read so far, line numbers included.
struct Keyboard {
  StreamLines lines;
  FreeFormatReader reader{lines, "standard input"};
};

}  // namespace

bool KeyboardLine::Append(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i] == '\t' ? ' ' : bytes[i];
    if (c == ' ' && !text_.empty() && text_.back() == ' ') continue;
    if (text_.size() == kLongest) return false;
    text_ += c;
  }
  return true;
}

std::string KeyboardLine::TooLong() {
  return "the line holds more than " + std::to_string(kLongest) +
         " characters besides runs of blanks";
}

ReadResult ReadKeyboard(std::span<const ValueSlot> slots, std::string_view operation) {
  return State().Get<Keyboard>().reader.Read(slots, operation, /*endAllowed=*/true);
}

long long KeyboardLineNumber() {
  return State().Get<Keyboard>().reader.lineNumber();
}

std::string KeyboardLineFrom(long long& line) {
  Keyboard& keyboard = State().Get<Keyboard>();
  std::string name = std::string(kInputName);
  line = keyboard.reader.lineNumber();
  keyboard.lines.LastFrom(name, line);
  return name;
}

void SetUpProcessStreams() {
  // A pipe whose reader is gone is seen where it is written, not as the end of the process.
  ::signal(SIGPIPE, SIG_IGN);
  // A closed standard stream's number would go to the next file opened (the log as standard
  // output): it is taken by a descriptor on which every read or write fails instead.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    }
  }
}

void SetKeyboardLines(LineSource* lines) {
  State().Get<KeyboardLines>().lines = lines;
}

}  // namespace korvep
