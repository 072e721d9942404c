#pragma once
// The operator's prompt.

#include <cstdint>

namespace korvep {

// Prompts on row 2 and reads the two numbers of an area code; at the end of input it stops the
// run with "done". Empty values keep the numbers' previous values.
void AskForPolygon(std::int32_t& firstNumber, std::int32_t& secondNumber);

// The two halves of the prompt's screen: the prompt with the cursor where the answer is echoed,
// and, once the answer is read, the message row cleared and "searching for" on the prompt row.
void ShowPrompt();
void ShowSearching();

}  // namespace korvep
