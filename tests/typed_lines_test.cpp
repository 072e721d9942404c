/*
 * Tests how TypedLines turns typed text, keys, clicks and lines of standard input into lines for a
 * reader. Acts are made on a TypedLines first; the test then calls Next, which gives a line, the
 * end or a state of waiting. RowEcho is the host passed to Next: it receives the echoed cells and
 * the notes, says what a click types and judges lines. The first test drains a table of cases
 * through Next, the second steps through a click that is not answered at first.
 */
#include "platform/devices/typed_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvep {
namespace {

// Records the echo as it would stand on one row: cells from the cursor's start.
class RowEcho final : public TypingEcho {
 public:
  void Put(std::string_view cells) override {
    for (char c : cells) {
      // After an Erase the cursor stands inside the row, so new cells overwrite the blanks there;
      // only at the row's end does the row grow.
      if (cursor_ < row.size()) {
        row[cursor_] = c;
      } else {
        row.push_back(c);
      }
      ++cursor_;
    }
  }
  void Erase(int count) override {
    // Erased cells become blanks and the row keeps its length, so an erase with nothing put over
    // it stays visible in the comparison. A count beyond the cursor stops at cell 0.
    for (int i = 0; i < count && cursor_ > 0; ++i) row[--cursor_] = ' ';
  }
  // A click at x types "12 x"; at a negative x, nothing. Until `ready` no click can be told.
  bool ClickTypes(double x, double, std::string& typed) override {
    if (!ready) return false;
    // True with an empty text means the click is answered and types nothing, unlike false, which
    // leaves it waiting. An x of 34 gives "12 34".
    typed = x < 0 ? "" : "12 " + std::to_string(static_cast<int>(x));
    return true;
  }
  // "italy" is 3 380; a line with an x is no answer.
  bool Takes(std::string& line, std::string& why) override {
    // The line is changed in place through the reference, so the reader and the echo both get "3
    // 380".
    if (line == "italy") line = "3 380";
    if (line.find('x') == std::string::npos) return true;
    why = "no: " + line;
    return false;
  }
  void Tell(std::string_view note) override { notes.emplace_back(note); }
  std::string row;
  std::vector<std::string> notes;
  bool ready = true;

