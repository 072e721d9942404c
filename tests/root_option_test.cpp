// The command line's --root: the folder that stands for the drive's root, where "\vasko.cfg" is
// looked for. A folder that is not there is a usage error before anything is drawn.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_run.h"

namespace korvep {
namespace {

using testing::TempFolder;

struct RootCase {
  const char* name;
  const char* root;  // relative to the run's folder
};

TEST(RootOption, AFolderThatIsNotThereIsAUsageError) {
  const RootCase cases[] = {
      {"missing", "no-such-folder"},
      {"a file", "korvep.cfg"},
      {"empty", "''"},
  };
  TempFolder folder;
  folder.Write("korvep.cfg", "1\n");
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = "cd '" + folder.path().string() +
                          "' && '" KORVEP_BINARY "' --headless --root " + c.root +
                          " </dev/null >out.txt 2>err.txt";
    int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_EQ(folder.Read("out.txt"), "");
    std::string err = folder.Read("err.txt");
    EXPECT_EQ(err.rfind("korvep: --root ", 0), 0u) << err;
    EXPECT_NE(err.find(": no such folder\nusage: korvep"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace korvep
