#pragma once
// The keyboard of a window: what is typed in it and the lines of standard input, in the order
// they arrive, made into the lines that the free-format reader reads. Typing is echoed only while
// a line is being read, at the text cursor as it stands then, so that typing ahead during a long
// pass waits for the prompt instead of landing on the message row. Lines of standard input are
// not echoed, as a terminal does not echo what is piped in.

#include <deque>
#include <string>
#include <string_view>

namespace korvep {

// Where the echo goes: the screen's text cursor.
class TypingEcho {
 public:
  virtual ~TypingEcho() = default;
  // Writes `cells` (one byte a cell) at the cursor, which moves past them.
  virtual void Put(std::string_view cells) = 0;
  // Moves the cursor `count` cells back and blanks them; the cursor stays at the first.
  virtual void Erase(int count) = 0;
};

class TypedLines {
 public:
  // What arrived.
  void Type(std::string_view utf8);  // text input, UTF-8
  void Backspace();
  void Enter();
  void EndKey();                      // Ctrl-D: the end of the input at the start of a line
  void Closed();                      // the window was closed: the end of the input
  void StreamLine(std::string line);  // a line of standard input
  void StreamEnd(bool endsInput);     // standard input ended; a terminal's end ends the input

  enum class Take { kLine, kEnd, kWaiting };
  // Works through what arrived until a line is complete (kLine, the line in `line`), the input
  // has ended (kEnd, also for every later call) or nothing is left (kWaiting).
  Take Next(std::string& line, TypingEcho& echo);
  // Echoes the window line typed so far again, at the cursor (the screen was drawn anew).
  void EchoAgain(TypingEcho& echo) const;

  // The cell codes (Latin-1; '?' for a character beyond it) of UTF-8 text; control characters
  // are left out.
  static std::string Cells(std::string_view utf8);

 private:
  enum class Kind { kText, kBackspace, kEnter, kEndKey, kEnd, kStreamLine };
  struct Item {
    Kind kind;
    std::string text;
  };
  std::deque<Item> pending_;
  std::string editing_;  // the window line typed so far, in cell codes
  bool ended_ = false;
};

}  // namespace korvep
