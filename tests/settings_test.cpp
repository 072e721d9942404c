/*
 * Checks how ReadSettings turns the text of korvep.cfg into the shared record MapSettings, and how
 * it ends the run on a file it cannot use. The fixture writes the text into its folder, resets the
 * shared records and runs the reader inside a RunScope. It hands back the ending, and the tests
 * then look at the record, which outlives that scope. A status of -1 goes with a read that ran
 * through; a refused file gives kStatusError and a report.
 */
#include "control/settings.h"

#include <gtest/gtest.h>

#include "draw/shared_records.h"
#include "platform/files/input_file.h"
#include "platform/run/run_context.h"
#include "support/test_run.h"

namespace korvep {
namespace {

using testing::EndOf;
using testing::TempFolder;

// Holds only the nine values before HighlightCount; each case appends the count and the colours
// itself.
const char* const kTenFields = "1\n0\n1\n1\n8\n7\n2\n3\n5\n";

struct SettingsCase {
  const char* name;
  std::string file;
  std::array<std::int32_t, 16> colours;
  std::int32_t highlightCount;
};

class SettingsTest : public ::testing::Test {
 protected:
  RunEnd Read(const std::string& text) {
    folder_.Write("korvep.cfg", text);
    RunContext context;
    context.workDir = folder_.path();
    context.rootDir = folder_.path();
    RunScope scope(context);
    // The case tables call Read again and again on one fixture, so without this reset a colour
    // from the case before could pass for one just read.
    ResetSharedRecords();
    RunEnd end = EndOf([] { ReadSettings(); });
    return end;
  }
  TempFolder folder_;
};

// The values differ from field to field, apart from the count, so that two fields read in the
// wrong order show up. The count of 2 leaves the third colour at 0.
TEST_F(SettingsTest, FillsTheRecordInFileOrder) {
  ASSERT_EQ(Read("1\n2\n3\n4\n5\n6\n7\n8\n9\n2\n10 11\n").status, -1);
  const MapSettingsRecord& s = MapSettings;
  EXPECT_EQ(std::vector<int>({s.GridOn, s.LinesOn, s.MarkedOn, s.BackgroundColour, s.GridColour,
                              s.TenDegreeColour, s.AreaColour, s.LineColour, s.MarkedColour,
                              s.HighlightCount, s.HighlightColours[0], s.HighlightColours[1],
                              s.HighlightColours[2]}),
            std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 10, 11, 0}));
}

TEST_F(SettingsTest, ReadsTheColourTableAsOneRead) {
  const std::array<std::int32_t, 16> threeColours{4, 9, 12};
  const SettingsCase cases[] = {
      {"eleven lines", std::string(kTenFields) + "3\n4 9 12\n", threeColours, 3},
      {"colours on three lines", std::string(kTenFields) + "3\n4\n9\n12\n", threeColours, 3},
      {"commas and a line end", std::string(kTenFields) + "3\n4,\n9, 12\n", threeColours, 3},
      {"remarks behind the values",
       "1 grid\n0 lines\n1\n1\n8\n7\n2\n3\n5\n3 highlights\n4 9 12 more words\n", threeColours, 3},
      {"blank lines passed over", "1\n\n0\n1\n1\n8\n7\n\n2\n3\n5\n3\n\n4 9 12\n", threeColours, 3},
      {"text after the last colour", std::string(kTenFields) + "3\n4 9 12 x\nnot a number\n",
       threeColours, 3},
      {"count 0 reads no colour", std::string(kTenFields) + "0\nnot a number\n", {}, 0},
      {"negative count reads no colour", std::string(kTenFields) + "-2\n", {}, -2},
      {"an empty value stays 0", std::string(kTenFields) + "3\n4,,12\n", {4, 0, 12}, 3},
      {"a slash ends the table", std::string(kTenFields) + "3\n4 /\n", {4}, 3},
      {"sixteen colours",
       std::string(kTenFields) + "16\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       16},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunEnd end = Read(c.file);
    ASSERT_EQ(end.status, -1) << end.err;
    EXPECT_EQ(MapSettings.HighlightCount, c.highlightCount);
    // Compares all 16 entries, so those the file does not give must be 0: "4 /" with a count of 3
    // must leave 4 and fifteen zeros.
    EXPECT_EQ(MapSettings.HighlightColours, c.colours);
    // The first and the ninth value are the same in every case; they show that blank lines and
    // remarks have not shifted the fields.
    EXPECT_EQ(MapSettings.GridOn, 1);
    EXPECT_EQ(MapSettings.MarkedColour, 5);
  }
}

TEST_F(SettingsTest, NegativeGridOnIsKeptAsItIs) {
  ASSERT_EQ(Read("-1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n").status, -1);
  EXPECT_EQ(MapSettings.GridOn, -1);
}

TEST_F(SettingsTest, BadFilesEndTheRunWithAReport) {
  const std::pair<std::string, std::string> cases[] = {
      {"1\n0\n1\nx\n",
       "korvep: korvep.cfg: line 4: \"x\" is not a 32-bit integer (reading BackgroundColour)\n"},
      {"1\n0\n1\n",
       "korvep: korvep.cfg: unexpected end of file after line 3 (reading BackgroundColour)\n"},
      {std::string(kTenFields) + "3\n4 9\n",
       "korvep: korvep.cfg: unexpected end of file after line 11 (reading HighlightColours)\n"},
      {std::string(kTenFields) + "17\n",
       "korvep: korvep.cfg: line 10: HighlightCount 17 is more than the 16 entries of the colour "
       "table (reading HighlightCount)\n"},
  };
  for (const auto& [file, report] : cases) {
    SCOPED_TRACE(report);
    RunEnd end = Read(file);
    EXPECT_EQ(end.status, kStatusError);
    EXPECT_EQ(end.err, report);
    EXPECT_EQ(end.out, "");
  }
}

TEST(Settings, AMissingFileIsReported) {
  TempFolder folder;
  RunContext context;
  context.workDir = folder.path();
  RunScope scope(context);
  RunEnd end = EndOf([] { ReadSettings(); });
  EXPECT_EQ(end.status, kStatusError);
  // Searching backwards from position 0 can match only at the very start, so this is a test of the
  // prefix; the words after it may vary.
  EXPECT_EQ(end.err.rfind("korvep: korvep.cfg: ", 0), 0u) << end.err;
  EXPECT_NE(end.err.find("(reading the settings)"), std::string::npos) << end.err;
}

}  // namespace
}  // namespace korvep
