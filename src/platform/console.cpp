#include "platform/console.h"

#include <istream>
#include <memory>
#include <string>

#include "platform/run_context.h"

namespace korvep {
namespace {

LineSource* windowLines = nullptr;

class StreamLines final : public LineSource {
 public:
  bool Next(std::string_view& line) override {
    if (windowLines != nullptr) return windowLines->Next(line);
    std::istream* input = Context().input;
    if (input == nullptr || !std::getline(*input, buffer_)) return false;
    line = buffer_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  std::string buffer_;
};

struct Keyboard {
  StreamLines lines;
  FreeFormatReader reader{lines, "standard input"};
};

std::unique_ptr<Keyboard> keyboard;

}  // namespace

ReadResult ReadKeyboard(std::span<const ValueSlot> slots, std::string_view operation) {
  if (!keyboard) keyboard = std::make_unique<Keyboard>();
  return keyboard->reader.Read(slots, operation, /*endAllowed=*/true);
}

void ResetKeyboard() {
  keyboard.reset();
}

void SetKeyboardLines(LineSource* lines) {
  windowLines = lines;
}

}  // namespace korvep
