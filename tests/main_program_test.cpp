/*
 * Runs the whole program in process against a temporary folder and checks its exit status,
 * standard output, error text, mirrored screen text and graphics trace. The fixture writes a
 * complete set of input files before each test; a test then overwrites what it wants to vary and
 * calls Run, which passes on the keyboard text and the fixture's root_ and failHook_. Both members
 * keep their value between runs of one test, so a test with several runs must set them again when
 * they should differ.
 */
#include "control/main_program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/in_process.h"
#include "support/test_run.h"

namespace korvep {
namespace {

using testing::RunInProcess;
using testing::RunResult;
using testing::RunSetup;
using testing::SettingsText;
using testing::TempFolder;

// A folder with settings, fonts and an empty binary map, search file and index.
class MainProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("korvep.cfg", testing::DefaultSettings());
    testing::WriteTestFonts(folder_.path());
    folder_.Write("korvep.map", "K\x82");
    folder_.Write("korvep.dat", "");
    folder_.Write("korvep.ndx", "K\x82");
  }
  RunResult Run(const std::string& keyboard, bool trace = false) {
    RunSetup setup;
    setup.workDir = folder_.path();
    setup.keyboard = keyboard;
    setup.traceGraphics = trace;
    setup.failHook = failHook_;
    // An empty root_ leaves the root directory of the setup at its default; only the test of the
    // sibling file sets one.
    if (!root_.empty()) setup.rootDir = root_;
    return RunInProcess(setup);
  }
  // The colour of text of each pass of the operator loop.
  static std::vector<std::string> TextColours(const RunResult& result) {
    std::vector<std::string> colours;
    for (const std::string& call : result.trace) {
      if (call.rfind("settextcolor ", 0) == 0) colours.push_back(call.substr(13));
    }
    return colours;
  }
  TempFolder folder_;
  std::filesystem::path root_;
  std::function<bool(std::string_view)> failHook_;
};

TEST_F(MainProgramTest, EndOfInputEndsWithDone) {
  RunResult result = Run("");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "done\nStop - Program terminated.\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(MainProgramTest, TheScreenTextsAreMirroredInTheirOrder) {
  // The index is empty, so the search for 12 34 fails and the loop prompts again; the second
  // prompt meets the end of input.
  RunResult result = Run("12 34\n");
  EXPECT_EQ(result.mirror,
            "version 2:2/27/94\n"
            "polygon number?\n"
            "searching for\n"
            "cannot find it\n"
            "polygon number?\n");
}

TEST_F(MainProgramTest, PassesCycleThroughTheHighlightColours) {
  struct Case {
    const char* name;
    std::vector<int> table;
    int count;  // HighlightCount as written, when it differs from the table's size
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"three colours", {4, 9, 12}, 3, {"4", "9", "12", "4", "9"}},
      {"one colour", {6}, 1, {"6", "6", "6", "6", "6"}},
      {"count 0 uses entry 1, which is 0", {}, 0, {"0", "0", "0", "0", "0"}},
      {"negative count", {}, -3, {"0", "0", "0", "0", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string settings = SettingsText(0, 1, 1, 1, 8, 7, 2, 3, 5, c.table);
    if (c.count != static_cast<int>(c.table.size())) {
      std::size_t tenth = 0;
      for (int i = 0; i < 9; ++i) tenth = settings.find('\n', tenth) + 1;
      settings = settings.substr(0, tenth) + std::to_string(c.count) + "\n";
    }
    folder_.Write("korvep.cfg", settings);
    // Four answers make five passes, since the pass that meets the end of input sets its colour
    // too. With three colours the fourth pass starts again at the first: 4, 9, 12, 4, 9.
    RunResult result = Run("1 1\n2 2\n3 3\n4 4\n", /*trace=*/true);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TextColours(result), c.expected);
  }
}

