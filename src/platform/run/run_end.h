#pragma once
// Every ending of a run is a thrown RunEnd, caught once by the entry point, which writes its
// texts and returns its status. Nothing else ends a run.

#include <string>

namespace korvep {

struct RunEnd {
  int status = 0;
  std::string out;  // lines for standard output
  std::string err;  // lines for standard error
};

// Exit statuses.
inline constexpr int kStatusDone = 0;     // end of keyboard input
inline constexpr int kStatusStopped = 1;  // a fatal stop after a failed graphics call
inline constexpr int kStatusError = 2;    // a run-time error report or a usage error

// The last line of every fatal stop that restored the text mode.
inline constexpr char kLastLine[] = "Stop - Program terminated.\n";

}  // namespace korvep
