#pragma once
// The message row, the prompt and the fatal stop.

#include <cstdint>
#include <string_view>

namespace korvep {

// Writes a text at the start of text row 3 in the current text colour; clears nothing.
void ShowMessage(std::string_view text);

// Prompts on row 2 and reads the two numbers of an area code; at the end of input it stops the
// run with "done". Empty values keep the numbers' previous values.
void AskForPolygon(std::int32_t& firstNumber, std::int32_t& secondNumber);

// Restores the default video mode, writes `message` and "Stop - Program terminated." to
// standard output and ends the run ("stuck!!" alone when the mode cannot be restored).
[[noreturn]] void FatalStop(std::string_view message);

}  // namespace korvep
