// README's way from one's own data to a map, run as it stands: its block of commands, from a
// folder that holds the repository's examples and build beside each other, prints what README
// says it prints and leaves the picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gis/gis_fixture.h"

namespace korvep {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolRun;

// The indented blocks that follow the line `marker`, each as its lines without the indent.
std::vector<std::string> BlocksAfter(const std::string& text, const std::string& marker) {
  std::vector<std::string> blocks;
  std::istringstream in(text);
  bool found = false;
  std::string block;
  for (std::string line; std::getline(in, line);) {
    if (!found) {
      found = line == marker;
      continue;
    }
    if (line.rfind("    ", 0) == 0) {
      block += line.substr(4) + "\n";
    } else if (!block.empty()) {
      blocks.push_back(block);
      block.clear();
      if (line.rfind("#", 0) == 0) break;  // the next section
    }
  }
  if (!block.empty()) blocks.push_back(block);
  return blocks;
}

TEST(Readme, TheBlockFromOnesOwnDataRunsAsWritten) {
  std::ifstream in(fs::path(KORVEP_SOURCE_DIR) / "README.md");
  std::ostringstream readme;
  readme << in.rdbuf();
  const std::vector<std::string> blocks =
      BlocksAfter(readme.str(), "<!-- tests/readme_test.cpp runs this block as it stands. -->");
  ASSERT_GE(blocks.size(), 2u) << "no block of commands and of what they print";
  TempFolder folder;
  folder.Write("commands.sh", "set -e\n" + blocks[0]);
  fs::create_symlink(fs::path(KORVEP_SOURCE_DIR) / "examples", folder.path() / "examples");
  fs::create_directory(folder.path() / "build");
  fs::create_directory_symlink(fs::path(KORVEP_BINARY).parent_path(),
                               folder.path() / "build/release");
  const ToolRun run = RunTool("bash", "commands.sh", folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, blocks[1]);
  EXPECT_GT(fs::file_size(folder.path() / "mymap/map.png"), 0u);
}

}  // namespace
}  // namespace korvep
