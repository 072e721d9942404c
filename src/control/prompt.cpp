/*
 * Runs one exchange with the operator: shows the question, reads two numbers into the caller's
 * variables, records where changed ones were typed, and turns the prompt row into the search
 * notice.
 */
#include "control/prompt.h"

#include <string>
#include <string_view>

#include "draw/messages.h"
#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/run/checked.h"
#include "platform/run/error_report.h"

namespace korvep {
namespace {
constexpr std::string_view kPrompt = "polygon number?       ";  // 22 characters
constexpr std::string_view kBlanks = "                      ";  // 22 blanks
// As long as "polygon number?", so it covers the question exactly and leaves the numbers echoed
// behind it on the row.
constexpr std::string_view kSearching = "searching for  ";      // 15 characters
static_assert(kPrompt.size() == 22 && kBlanks.size() == 22 && kSearching.size() == 15);
}  // namespace

void ShowPrompt() {
  settextpos(kPromptRow, 0);
  puttext(kPrompt);
  settextpos(kPromptRow, 16);
}

void ShowSearching() {
  settextpos(kMessageRow, 0);
  ShowMessage(kBlanks);
  settextpos(kPromptRow, 0);
  puttext(kSearching);
}

void AskForPolygon(std::int32_t& firstNumber, std::int32_t& secondNumber) {
  ShowPrompt();
  // Copied before the read, because the slots refer to the caller's own variables.
  const std::int32_t before[] = {firstNumber, secondNumber};
  ValueSlot slots[] = {IntegerSlot(firstNumber), IntegerSlot(secondNumber)};
  if (ReadKeyboard(slots, "reading the polygon number") == ReadResult::kEnd) FatalStop("done");
  // A number left empty keeps its value, and the place it was typed.
  long long number = 0;
  const std::string input = KeyboardLineFrom(number);
  const std::string line = LineWhere(number);
  // The comparison is by value, so typing the same number again also keeps the earlier origin.
  if (firstNumber != before[0]) NoteOrigin(firstNumber, input, line);
  if (secondNumber != before[1]) NoteOrigin(secondNumber, input, line);
  ShowSearching();
}

}  // namespace korvep
