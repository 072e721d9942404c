#pragma once
// The main program and the in-process entry that runs it.

#include <iosfwd>

#include "platform/run/run_context.h"

#include <string_view>

namespace korvep {

// The version text shown on the message row when the map is drawn (22 characters).
inline constexpr std::string_view VersionText = "version 2:2/27/94     ";
static_assert(VersionText.size() == 22);

// The whole program: start-up, the map pass, then the operator loop until the run ends by a
// thrown RunEnd.
[[noreturn]] void MainProgram();

// Runs the program once in `context` and returns its exit status. What the run's ending says
// goes to `out` and `err`; the screenshot, when asked for, is written however the run ends.
int RunKorvep(const RunContext& context, std::ostream& out, std::ostream& err);

}  // namespace korvep
