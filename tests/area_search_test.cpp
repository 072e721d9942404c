/*
 * Runs FindArea over small data files and compares the graphics calls it leaves in the trace with
 * the calls wanted. The tests write their files into session_, and most then search through Find,
 * which returns the drawing calls of that one search. The binary variant takes a range of header
 * records from the index and reads only headers in it, while the text variant reads its file to
 * the end without an index. Where a search must end the run, EndOf catches the end and its report.
 * CurrentColour and the open map file are state outside the fixture, so Find sets the one and
 * checks the other.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "draw/shared_records.h"
#include "mapdata/area_search.h"
#include "mapdata/map_data_channel.h"
#include "platform/files/input_file.h"
#include "support/draw_session.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::DrawSession;
using testing::EndOf;

// Wanted as the only call when nothing matches, so a failed search must not even set a colour.
constexpr const char* kCannotFind = "puttext 3 1 cannot find it";
// The names carry trailing blanks while the files are written without them, so the search has to
// drop the blanks before it opens a file.
const std::string kSearchName = "korvep.dat                              ";
const std::string kIndexName = "korvep.ndx                              ";

// A feature whose points are on one parallel, so each is told apart in the trace by `latitude`.
WrittenFeature Feature(std::int32_t first, std::int32_t second, float latitude, int points = 3) {
  // Latitude comes first in a point: Feature(1, 1, 40) holds (40, 0), (40, 1) and (40, 2), which
  // the trace shows longitude first.
  std::vector<WrittenPoint> list;
  for (int i = 0; i < points; ++i) list.push_back({latitude, static_cast<float>(i)});
  return MakeFeature(first, second, std::move(list));
}

// %g writes 40 as "40", as the trace does; std::to_string would give "40.000000" and match
// nothing.
std::string Lat(float latitude) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", latitude);
  return text;
}

// The calls that draw a three-point feature of Feature() closed in `colour`.
std::vector<std::string> Closed(std::int32_t colour, float latitude) {
  const std::string y = Lat(latitude);
  return {"setcolor " + std::to_string(colour), "setpos_w 0 " + y, "lineto_w 1 " + y,
          "lineto_w 2 " + y, "lineto_w 0 " + y};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class AreaSearchTest : public ::testing::Test {
 protected:
  // The search file and its index as a converter makes them.
  void WriteBinary(const std::vector<WrittenFeature>& features) {
    // The index is built from the header records of this same layout; numbers from another layout
    // would not fall on headers.
    FixedRecordLayout fixed = FixedSearchFileBytes(features);
    session_.WriteFile("korvep.dat", fixed.bytes);
    session_.WriteFile("korvep.ndx",
                       IndexFileBytes(IndexOfSearchFile(features, fixed.headerRecords)));
  }
  std::vector<std::string> Find(std::int32_t first, std::int32_t second, bool binary) {
    // Without the clearing, the calls of earlier searches in the same test would be returned too.
    // Colour 9 is what the callers pass to Closed.
    session_.graphics().trace->clear();
    CurrentColour = 9;
    FindArea(first, second, binary, binary ? kSearchName : "search.txt", kIndexName);
    // Reached only when the search returns; the tests that end the run check the channel
    // themselves.
    EXPECT_FALSE(MapFileOpen());
    return session_.Calls({"setcolor", "setpos_w", "lineto_w", "ellipse", "puttext"});
  }

  DrawSession session_;
};

TEST_F(AreaSearchTest, DrawsEveryFeatureOfTheAreaClosed) {
  // The three features of 12 34 stand together, so the index holds one entry for them, from record
  // 8 to the header at record 22.
  const std::vector<WrittenFeature> features = {Feature(1, 1, 40),   Feature(12, 34, 41),
                                                Feature(12, 34, 42), Feature(12, 34, 43),
                                                Feature(200, 7, 44), Feature(5, 5, 45)};
  struct Case {
    const char* name;
    std::int32_t first;
    std::int32_t second;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"three features of one area", 12, 34, Join({Closed(9, 41), Closed(9, 42), Closed(9, 43)})},
      {"a line feature is drawn closed", 200, 7, Closed(9, 44)},
      {"the first feature", 1, 1, Closed(9, 40)},
      {"the last feature", 5, 5, Closed(9, 45)},
      {"an area not in the file", 12, 35, {kCannotFind}},
      {"no three-digit field holds 1000", 1000, 1, {kCannotFind}},
  };
  for (bool binary : {true, false}) {
    if (binary) {
      WriteBinary(features);
    } else {
      session_.WriteFile("search.txt", TextMapFileBytes(features, false));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(binary ? "binary: " : "text: ") + c.name);
      EXPECT_EQ(Find(c.first, c.second, binary), c.calls);
    }
  }
}

TEST_F(AreaSearchTest, TheIndexBoundsWhatIsRead) {
  // Headers at records 1, 8, 15, 22 and 29.
  const std::vector<WrittenFeature> features = {Feature(3, 3, 40), Feature(4, 4, 41),
                                                Feature(3, 3, 42), Feature(4, 4, 43),
                                                Feature(9, 9, 44)};
  // A three-point feature takes seven records, four for the header and three for the points. This
  // file stays the same for all cases; only the index changes.
  session_.WriteFile("korvep.dat", FixedSearchFileBytes(features).bytes);
  struct Case {
    const char* name;
    std::int32_t wanted;  // both numbers
    std::vector<IndexEntry> index;
    std::vector<std::string> calls;
  };
  // The key is the first number times 1000 plus the second, so 4 4 is 4004. Its headers are at
  // records 8 and 22: a range of 8 to 21 stops one record short of the second, and 8 to 14 ends on
  // the last point of the first.
  const Case cases[] = {
      {"other areas inside the range are read past",
       3,
       {{3003, 1, 15}},
       Join({Closed(9, 40), Closed(9, 42)})},
      {"a match beyond the range is not drawn", 4, {{4004, 8, 21}}, Closed(9, 41)},
      {"any last record up to the next header will do", 4, {{4004, 8, 14}}, Closed(9, 41)},
      {"a range that holds no match", 4, {{4004, 1, 1}}, {kCannotFind}},
      {"FirstRecord above LastRecord reads no header", 4, {{4004, 30, 8}}, {kCannotFind}},
      {"not in the index", 4, {{3003, 1, 15}, {9009, 29, 29}}, {kCannotFind}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_.WriteFile("korvep.ndx", IndexFileBytes(c.index));
    EXPECT_EQ(Find(c.wanted, c.wanted, true), c.calls);
  }
}

TEST_F(AreaSearchTest, AnAreaNotInTheIndexLeavesTheSearchFileUnopened) {
  session_.WriteFile("korvep.ndx", IndexFileBytes({{1001, 1, 1}}));
  EXPECT_EQ(Find(2, 2, true), std::vector<std::string>{kCannotFind});  // there is no korvep.dat
  // 1 1 is in the index, so this search does go on to open the search file and fails there.
  RunEnd end = EndOf([&] { Find(1, 1, true); });
  EXPECT_EQ(end.err,
            "korvep: korvep.dat: cannot open: No such file or directory (opening the search "
            "file)\n");
}

TEST_F(AreaSearchTest, TwoRequestsDrawTheAreaTwiceInTheirColours) {
  WriteBinary({Feature(7, 12, 50, 1)});
  // FindArea is called directly because Find would clear the trace and reset the colour between
  // the two searches. A single point is drawn as an ellipse reaching 0.2 to each side of it, here
  // around longitude 0, latitude 50.
  session_.graphics().trace->clear();
  for (std::int32_t colour : {4, 5}) {
    CurrentColour = colour;
    FindArea(7, 12, true, kSearchName, kIndexName);
  }
  EXPECT_EQ(session_.Calls({"setcolor", "ellipse"}),
            (std::vector<std::string>{"setcolor 4", "ellipse 3 -0.2 49.8 0.2 50.2", "setcolor 5",
                                      "ellipse 3 -0.2 49.8 0.2 50.2"}));
}

TEST_F(AreaSearchTest, TheTextVariantReadsTheWholeFileAfterAMatch) {
  // A broken last header shows that the scan goes on past the match.
  session_.WriteFile("search.txt", TextMapFileBytes({Feature(7, 12, 50)}, false) + "  x  1\n");
  RunEnd end = EndOf([&] { Find(7, 12, false); });
  EXPECT_EQ(end.status, kStatusError);
  EXPECT_EQ(end.err,
            "korvep: search.txt: line 8: area code \"  x  1\": character 3 \"x\" is not a digit, "
            "a sign, a blank or an underscore (reading a feature header)\n");
  // Two lines join the three points and the third closes the outline.
  EXPECT_EQ(session_.Calls({"lineto_w"}).size(), 3u);  // the match was drawn first
  EXPECT_FALSE(MapFileOpen());
}

TEST_F(AreaSearchTest, RecordNumbersOutsideTheSearchFileEndTheRun) {
  session_.WriteFile("korvep.dat", FixedSearchFileBytes({Feature(7, 12, 50)}).bytes);
  struct Case {
    const char* name;
    IndexEntry entry;
    const char* report;
  };
  // The only feature fills records 1 to 7. A range up to 8 makes the search look for another
  // header just past the end. At 2147483647 the byte position, that number times 8, no longer fits
  // in 32 bits, yet the report must still name the right record. Records count from 1, so 0 is
  // refused.
  const Case cases[] = {
      {"a file shorter than its index",
       {7012, 1, 8},
       "korvep: korvep.dat: record 8: record lies beyond the end of the file (7 records of 8 "
       "bytes) (reading a feature header)\n"},
      {"a record number at the 32-bit limit",
       {7012, INT32_MAX, INT32_MAX},
       "korvep: korvep.dat: record 2147483647: record lies beyond the end of the file (7 "
       "records of 8 bytes) (reading a feature header)\n"},
      {"record number 0",
       {7012, 0, 1},
       "korvep: korvep.dat: record 0: record number 0 is below 1 (reading a feature header)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_.WriteFile("korvep.ndx", IndexFileBytes({c.entry}));
    RunEnd end = EndOf([&] { Find(7, 12, true); });
    EXPECT_EQ(end.err, c.report);
    EXPECT_FALSE(MapFileOpen());
  }
}

}  // namespace
}  // namespace korvep
