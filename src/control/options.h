#pragma once
// The command line: how the screen is shown and where its picture goes, and which folder is the
// root of the drive, and the world window the run starts on.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/run/run_context.h"

namespace korvep {

struct CommandLine {
  ScreenOptions screen;
  WorldChoice world;
  std::filesystem::path rootDir = "/";  // the folder that stands for "\" of the drive
  std::filesystem::path exampleTarget;  // --example: where the example is copied; empty: none
  bool help = false;
  bool version = false;
};

inline constexpr const char* kUsage =
    "usage: korvep [--headless | --window] [--screenshot FILE] [--size WxH] [--root DIR]\n"
    "              [--world LATMIN,LATMAX,LONMIN,LONMAX | --world fit]\n"
    "       korvep --example DIR | -h | --help | --version";

// Parses the arguments after the program name; a usage error ends with a thrown RunEnd.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();

}  // namespace korvep
