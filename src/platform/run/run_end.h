#pragma once
// Every ending of a run is a thrown RunEnd, caught once by the entry point, which writes its
// texts and returns its status. Nothing else ends a run.

#include <cstdint>
#include <string>
#include <utility>

namespace korvep {

struct RunEnd {
  RunEnd(int endStatus = 0, std::string outLines = {}, std::string errLines = {})
      : status(endStatus), out(std::move(outLines)), err(std::move(errLines)) {}

  int status = 0;
  std::string out;  // lines for standard output
  std::string err;  // lines for standard error
  // A run-time error report (ReportError) is numbered, from 1 in the order the process makes
  // them, and keeps its operation: where the report is caught, a file of the run found cut short
  // while it was read explains the error better, and is reported instead (see Explained). 0 for
  // every other end.
  std::uint64_t report = 0;
  std::string operation;
};

// Exit statuses.
inline constexpr int kStatusDone = 0;     // end of keyboard input
inline constexpr int kStatusStopped = 1;  // a fatal stop after a failed graphics call
inline constexpr int kStatusError = 2;    // a run-time error report or a usage error

// The last line of every fatal stop that restored the text mode.
inline constexpr char kLastLine[] = "Stop - Program terminated.\n";

}  // namespace korvep
