#include "control/prompt.h"

#include <string_view>

#include "draw/messages.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace korvep {
namespace {
constexpr std::string_view kPrompt = "polygon number?       ";  // 22 characters
constexpr std::string_view kBlanks = "                      ";  // 22 blanks
constexpr std::string_view kSearching = "searching for  ";      // 15 characters
static_assert(kPrompt.size() == 22 && kBlanks.size() == 22 && kSearching.size() == 15);
}  // namespace

void AskForPolygon(std::int32_t& firstNumber, std::int32_t& secondNumber) {
  settextpos(kPromptRow, 0);
  puttext(kPrompt);
  settextpos(kPromptRow, 16);
  ValueSlot slots[] = {IntegerSlot(firstNumber), IntegerSlot(secondNumber)};
  if (ReadKeyboard(slots, "reading the polygon number") == ReadResult::kEnd) FatalStop("done");
  settextpos(kMessageRow, 0);
  ShowMessage(kBlanks);
  settextpos(kPromptRow, 0);
  puttext(kSearching);
}

}  // namespace korvep