TEST_F(MainProgramTest, EndingsAndTheirStatuses) {
  struct Case {
    const char* name;
    std::string failing;  // the graphics call made to fail
    std::string settings;
    std::string keyboard;
    int status;
    std::string out;
    std::string errStart;
  };
  // A failing graphics call ends with status 1 and a message on standard output, while bad input
  // or settings end with status 2 and a report on standard error. An empty settings field stands
  // for the default settings and "-" for a missing file.
  const Case cases[] = {
      {"settextcolor fails", "settextcolor", "", "", 1,
       "settextcolor failed\nStop - Program terminated.\n", ""},
      {"setcolor fails", "setcolor", "", "", 1, "setcolor failed\nStop - Program terminated.\n",
       ""},
      {"the mode cannot be restored", "setvideomode -1", "", "", 1, "stuck!!\n", ""},
      {"a typed answer that is not a number", "", "", "12 x\n", 2, "",
       "korvep: standard input: line 1: \"x\" is not a 32-bit integer (reading the polygon "
       "number)\n"},
      {"a highlight colour beyond 16 bits", "", SettingsText(0, 1, 1, 1, 8, 7, 2, 3, 5, {70000}),
       "", 2, "", "korvep: korvep.cfg: line 11: integer overflow: 70000 does not fit in 16 bits"},
      {"settings missing", "", "-", "", 2, "", "korvep: korvep.cfg: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Write("korvep.cfg", c.settings.empty() ? testing::DefaultSettings() : c.settings);
    if (c.settings == "-") std::filesystem::remove(folder_.path() / "korvep.cfg");
    std::string failing = c.failing;
    // The name is captured by value because failHook_ outlives this pass of the loop. The
    // comparison is exact, so "setvideomode -1" fails only the call with that argument.
    failHook_ = [failing](std::string_view call) { return !failing.empty() && call == failing; };
    RunResult result = Run(c.keyboard);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
    // The prefix check above passes for any text when errStart is empty, so silence on standard
    // error needs its own check.
    if (c.errStart.empty()) {
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST_F(MainProgramTest, TheLogIsEmptiedWhenOpened) {
  // The run adds no lines of its own, so an empty file afterwards shows that the old lines were
  // dropped.
  folder_.Write("korvep.err", " closing\n closed and returning\n");
  EXPECT_EQ(Run("").status, 0);
  EXPECT_EQ(folder_.Read("korvep.err"), "");
}

TEST_F(MainProgramTest, TheSiblingFileNamesTheTextVariantFiles) {
  TempFolder root;
  root_ = root.path();
  auto sibling = [&](int lines, const std::string& line16, const std::string& line18) {
    std::string text;
    for (int i = 1; i <= lines; ++i) {
      text += i == 16 ? line16 : i == 18 ? line18 : "line " + std::to_string(i);
      text += "\r\n";
    }
    root.Write("vasko.cfg", text);
  };
  // A missing map file is reported by the name line 18 gives.
  sibling(18, "search.txt", "absent-map.txt");
  RunResult result = Run("");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("korvep: absent-map.txt: ", 0), 0u) << result.err;

  // A longer line is cut to 40 characters.
  sibling(20, "search.txt", std::string(40, 'm') + "-cut-off");
  result = Run("");
  EXPECT_EQ(result.err.rfind("korvep: " + std::string(40, 'm') + ": ", 0), 0u) << result.err;

  sibling(17, "search.txt", "");
  result = Run("");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "korvep: \\vasko.cfg: unexpected end of file after line 17 (reading line 18 of the "
            "sibling configuration)\n");

  // With 18 lines and the files present, the text variant draws and searches.
  folder_.Write("map.txt", "");
  folder_.Write("search.txt", "");
  // The trailing blanks after the search file's name must not keep the file from being found.
  sibling(18, "search.txt  ", "map.txt");
  result = Run("1 2\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.mirror.find("cannot find it"), std::string::npos);
}

}  // namespace
}  // namespace korvep
