#pragma once
// The keyboard: free-format reading of integers from the run's input, line by line. Each run
// starts a new count of lines.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/free_format.h"

namespace korvep {

// A keyboard line as it is read in pieces: a tab is a blank and a run of blanks is kept as one,
// which the free-format reading takes the same way, so that a line of any length of blanks costs
// nothing; what else a line holds is kept up to kLongest characters: no answer comes near that,
// and a line without an end (a device of endless bytes) must not take the memory.
class KeyboardLine {
 public:
  static constexpr std::size_t kLongest = 64 * 1024;
  // False, with the line cut there, when the line would grow past kLongest.
  bool Append(const char* bytes, std::size_t count);
  std::string& text() { return text_; }
  // What a line that grew too long is reported as.
  static std::string TooLong();

 private:
  std::string text_;
};

// Reads slots.size() integers from the next line on; kEnd at the end of the input. A value
// that is not an integer ends the run with a report naming standard input.
ReadResult ReadKeyboard(std::span<const ValueSlot> slots, std::string_view operation);

// The number of the keyboard's line read last, 0 before the first.
long long KeyboardLineNumber();
// The input of the keyboard's line read last ("standard input", or "the window" for a line typed
// there), with the line's number in that input.
std::string KeyboardLineFrom(long long& line);

// For the process's entry: a closed pipe on standard output or error becomes a failed write,
// and a standard stream closed by the caller stays one on which every read or write fails.
void SetUpProcessStreams();

// While set, the keyboard's lines come from `lines` (a window's typing and standard input) instead
// of the run's input stream; nullptr goes back to the stream.
void SetKeyboardLines(LineSource* lines);

}  // namespace korvep
