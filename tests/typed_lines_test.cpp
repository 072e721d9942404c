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
      if (cursor_ < row.size()) {
        row[cursor_] = c;
      } else {
        row.push_back(c);
      }
      ++cursor_;
    }
  }
  void Erase(int count) override {
    for (int i = 0; i < count && cursor_ > 0; ++i) row[--cursor_] = ' ';
  }
  std::string row;

 private:
  std::size_t cursor_ = 0;
};

struct Case {
  const char* name;
  std::function<void(TypedLines&)> arrive;
  std::vector<std::string> lines;  // what the reader gets, in order
  bool ended;                      // then the end of the input
  std::string echo;                // the row after all of it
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
         t.Type("99");
         t.Enter();
       },
       {"12"},
       true,
       "12 "},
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
         t.Type("\xc3\xa9\xe2\x82\xac\t1");
         t.Enter();
       },
       {"\xe9?1"},
       false,
       "\xe9?1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedLines typed;
    RowEcho echo;
    c.arrive(typed);
    std::vector<std::string> lines;
    std::string line;
    TypedLines::Take take;
    while ((take = typed.Next(line, echo)) == TypedLines::Take::kLine) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(take, c.ended ? TypedLines::Take::kEnd : TypedLines::Take::kWaiting);
    EXPECT_EQ(echo.row, c.echo);
  }
}

}  // namespace
}  // namespace korvep
