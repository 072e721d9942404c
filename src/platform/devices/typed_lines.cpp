/*
 * Queues what arrives and works through it only when Next is called, so that echo and judgement
 * happen while a line is being read. Next takes items from the front, keeps editing_ and the echo
 * in step, and returns at the first complete line, leaving later items queued for the next call.
 * Ahead runs over the same queue without consuming it.
 */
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
void TypedLines::Clear() {
  pending_.push_back({Kind::kClear, {}});
}
void TypedLines::Click(double x, double y) {
  pending_.push_back({Kind::kClick, {}, x, y});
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
  // An end that does not end the input queues nothing, so typing in the window can go on.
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
    // A sequence cut off by the end of the text is shortened to the bytes present, so that nothing
    // past the end is read.
    if (i + length > utf8.size()) length = utf8.size() - i;
    unsigned code = lead;
    // The lead byte gives five bits and the second six: C3 A9 becomes 3 << 6 | 0x29 = 0xE9, one
    // cell.
    if (length == 2) code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    if (length > 2 || (length == 1 && lead >= 0x80)) code = '?';
    i += length;
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) continue;  // control characters
    cells.push_back(static_cast<char>(code > 0xFF ? '?' : code));
  }
  return cells;
}

std::string TypedLines::Utf8(std::string_view cells) {
  std::string text;
  for (const char c : cells) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      text += c;
    } else {
      // The top two bits go into the lead byte, the low six into the second: 0xE9 becomes C3 A9.
      text += static_cast<char>(0xC0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

void TypedLines::ClearLine(TypingEcho& echo) {
  if (editing_.empty()) return;
  // Erase comes before the clearing because it needs the old length; a byte is a cell, so the size
  // is the count to blank.
  echo.Erase(static_cast<int>(editing_.size()));
  editing_.clear();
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
      case Kind::kClear:
        ClearLine(echo);
        break;
      case Kind::kEnter: {
        // The host judges a copy, so a refusal leaves editing_ matching what is echoed even if the
        // host changed the text.
        std::string taken = editing_;
        std::string why;
        if (!echo.Takes(taken, why)) {
          echo.Tell(why);  // the line stays to be edited
          break;
        }
        if (taken != editing_) {
          ClearLine(echo);
          echo.Put(taken);
        }
        editing_.clear();
        // The next line is typed after a blank, so that the answers stand apart.
        echo.Put(" ");
        line = std::move(taken);
        lastFromStream_ = false;
        return Take::kLine;
      }
      case Kind::kClick: {
        std::string typed;
        if (!echo.ClickTypes(item.x, item.y, typed)) {
          // The click has already left the queue; back at the front, it is asked about again
          // before anything that came later.
          pending_.push_front(std::move(item));
          return Take::kWaiting;
        }
        // A click that types nothing leaves a half-typed line as it was.
        if (typed.empty()) break;
        ClearLine(echo);
        echo.Put(typed);
        echo.Put(" ");
        line = std::move(typed);
        lastFromStream_ = false;
        return Take::kLine;
      }
      case Kind::kEndKey:
        // As a terminal: only at the start of a line.
        if (editing_.empty()) {
          // Ends the loop here and in later calls: items still queued behind this one are not
          // taken.
          ended_ = true;
        } else {
          echo.Tell("Ctrl-D ends the input only at the start of a line");
        }
        break;
      case Kind::kEnd:
        ended_ = true;
        break;
      case Kind::kStreamLine:
        // editing_ and the echo stay untouched, so a half-typed window line survives a line of
        // standard input.
        line = std::move(item.text);
        lastFromStream_ = true;
        return Take::kLine;
    }
  }
  return ended_ ? Take::kEnd : Take::kWaiting;
}

std::string TypedLines::Ahead() const {
  std::string shown;
  std::string editing = editing_;
  for (const Item& item : pending_) {
    switch (item.kind) {
      case Kind::kText:
        editing += Cells(item.text);
        break;
      case Kind::kBackspace:
        if (!editing.empty()) editing.pop_back();
        break;
      case Kind::kClear:
        editing.clear();
        break;
      case Kind::kEnter:
        shown += editing + " | ";
        editing.clear();
        break;
      case Kind::kClick:
        shown += "(click) | ";
        editing.clear();
        break;
      case Kind::kEndKey:
      case Kind::kEnd:
      case Kind::kStreamLine:
        break;
    }
  }
  shown += editing;
  // Drops the separator when nothing follows it: "12" and Enter build "12 | ", shown as "12".
  if (shown.ends_with(" | ")) shown.resize(shown.size() - 3);
  return shown;
}

void TypedLines::EchoAgain(TypingEcho& echo) const {
  if (!editing_.empty()) echo.Put(editing_);
}

}  // namespace korvep
