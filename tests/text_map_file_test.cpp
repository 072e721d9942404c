/*
 * Checks a reader that takes map text line by line: six-character codes, leading integers and
 * points with or without a label. Calls must follow the order of the lines in the text, since each
 * read carries on from the line after the last one used. Failed point reads are checked by their
 * full report.
 */
#include "mapdata/text_map_file.h"

#include <gtest/gtest.h>

#include "support/map_data_folder.h"

namespace korvep {
namespace {

using testing::ErrorOf;
using testing::MapDataFolder;

TEST(TextMapFile, ReadsTheLinesOfAFeature) {
  MapDataFolder run;
  run.Write("m.txt",
            "__7_12 rest of the code line\r\n"
            "1, remark\r\n"
            "any words at all\r\n"
            "2\r\n"
            "3 45.5 10.25 99\r\n"
            "4,46,1.1D1\r\n"
            "12\n");
  TextMapFile file("m.txt", "test");
  // Holds exactly six characters with no terminator, so the comparisons build the string with an
  // explicit length.
  char code[6];
  ASSERT_TRUE(file.ReadCodeField(code, "test"));
  EXPECT_EQ(std::string(code, 6), "__7_12");
  // The comma ends the number and the remark is dropped with its line, so SkipLine passes over
  // "any words at all" and not over the remark.
  EXPECT_EQ(file.ReadInteger("test"), 1);
  file.SkipLine("test");
  EXPECT_EQ(file.ReadInteger("test"), 2);
  float latitude = 0;
  float longitude = 0;
  file.ReadPoint(true, latitude, longitude, "reading a point");  // a fourth value is ignored
  EXPECT_EQ(latitude, 45.5f);
  EXPECT_EQ(longitude, 10.25f);
  // Commas separate as blanks do, the label 4 is dropped, and the D exponent makes 1.1D1 equal 11.
  file.ReadPoint(true, latitude, longitude, "reading a point");
  EXPECT_EQ(latitude, 46.0f);
  EXPECT_EQ(longitude, 11.0f);
  ASSERT_TRUE(file.ReadCodeField(code, "test"));  // a short line is blank-filled
  EXPECT_EQ(std::string(code, 6), "12    ");
  EXPECT_EQ(file.lineNumber(), 7);
  // Running out of lines is an ordinary false here, whereas ReadPoint reports it as an error.
  EXPECT_FALSE(file.ReadCodeField(code, "test"));
}

TEST(TextMapFile, PlainPointsHaveNoLabel) {
  MapDataFolder run;
  run.Write("s.txt", "45.5 10.25\n-1e1 2\n");
  TextMapFile file("s.txt", "test");
  float latitude = 0;
  float longitude = 0;
  file.ReadPoint(false, latitude, longitude, "reading a point");
  EXPECT_EQ(latitude, 45.5f);
  EXPECT_EQ(longitude, 10.25f);
  file.ReadPoint(false, latitude, longitude, "reading a point");
  EXPECT_EQ(latitude, -10.0f);
  EXPECT_EQ(longitude, 2.0f);
}

TEST(TextMapFile, BadValuesAndTheEndOfTheFileEndTheRun) {
  struct Case {
    const char* name;
    const char* text;
    bool numbered;
    const char* report;
  };
  const Case cases[] = {
      {"a real where the label stands", "3.5 45 10\n", true,
       "korvep: m.txt: line 1: \"3.5\" is not a 32-bit integer (reading a point)\n"},
      {"a word for a latitude", "45 north\n", false,
       "korvep: m.txt: line 1: \"north\" is not a single-precision number (reading a point)\n"},
      {"the file ends inside a point", "3 45\n", true,
       "korvep: m.txt: unexpected end of file after line 1 (reading a point)\n"},
      {"no point at all", "", false,
       "korvep: m.txt: unexpected end of file after line 0 (reading a point)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    // This constructor takes the text itself; "m.txt" serves as the name in the reports.
    TextMapFile file("m.txt", c.text, "opening");
    EXPECT_EQ(ErrorOf([&] {
                float latitude;
                float longitude;
                file.ReadPoint(c.numbered, latitude, longitude, "reading a point");
              }),
              c.report);
  }
}

}  // namespace
}  // namespace korvep
