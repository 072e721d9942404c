// The korvep program: the command line, then one run in the current folder.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "control/example.h"
#include "control/main_program.h"
#include "control/options.h"
#include "platform/console/console.h"
#include "platform/files/input_file.h"
#include "platform/run/run_end.h"

int main(int argc, char** argv) {
  korvep::SetUpProcessStreams();
  korvep::InstallBusErrorHandler();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  korvep::CommandLine line;
  try {
    line = korvep::ParseCommandLine(arguments);
  } catch (const korvep::RunEnd& end) {
    std::cerr << end.err;
    return end.status;
  }
  if (line.help) {
    std::cout << korvep::HelpText() << std::flush;
    return std::cout ? 0 : korvep::kStatusError;
  }
  if (!line.exampleTarget.empty()) {
    return korvep::CopyExample(line.exampleTarget, std::cout, std::cerr);
  }
  if (line.version) {
    std::cout << "korvep " KORVEP_VERSION "\n" << std::flush;
    return std::cout ? 0 : korvep::kStatusError;
  }
  // The example's own folder stays as it was installed: not even the log is written there.
  if (const std::string report = korvep::ExampleFolderReport("."); !report.empty()) {
    std::cerr << report;
    return korvep::kStatusError;
  }
  std::ios::sync_with_stdio(false);
  korvep::RunContext context;
  // Names are opened relative to the current folder, whose own path may be longer than the
  // system takes in one name.
  context.workDir = ".";
  context.rootDir = line.rootDir;
  context.input = &std::cin;
  context.inputDescriptor = 0;
  context.mirror = &std::cerr;
  context.screen = line.screen;
  context.world = line.world;
  return korvep::RunKorvep(context, std::cout, std::cerr);
}
