#pragma once
// The keyboard: free-format reading of integers from the run's input, line by line. Each run
// starts a new count of lines.

#include <span>
#include <string_view>

#include "platform/free_format.h"

namespace korvep {

// Reads slots.size() integers from the next line on; kEnd at the end of the input. A value
// that is not an integer ends the run with a report naming standard input.
ReadResult ReadKeyboard(std::span<const ValueSlot> slots, std::string_view operation);

// The number of the keyboard's line read last, 0 before the first.
long long KeyboardLineNumber();

// For the process's entry: a closed pipe on standard output or error becomes a failed write,
// and a standard stream closed by the caller stays one on which every read or write fails.
void SetUpProcessStreams();

// While set, the keyboard's lines come from `lines` (a window's typing and standard input) instead
// of the run's input stream; nullptr goes back to the stream.
void SetKeyboardLines(LineSource* lines);

}  // namespace korvep
