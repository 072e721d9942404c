#include "platform/console.h"

#include <istream>
#include <string>

#include "platform/run_context.h"

namespace korvep {
namespace {

// The run's keyboard lines: a window's typing and standard input while a window device has set
// them, else the run's input stream.
struct KeyboardLines {
  LineSource* lines = nullptr;
};

class StreamLines final : public LineSource {
 public:
  bool Next(std::string_view& line) override {
    if (LineSource* window = State().Get<KeyboardLines>().lines) return window->Next(line);
    std::istream* input = Context().input;
    if (input == nullptr || !std::getline(*input, buffer_)) return false;
    line = buffer_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  std::string buffer_;
};

// The run's keyboard: what it has read so far, line numbers included.
struct Keyboard {
  StreamLines lines;
  FreeFormatReader reader{lines, "standard input"};
};

}  // namespace

ReadResult ReadKeyboard(std::span<const ValueSlot> slots, std::string_view operation) {
  return State().Get<Keyboard>().reader.Read(slots, operation, /*endAllowed=*/true);
}

void SetKeyboardLines(LineSource* lines) {
  State().Get<KeyboardLines>().lines = lines;
}

}  // namespace korvep
