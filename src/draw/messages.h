#pragma once
// The message row and the fatal stop.

#include <cstdint>
#include <string_view>

namespace korvep {

// Writes a text at the start of text row 3 in the current text colour; clears nothing.
void ShowMessage(std::string_view text);

// Restores the default video mode, writes `message` and "Stop - Program terminated." to
// standard output and ends the run ("stuck!!" alone when the mode cannot be restored).
[[noreturn]] void FatalStop(std::string_view message);

// The text rows of the prompt and of the messages.
inline constexpr std::int16_t kPromptRow = 2;
inline constexpr std::int16_t kMessageRow = 3;

}  // namespace korvep
