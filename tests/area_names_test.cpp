#include "mapdata/area_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/area_pick.h"
#include "platform/run/run_context.h"
#include "support/test_run.h"

namespace korvep {
namespace {

using testing::TempFolder;

constexpr char kGood[] =
    "# first second name\n"
    "\n"
    "3 380 Italy\n"
    "  1 578\tNorway  \r\n"
    "2 250 France\n"
    "5 792 T\xc3\xbcrkiye\n"
    "6 384 C\xc3\xb4te d'Ivoire\n"
    "3 470 Malta\n"
    "6 466 Mali\n";

// The names file of a folder: good, missing, unreadable, broken in each way, and with one name
// for two areas (which is no fault of the file).
TEST(AreaNames, ReadsTheNamesFileOrSaysOnceWhyNotAndUsesNone) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    std::size_t count;
    const char* problem;
  };
  const Case cases[] = {
      {"good", kGood, 7, ""},
      {"missing", nullptr, 0, ""},
      {"a code that is no integer", "3 380 Italy\n3 38o Vatican\n", 0,
       "korvep.names: line 2: \"38o\" is not a 32-bit integer (wanted: first second name)"},
      {"one number", "3 380 Italy\n4\n", 0,
       "korvep.names: line 2: \"\" is not a 32-bit integer (wanted: first second name)"},
      {"no name", "3 380 Italy\n1 578  \n", 0, "korvep.names: line 2: no name after the code"},
      {"a code named twice", "3 380 Italy\n3 380 Italia\n", 0,
       "korvep.names: line 2: the code 3 380 is named twice"},
      {"not UTF-8", "3 380 It\xe1lia\n", 0, "korvep.names: line 1: the line is not UTF-8 text"},
      {"one name for two areas", "6 178 Congo\n6 180 Congo\n", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.text != nullptr) folder.Write("korvep.names", c.text);
    RunContext context;
    context.workDir = folder.path();
    RunScope scope(context);
    const AreaNames names = AreaNames::Read("korvep.names");
    EXPECT_EQ(names.names().size(), c.count);
    EXPECT_EQ(names.problem(), c.problem);
  }
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "korvep.names");
  RunContext context;
  context.workDir = folder.path();
  RunScope scope(context);
  const AreaNames unreadable = AreaNames::Read("korvep.names");
  EXPECT_TRUE(unreadable.names().empty());
  EXPECT_NE(unreadable.problem().find("korvep.names"), std::string::npos) << unreadable.problem();
}

// What a typed line means: two numbers as the keyboard reads them, else the one area a name or
// its beginning fits (case, accents and blanks aside), else it stays with the reason.
TEST(AreaNames, ATypedLineIsACodeOrTheNameOfOneArea) {
  const AreaNames names(
      std::string(kGood) + "6 178 Congo\n6 180 Congo\n7 1 Ter\x1b]0;x\x07ra\n7 2 Ter\x1b[2Jrb\n",
      "korvep.names");
  ASSERT_EQ(names.problem(), "");
  struct Case {
    const char* typed;  // Latin-1 cell codes, as typed in the window
    bool taken;
    const char* result;  // the line taken, or why not
  };
  const Case cases[] = {
      {"3 380", true, "3 380"},
      {"3,380 and more", true, "3,380 and more"},
      {"3 38o", false, "not an area code: 38o"},
      {"italy", true, "3 380"},
      {"ITAL", true, "3 380"},
      {"  norway ", true, "1 578"},
      {"turkiye", true, "5 792"},
      {"t\xfcrk", true, "5 792"},
      {"cote d'ivoire", true, "6 384"},
      {"cote  d'iv", true, "6 384"},
      {"mal", false, "mal is more than one area: 3 470 Malta, 6 466 Mali"},
      {"mali", true, "6 466"},
      {"congo", false, "congo is more than one area: 6 178 Congo, 6 180 Congo"},
      {"spain", false, "not an area code: spain"},
      // What a name or the typing holds that would act on a terminal is shown escaped.
      {"ter", false, "ter is more than one area: 7 1 Ter\\x1b]0;x\\x07ra, 7 2 Ter\\x1b[2Jrb"},
      {"3 \x1b[2J", false, "not an area code: \\x1b[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string line = c.typed, why;
    EXPECT_EQ(TakesAsAnswer(names, line, why), c.taken);
    EXPECT_EQ(c.taken ? line : why, c.result);
  }
  // Without names only numbers are answers.
  std::string line = "italy", why;
  EXPECT_FALSE(TakesAsAnswer(AreaNames(), line, why));
  EXPECT_EQ(why, "not an area code: italy");
  EXPECT_EQ(CodeText(names, 3, 380), "3 380 Italy");
  EXPECT_EQ(CodeText(names, 9, 999), "9 999");
  EXPECT_EQ(CodeText(names, 7, 1), "7 1 Ter\\x1b]0;x\\x07ra");
}

}  // namespace
}  // namespace korvep
