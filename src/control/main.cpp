// The korvep program: the command line, then one run in the current folder.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "control/main_program.h"
#include "control/options.h"
#include "platform/run_end.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  korvep::CommandLine line;
  try {
    line = korvep::ParseCommandLine(arguments);
  } catch (const korvep::RunEnd& end) {
    std::cerr << end.err;
    return end.status;
  }
  if (line.help) {
    std::cout << korvep::HelpText();
    return 0;
  }
  if (line.version) {
    std::cout << "korvep " KORVEP_VERSION "\n";
    return 0;
  }
  std::ios::sync_with_stdio(false);
  korvep::RunContext context;
  std::error_code error;
  context.workDir = std::filesystem::current_path(error);
  if (error) {
    std::cerr << "korvep: cannot find the current folder: " << error.message() << "\n";
    return korvep::kStatusError;
  }
  context.rootDir = line.rootDir;
  context.input = &std::cin;
  context.inputDescriptor = 0;
  context.mirror = &std::cerr;
  context.screen = line.screen;
  return korvep::RunKorvep(context, std::cout, std::cerr);
}
