// korvep --example DIR: the example is copied into a folder of the user's and run there; its
// own folder is never written, not even by a run started in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "gis/gis_fixture.h"

namespace korvep {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolRun;

const fs::path kExample = fs::path(KORVEP_SOURCE_DIR) / "examples/europe";

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The names of a folder's entries, sorted.
std::string Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  std::string listing;
  for (const std::string& name : names) listing += name + "\n";
  return listing;
}

TEST(ExampleOption, CopiesTheExampleAndSaysHowToRunIt) {
  TempFolder folder;
  fs::create_directory(folder.path() / "empty");
  for (const char* target : {"new", "empty", "two/levels"}) {
    SCOPED_TRACE(target);
    ToolRun copy = RunTool(KORVEP_BINARY, std::string("--example ") + target, folder);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.err, "");
    EXPECT_EQ(copy.out.rfind(std::string("korvep: the example, a map of Europe, is in ") + target +
                                 "; to run it:\n  cd " + target + " && ",
                             0),
              0u)
        << copy.out;
    EXPECT_NE(copy.out.find("3 380"), std::string::npos) << copy.out;
    const fs::path copied = folder.path() / target;
    EXPECT_EQ(Listing(copied), Listing(kExample));
    EXPECT_EQ(Bytes(copied / "korvep.map"), Bytes(kExample / "korvep.map"));
  }
  // And the copy runs.
  ToolRun inCopy =
      RunTool("sh", "-c 'cd new && echo 3 380 | \"" KORVEP_BINARY "\" --headless'", folder);
  EXPECT_EQ(inCopy.status, 0) << inCopy.err;
  EXPECT_EQ(inCopy.out, "done\nStop - Program terminated.\n");
}

TEST(ExampleOption, RefusesWhatWouldBeWrittenOver) {
  struct Case {
    const char* name;
    const char* arguments;
    const char* err;  // the start of standard error
  };
  const Case cases[] = {
      {"a folder with a file", "--example full",
       "korvep: full: there is something there already; give a new or an empty folder (copying "
       "the example)\n"},
      {"a file", "--example full/file",
       "korvep: full/file: there is something there already; give a new or an empty folder "
       "(copying the example)\n"},
      {"another option", "--example new --headless",
       "korvep: --example DIR takes no other option\nusage: korvep "},
      {"no name", "--example ''", "korvep: --example needs a folder name\nusage: korvep "},
  };
  TempFolder folder;
  folder.Write("full/file", "mine");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun copy = RunTool(KORVEP_BINARY, c.arguments, folder);
    EXPECT_EQ(copy.status, 2);
    EXPECT_EQ(copy.out, "");
    EXPECT_EQ(copy.err.rfind(c.err, 0), 0u) << copy.err;
    EXPECT_EQ(Listing(folder.path()), "full\n");
    EXPECT_EQ(folder.Read("full/file"), "mine");
  }
}

// The build's program finds the example beside it, a link to the source tree's folder: a run
// started there stops before it writes its log.
TEST(ExampleOption, ARunInTheExamplesOwnFolderWritesNothing) {
  const std::string before = Listing(kExample);
  TempFolder folder;
  ToolRun run = RunTool(
      "sh",
      "-c 'cd \"" + kExample.string() + "\" && echo 3 380 | \"" KORVEP_BINARY "\" --headless'",
      folder);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // The report names the folder the run was started in, not the link the program found.
  EXPECT_EQ(run.err, "korvep: " + fs::canonical(kExample).string() +
                         ": the example's own folder stays as installed: copy it with korvep "
                         "--example DIR and run it there (starting a run)\n");
  EXPECT_EQ(Listing(kExample), before);
}

}  // namespace
}  // namespace korvep
