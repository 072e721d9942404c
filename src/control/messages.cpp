/*
 * Writes the fixed text rows of the screen and ends the run: the prompt takes two numbers from the
 * keyboard, and the end of input there leads to the fatal stop, which leaves by throwing a RunEnd.
 */
#include "control/messages.h"

#include <string>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/run_end.h"

namespace korvep {
namespace {
constexpr std::string_view kPrompt = "polygon number?       ";  // 22 characters
constexpr std::string_view kBlanks = "                      ";  // 22 blanks
constexpr std::string_view kSearching = "searching for  ";      // 15 characters
constexpr std::int16_t kPromptRow = 2;
constexpr std::int16_t kMessageRow = 3;
static_assert(kPrompt.size() == 22 && kBlanks.size() == 22 && kSearching.size() == 15);
}  // namespace

void ShowMessage(std::string_view text) {
  settextpos(kMessageRow, 0);
  puttext(text);
}

void AskForPolygon(std::int32_t& firstNumber, std::int32_t& secondNumber) {
  settextpos(kPromptRow, 0);
  puttext(kPrompt);
  // The question fills 15 characters, so the answer starts in the padding behind it.
  settextpos(kPromptRow, 16);
  ValueSlot slots[] = {IntegerSlot(firstNumber), IntegerSlot(secondNumber)};
  if (ReadKeyboard(slots, "reading the polygon number") == ReadResult::kEnd) FatalStop("done");
  settextpos(kMessageRow, 0);
  ShowMessage(kBlanks);
  settextpos(kPromptRow, 0);
  puttext(kSearching);
}

// A failure must not end with the status of success, so only "done" ends with 0.
void FatalStop(std::string_view message) {
  // The mode is restored before the message is considered: when that fails, even "done" ends as
  // stopped, with "stuck!!" as the only output.
  if (setvideomode(kDefaultMode) == 0) throw RunEnd{kStatusStopped, "stuck!!\n", ""};
  int status = message == "done" ? kStatusDone : kStatusStopped;
  std::string out(message);
  out += "\nStop - Program terminated.\n";
  throw RunEnd{status, std::move(out), ""};
}

}  // namespace korvep
