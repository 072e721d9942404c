#pragma once
// The keyboard of a window: what is typed in it, the clicks on the map and the lines of standard
// input, in the order they arrive, made into the lines that the free-format reader reads. Typing
// is echoed only while a line is being read, at the text cursor as it stands then, so that
// typing ahead during a long pass waits for the prompt instead of landing on the message row.
// Lines of standard input are not echoed, as a terminal does not echo what is piped in, and
// are not judged: they go to the reader as they are, and its errors are theirs.
//
// A typed line goes to the reader only when the host takes it (a name may be replaced by its
// code, echoed as if typed); any other line stays on the echo row for editing. A click with a
// half-typed line clears that line and types the click's code in its place.

#include <deque>
#include <string>
#include <string_view>

namespace korvep {

// The screen and the judgements the typing needs: the echo at the text cursor, what a click
// types, whether a typed line is an answer, and the operator's notes (a window's title).
class TypingEcho {
 public:
  virtual ~TypingEcho() = default;
  // Writes `cells` (one byte a cell) at the cursor, which moves past them.
  virtual void Put(std::string_view cells) = 0;
  // Moves the cursor `count` cells back and blanks them; the cursor stays at the first.
  virtual void Erase(int count) = 0;
  // What a click at (x, y), as the host gave it to Click, types (empty: nothing). False while that
  // cannot be told yet: the click and all that came after it wait.
  virtual bool ClickTypes(double, double, std::string&) { return false; }
  // A typed line (cell codes) ended with Enter: true when the reader is to have it, `line`
  // possibly replaced; false, with `why`, when it stays for editing.
  virtual bool Takes(std::string&, std::string&) { return true; }
  // A short note for the operator about the typing.
  virtual void Tell(std::string_view) {}
};

class TypedLines {
 public:
  // What arrived.
  void Type(std::string_view utf8);  // text input, UTF-8
  void Backspace();
  void Enter();
  void Clear();                       // Escape: the line typed so far goes
  void Click(double x, double y);     // a click at (x, y): the host's place of it
  void EndKey();                      // Ctrl-D: the end of the input at the start of a line
  void Closed();                      // the window was closed: the end of the input
  void StreamLine(std::string line);  // a line of standard input
  void StreamEnd(bool endsInput);     // standard input ended; a terminal's end ends the input

  enum class Take { kLine, kEnd, kWaiting };
  // Works through what arrived until a line is complete (kLine, the line in `line`), the input
  // has ended (kEnd, also for every later call) or nothing is left that can be taken now
  // (kWaiting: nothing at all, or a click that the host cannot answer yet).
  Take Next(std::string& line, TypingEcho& echo);
  // Echoes the window line typed so far again, at the cursor (the screen was drawn anew).
  void EchoAgain(TypingEcho& echo) const;

  // What was typed and not taken yet, as the operator would see it echoed: the line being
  // edited after everything that waits, lines ended with Enter before it, and "(click)" for a
  // click; "" when nothing waits.
  std::string Ahead() const;
  // True when something that arrived waits to be taken (a prompt would take it at once).
  bool waiting() const { return !pending_.empty(); }
  // True when the line Next gave last came from standard input, false when it was typed.
  bool lastFromStream() const { return lastFromStream_; }

  // The cell codes (Latin-1; '?' for a character beyond it) of UTF-8 text; control characters
  // are left out.
  static std::string Cells(std::string_view utf8);
  // Cell codes as UTF-8 (for a title or the clipboard).
  static std::string Utf8(std::string_view cells);

 private:
  enum class Kind { kText, kBackspace, kEnter, kClear, kClick, kEndKey, kEnd, kStreamLine };
  struct Item {
    Kind kind;
    std::string text;
    double x = 0, y = 0;
  };
  void ClearLine(TypingEcho& echo);

  std::deque<Item> pending_;
  std::string editing_;  // the window line typed so far, in cell codes
  bool ended_ = false;
  bool lastFromStream_ = false;
};

}  // namespace korvep