 private:
  // Stays at or below row.size(), which Put relies on when it chooses between overwriting and
  // appending.
  std::size_t cursor_ = 0;
};

// One row of the table: arrive makes its acts before the first Next, so typing, clicks and piped
// lines are all waiting when reading starts.
struct Case {
  const char* name;
  std::function<void(TypedLines&)> arrive;
  std::vector<std::string> lines;  // what the reader gets, in order
  bool ended;                      // then the end of the input
  std::string echo;                // the row after all of it
  std::vector<std::string> notes = {};
};

TEST(TypedLines, MakesLinesFromTypingAndStandardInputInArrivalOrder) {
  const Case cases[] = {
      {"typed line",
       [](TypedLines& t) {
         t.Type("12 3");
         t.Type("4");
         t.Enter();
       },
       {"12 34"},
       false,
       "12 34 "},
      {"Backspace edits, not past the start of the line",
       [](TypedLines& t) {
         t.Backspace();
         t.Type("12 39");
         t.Backspace();
         t.Type("4");
         t.Enter();
       },
       {"12 34"},
       false,
       "12 34 "},
      {"Ctrl-D at the start of a line ends the input, not within one",
       [](TypedLines& t) {
         t.Type("12");
         t.EndKey();
         t.Enter();
         t.EndKey();
         // Typed after the end, so it must reach neither the lines nor the row.
         t.Type("99");
         t.Enter();
       },
       {"12"},
       true,
       "12 ",
       {"Ctrl-D ends the input only at the start of a line"}},
      {"standard input and typing in turn, piped lines not echoed",
       [](TypedLines& t) {
         t.StreamLine("1 2");
         t.Type("3 4");
         t.Enter();
         t.StreamLine("5 6");
       },
       {"1 2", "3 4", "5 6"},
       false,
       "3 4 "},
      {"a pipe's end leaves the window, a terminal's ends the input",
       [](TypedLines& t) {
         t.StreamEnd(false);
         t.Type("7");
         t.Enter();
         t.StreamEnd(true);
         t.StreamLine("8");
       },
       {"7"},
       true,
       "7 "},
      {"closing the window ends the input after what came before",
       [](TypedLines& t) {
         t.StreamLine("1 2");
         t.Closed();
         t.Type("3");
         t.Enter();
       },
       {"1 2"},
       true,
       ""},
      {"characters beyond Latin-1 and control characters",
       [](TypedLines& t) {
         // The two bytes of U+00E9 become the one byte E9, the three of the euro sign become one
         // '?', and the tab leaves nothing.
         t.Type("\xc3\xa9\xe2\x82\xac\t1");
         t.Enter();
       },
       {"\xe9?1"},
       false,
       "\xe9?1 "},
      {"a click takes its turn among the lines",
       [](TypedLines& t) {
         t.Type("1 2");
         t.Enter();
         t.Click(34, 0);
         t.Type("5 6");
         t.Enter();
       },
       {"1 2", "12 34", "5 6"},
       false,
       "1 2 12 34 5 6 "},
      {"a click clears a half-typed line; one on nothing types nothing",
       [](TypedLines& t) {
         t.Type("3 33");
         t.Click(34, 0);
         t.Type("9");
         // This click types nothing, so the 9 before it must survive and be entered as its own
         // line.
         t.Click(-1, 0);
         t.Enter();
       },
       {"12 34", "9"},
       false,
       "12 34 9 "},
      {"a line that is no answer stays to be edited",
       [](TypedLines& t) {
         t.Type("3 38x");
         t.Enter();
         // Takes refused "3 38x", so Backspace removes the x from the kept line and the 0 makes it
         // "3 380".
         t.Backspace();
         t.Type("0");
         t.Enter();
       },
       {"3 380"},
       false,
       "3 380 ",
       {"no: 3 38x"}},
      {"a line replaced by the host is echoed so",
       [](TypedLines& t) {
         t.Type("italy");
         t.Enter();
       },
       {"3 380"},
       false,
       "3 380 "},
      {"Escape clears the line",
       [](TypedLines& t) {
         t.Type("12");
         t.Clear();
         t.Type("3 4");
         t.Enter();
       },
       {"3 4"},
       false,
       "3 4 "},
      {"Ctrl-D within a line says why it does not end the input",
       [](TypedLines& t) {
         t.Type("12");
         t.EndKey();
       },
       {},
       false,
       "12",
       {"Ctrl-D ends the input only at the start of a line"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedLines typed;
    RowEcho echo;
    c.arrive(typed);
    std::vector<std::string> lines;
    std::string line;
    // Declared outside the loop because the value that stops it, kEnd or kWaiting, is checked
    // afterwards.
    TypedLines::Take take;
    while ((take = typed.Next(line, echo)) == TypedLines::Take::kLine) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(take, c.ended ? TypedLines::Take::kEnd : TypedLines::Take::kWaiting);
    EXPECT_EQ(echo.row, c.echo);
    EXPECT_EQ(echo.notes, c.notes);
  }
}

// A click the host cannot tell yet holds back what came after it, and the typing ahead shows
// what waits as it would be echoed.
TEST(TypedLines, AClickWaitsForItsAnswerAndTheTypingAheadShows) {
  TypedLines typed;
  RowEcho echo;
  echo.ready = false;
  typed.Type("1 2");
  typed.Backspace();
  typed.Type("3");
  typed.Enter();
  typed.Click(34, 0);
  typed.Type("5 6");
  EXPECT_EQ(typed.Ahead(), "1 3 | (click) | 5 6");
  std::string line;
  ASSERT_EQ(typed.Next(line, echo), TypedLines::Take::kLine);
  EXPECT_EQ(line, "1 3");
  // ClickTypes returned false, so the click stays at the head of the queue and "5 6" cannot pass
  // it.
  EXPECT_EQ(typed.Next(line, echo), TypedLines::Take::kWaiting);
  EXPECT_EQ(typed.Ahead(), "(click) | 5 6");
  echo.ready = true;
  ASSERT_EQ(typed.Next(line, echo), TypedLines::Take::kLine);
  EXPECT_EQ(line, "12 34");
  EXPECT_EQ(typed.Next(line, echo), TypedLines::Take::kWaiting);
  EXPECT_EQ(typed.Ahead(), "5 6");
  // No blank follows the last 6, because "5 6" was echoed but never entered.
  EXPECT_EQ(echo.row, "1 3 12 34 5 6");
}

}  // namespace
}  // namespace korvep
