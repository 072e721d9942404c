#include "platform/devices/typed_lines.h"

namespace korvep {

void TypedLines::Type(std::string_view utf8) {
  pending_.push_back({Kind::kText, std::string(utf8)});
}
void TypedLines::Backspace() {
  pending_.push_back({Kind::kBackspace, {}});
}
void TypedLines::Enter() {
  pending_.push_back({Kind::kEnter, {}});
}
void TypedLines::EndKey() {
  pending_.push_back({Kind::kEndKey, {}});
}
void TypedLines::Closed() {
  pending_.push_back({Kind::kEnd, {}});
}
void TypedLines::StreamLine(std::string line) {
  pending_.push_back({Kind::kStreamLine, std::move(line)});
}
void TypedLines::StreamEnd(bool endsInput) {
  if (endsInput) pending_.push_back({Kind::kEnd, {}});
}

std::string TypedLines::Cells(std::string_view utf8) {
  std::string cells;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The length of the sequence from its lead byte; a stray byte counts as one.
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    if (i + length > utf8.size()) length = utf8.size() - i;
    unsigned code = lead;
    if (length == 2) code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    if (length > 2 || (length == 1 && lead >= 0x80)) code = '?';
    i += length;
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) continue;  // control characters
    cells.push_back(static_cast<char>(code > 0xFF ? '?' : code));
  }
  return cells;
}

TypedLines::Take TypedLines::Next(std::string& line, TypingEcho& echo) {
  while (!ended_ && !pending_.empty()) {
    Item item = std::move(pending_.front());
    pending_.pop_front();
    switch (item.kind) {
      case Kind::kText: {
        const std::string cells = Cells(item.text);
        if (cells.empty()) break;
        echo.Put(cells);
        editing_ += cells;
        break;
      }
      case Kind::kBackspace:
        if (editing_.empty()) break;
        editing_.pop_back();
        echo.Erase(1);
        break;
      case Kind::kEnter:
        // The next line is typed after a blank, so that the answers stand apart.
        line = std::move(editing_);
        editing_.clear();
        echo.Put(" ");
        return Take::kLine;
      case Kind::kEndKey:
        if (!editing_.empty()) break;  // as a terminal: only at the start of a line
        ended_ = true;
        break;
      case Kind::kEnd:
        ended_ = true;
        break;
      case Kind::kStreamLine:
        line = std::move(item.text);
        return Take::kLine;
    }
  }
  return ended_ ? Take::kEnd : Take::kWaiting;
}

void TypedLines::EchoAgain(TypingEcho& echo) const {
  if (!editing_.empty()) echo.Put(editing_);
}

}  // namespace korvep
