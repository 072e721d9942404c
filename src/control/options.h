#pragma once
// The command line: how the screen is shown and where its picture goes. The program's own
// behaviour takes no options.

#include <string>
#include <vector>

#include "platform/run_context.h"

namespace korvep {

struct CommandLine {
  ScreenOptions screen;
  bool help = false;
  bool version = false;
};

inline constexpr const char* kUsage =
    "usage: korvep [--headless | --window] [--screenshot FILE] [--size WxH] [--help] [--version]";

// Parses the arguments after the program name; a usage error ends with a thrown RunEnd.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();

}  // namespace korvep
