// The man pages of the program and the tools, as installed: each passes mandoc's lint, names the
// version that the program's --version shows, and describes the options that its --help lists,
// no more and no fewer. The option lists are read from both texts, so a new option needs only
// its line in the help text and its item in the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gis/gis_fixture.h"

namespace korvep {
namespace {

using testing::RunTool;
using testing::TempFolder;
using testing::ToolRun;

struct Program {
  const char* name;
  const char* binary;
};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

const Program kPrograms[] = {
    {"korvep", KORVEP_BINARY},    {"korvep-text2bin", KORVEP_TEXT2BIN}, {"korvep-fon", KORVEP_FON},
    {"korvep-pack", KORVEP_PACK}, {"korvep-dump", KORVEP_DUMP},
};

std::vector<std::string> Words(const std::string& line, const std::string& separators) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line + ' ') {
    if (separators.find(c) == std::string::npos) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

bool IsOption(const std::string& word) {
  std::size_t dashes = word.rfind("--", 0) == 0 ? 2 : word.rfind('-', 0) == 0 ? 1 : 0;
  return dashes > 0 && word.size() > dashes &&
         std::isalpha(static_cast<unsigned char>(word[dashes]));
}

// The options a help text offers: the words of its usage line that are options, and the
// options that begin an indented line ("  -h, --help   show this text").
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("usage:", 0) == 0) {
      for (const std::string& word : Words(line, " []|()")) {
        if (IsOption(word)) options.insert(word);
      }
    } else if (!line.empty() && line[0] == ' ') {
      for (const std::string& word : Words(line, " ,")) {
        if (!IsOption(word)) break;
        options.insert(word);
      }
    }
  }
  return options;
}

struct PageOptions {
  std::set<std::string> described;  // the Fl names of the list items (".It Fl -size Ar WxH")
  std::set<std::string> synopsis;   // every Fl name of the SYNOPSIS section
};

PageOptions ManOptions(const std::string& page) {
  PageOptions options;
  std::istringstream in(page);
  bool inSynopsis = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".Sh ", 0) == 0) inSynopsis = line == ".Sh SYNOPSIS";
    const bool item = line.rfind(".It Fl ", 0) == 0;
    if (!item && !inSynopsis) continue;
    std::vector<std::string> words = Words(line, " ");
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] != "Fl") continue;
      (item ? options.described : options.synopsis).insert("-" + words[i + 1]);
    }
  }
  return options;
}

std::string Listed(const std::set<std::string>& options) {
  std::string text;
  for (const std::string& option : options) text += " " + option;
  return text;
}

std::string PageOf(const Program& program) {
  std::ifstream in(std::string(KORVEP_MAN_DIR) + "/" + program.name + ".1");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ManPageTest : public ::testing::TestWithParam<Program> {};

TEST_P(ManPageTest, DescribesTheOptionsOfTheHelp) {
  TempFolder folder;
  ToolRun help = RunTool(GetParam().binary, "--help", folder);
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.err, "");
  const std::set<std::string> offered = HelpOptions(help.out);
  ASSERT_TRUE(offered.count("--help") && offered.count("--version")) << help.out;

  const std::string page = PageOf(GetParam());
  ASSERT_FALSE(page.empty()) << "no man page " << GetParam().name << ".1";
  const PageOptions described = ManOptions(page);
  EXPECT_EQ(Listed(described.described), Listed(offered))
      << "the options of the man page (first) and of --help (second) differ";
  for (const std::string& option : described.synopsis) {
    EXPECT_TRUE(described.described.count(option)) << option << " in the synopsis only";
  }
}

TEST_P(ManPageTest, PageAndProgramShowTheOneVersion) {
  TempFolder folder;
  ToolRun version = RunTool(GetParam().binary, "--version", folder);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string(GetParam().name) + " " KORVEP_VERSION "\n");
  EXPECT_NE(PageOf(GetParam()).find("\n.Os korvep " KORVEP_VERSION "\n"), std::string::npos);
}

// The help's option list reads as a table: each option's text starts in one column, beside the
// option when there is room (two blanks apart) and else on the lines below it.
TEST_P(ManPageTest, HelpDescriptionsStartInOneColumn) {
  TempFolder folder;
  const ToolRun help = RunTool(GetParam().binary, "--help", folder);
  std::istringstream lines(help.out);
  std::size_t column = 0;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    if (line.rfind("  -", 0) == 0) {
      const std::size_t gap = line.find("  ", 2);
      if (gap == std::string::npos) {
        // The option alone: its names and its value's name (no small letters), nothing more.
        for (const std::string& word : Words(line, " ")) {
          EXPECT_TRUE(
              word[0] == '-' ||
              std::none_of(word.begin(), word.end(),
                           [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
              << word;
        }
        continue;
      }
      const std::size_t text = line.find_first_not_of(' ', gap);
      if (column == 0) column = text;
      EXPECT_EQ(text, column);
    } else if (line.rfind("    ", 0) == 0 && column != 0) {
      EXPECT_EQ(line.find_first_not_of(' '), column);
    }
  }
  EXPECT_NE(column, 0u) << help.out;
}

// Every program reads its command line the same way: -h is --help, and a word that looks like
// an option but is none is a usage error naming it.
TEST_P(ManPageTest, ReadsTheCommonOptions) {
  TempFolder folder;
  const ToolRun help = RunTool(GetParam().binary, "--help", folder);
  const ToolRun shortHelp = RunTool(GetParam().binary, "-h", folder);
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.out, help.out);
  EXPECT_EQ(shortHelp.err, "");
  const ToolRun unknown = RunTool(GetParam().binary, "--no-such", folder);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(
      unknown.err.rfind(std::string(GetParam().name) + ": unknown option --no-such\nusage: ", 0),
      0u)
      << unknown.err;
}

TEST_P(ManPageTest, PassesTheLint) {
  if (std::system("command -v mandoc > /dev/null") != 0) GTEST_SKIP() << "mandoc is missing";
  TempFolder folder;
  const std::string page = std::string(KORVEP_MAN_DIR) + "/" + GetParam().name + ".1";
  ToolRun lint = RunTool("mandoc", "-T lint -W warning '" + page + "'", folder);
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.out + lint.err, "");
}

// korvep-pack(1) quotes the reason a missing source is refused with as the tool gives it.
TEST(ManPage, KorvepPackQuotesTheReasonOfAMissingSource) {
  if (std::system("command -v mandoc > /dev/null") != 0) GTEST_SKIP() << "mandoc is missing";
  TempFolder folder;
  ToolRun pack = RunTool(KORVEP_PACK, "-o out missing.geojson", folder);
  const std::string opened = "missing.geojson: cannot be opened: ";
  const std::size_t at = pack.err.find(opened);
  ASSERT_NE(at, std::string::npos) << pack.err;
  const std::string reason =
      pack.err.substr(at + opened.size(), pack.err.find('\n', at) - at - opened.size());
  const std::string page = std::string(KORVEP_MAN_DIR) + "/korvep-pack.1";
  ToolRun shown = RunTool("mandoc", "-T utf8 -O width=1000 '" + page + "'", folder);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("\u201c" + reason + "\u201d"), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Programs, ManPageTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace korvep
