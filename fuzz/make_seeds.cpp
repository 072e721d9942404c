// Writes the seed corpus of every fuzz target: make_seeds FOLDER makes FOLDER/<target>/seed-N.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "targets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (const korvep::fuzz::Target& target : korvep::fuzz::Targets()) {
    const std::filesystem::path corpus = folder / target.name;
    // Running the tool again is no error: a folder that is there already stays, and seeds of the
    // same number are written over.
    std::filesystem::create_directories(corpus);
    const std::vector<std::string> seeds = target.seeds();
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      // Binary mode matters because seeds hold raw bytes and line ends that must reach the target
      // unchanged. Numbers start at 1.
      std::ofstream out(corpus / ("seed-" + std::to_string(i + 1)), std::ios::binary);
      out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    }
    std::printf("%-13s %zu seeds\n", target.name, seeds.size());
  }
  return 0;
}
