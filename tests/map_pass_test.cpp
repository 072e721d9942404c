/*
 * Checks the pass that reads a map file and draws it, in the binary and the text variant. Each
 * test builds a map with the layout writers, runs DrawMap through Pass and compares the recorded
 * graphics calls, the log or the error report with what Drawn or a literal text says. The pass
 * takes its colours and switches from the global MapSettings, which outlives a test, so a test
 * whose result depends on LinesOn or MarkedOn sets them itself. The trace also gathers calls from
 * pass to pass, and loops that compare it clear it between passes.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "draw/shared_records.h"
#include "mapdata/map_data_channel.h"
#include "mapdata/map_pass.h"
#include "platform/console/log_channel.h"
#include "platform/files/input_file.h"
#include "support/draw_session.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::DrawSession;
using testing::EndOf;

// The three colours differ, so the setcolor call in the trace tells which rule chose the feature's
// colour.
constexpr std::int32_t kArea = 1;
constexpr std::int32_t kLine = 2;
constexpr std::int32_t kMarked = 3;

// Six significant digits hide the rounding of float sums: 9 - 0.2f is not exactly 8.8 but prints
// as "8.8". The text has to match the trace character for character.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The calls that draw a feature whose points all lie inside the window.
std::vector<std::string> Drawn(std::int32_t colour, const WrittenFeature& feature, bool close) {
  std::vector<std::string> calls = {"setcolor " + std::to_string(colour)};
  const WrittenPoint& first = feature.points.front();
  // Longitude is the x coordinate and comes first, although WrittenPoint holds latitude first.
  calls.push_back("setpos_w " + Number(first.longitude) + " " + Number(first.latitude));
  // A single point is drawn as an ellipse in a box reaching 0.2 to each side, and close has no
  // effect on it. For kSite at longitude 9 and latitude 44 the box runs from 8.8 43.8 to 9.2 44.2.
  if (feature.points.size() == 1) {
    calls.push_back("ellipse 3 " + Number(first.longitude - 0.2f) + " " +
                    Number(first.latitude - 0.2f) + " " + Number(first.longitude + 0.2f) + " " +
                    Number(first.latitude + 0.2f));
    return calls;
  }
  for (std::size_t i = 1; i < feature.points.size(); ++i) {
    calls.push_back("lineto_w " + Number(feature.points[i].longitude) + " " +
                    Number(feature.points[i].latitude));
  }
  // Area outlines return to their first point, while line features stay open.
  if (close) calls.push_back("lineto_w " + Number(first.longitude) + " " + Number(first.latitude));
  return calls;
}

WrittenFeature Feature(std::int32_t first, std::int32_t mark, std::vector<float> longitudes,
                       float latitude) {
  std::vector<WrittenPoint> points;
  for (float longitude : longitudes) {
    // Points are numbered from 100 because the size is taken before the new point is added. The
    // numbers never show up in the expected drawing calls.
    points.push_back({latitude, longitude, static_cast<std::int32_t>(points.size()) + 100});
  }
  return MakeFeature(first, 7, std::move(points), mark);
}

// Area outlines first, then the line features, as a map file holds them.
const WrittenFeature kOutline = Feature(12, 0, {0, 1, 2}, 40);
// Any mark other than 0 makes a feature marked, so the sample uses 5 here and -1 in kMarkedLine.
const WrittenFeature kMarkedOutline = Feature(13, 5, {3, 4}, 41);
// First code 141 is the last that still counts as an area; 142 below is the first line feature.
// Negative codes such as -3 are areas as well.
const WrittenFeature k141 = Feature(141, 0, {5, 6}, 42);
const WrittenFeature kNegative = Feature(-3, 0, {7, 8}, 43);
const WrittenFeature kSite = Feature(20, 0, {9}, 44);
const WrittenFeature k142 = Feature(142, 0, {10, 11}, 45);
const WrittenFeature kMarkedLine = Feature(200, -1, {12, 13}, 46);
const WrittenFeature kLineSite = Feature(300, 0, {14}, 47);
// The list copies the features above, so it has to be defined after them; constants in one source
// file are initialised from top to bottom.
const std::vector<WrittenFeature> kMap = {kOutline, kMarkedOutline, k141,        kNegative,
                                          kSite,    k142,           kMarkedLine, kLineSite};

class MapPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MapSettings.AreaColour = kArea;
    MapSettings.LineColour = kLine;
    MapSettings.MarkedColour = kMarked;
    LogEnabled = true;
    OpenLog("korvep.err");
  }
  // Runs after every test, including those whose pass ended in an error, so it also checks that no
  // ending leaves the map file open.
  void TearDown() override {
    CloseLog();
    EXPECT_FALSE(MapFileOpen());
  }

  // Writes the map in the variant and runs the pass; returns the drawing calls.
  std::vector<std::string> Pass(bool binary, const std::string& bytes) {
    session_.WriteFile(binary ? "korvep.map" : "map.txt", bytes);
    // The binary name is handed over padded with blanks, yet the file written as "korvep.map" must
    // be found, and the error reports below show the name without the padding.
    DrawMap(binary ? "korvep.map                              " : "map.txt", binary);
    return session_.Calls({"setcolor", "setpos_w", "lineto_w", "ellipse"});
  }
  std::string ReadLog() const {
    std::FILE* file = std::fopen((session_.folder() / "korvep.err").c_str(), "rb");
    std::string text;
    // The result stays an int until it has been compared, because as a char a byte 0xFF could not
    // be told from EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  }

  DrawSession session_;
};

std::string Bytes(bool binary, const std::vector<WrittenFeature>& features) {
  return binary ? FramedMapFileBytes(features) : TextMapFileBytes(features, true);
}

TEST_F(MapPassTest, TheSwitchesChooseWhatIsDrawnAndHow) {
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // What both switches off leave: the marked outline 13 is passed over, but the pass goes on to
  // the areas behind it. That works only if the points of a feature that is not drawn are read
  // past.
  const auto outlines = join({Drawn(kArea, kOutline, true), Drawn(kArea, k141, true),
                              Drawn(kArea, kNegative, true), Drawn(kArea, kSite, true)});
  struct Case {
    const char* name;
    std::int32_t linesOn;
    std::int32_t markedOn;
    std::vector<std::string> calls;
    const char* log;
  };
  // Only with both switches off does the pass stop at 142, the first line feature, and log its two
  // closing lines. With just marked features on it has to read on, since kMarkedLine lies beyond
  // 142. Marked features change colour but not shape: 13 is closed as an area and 200 stays open
  // as a line.
  const Case cases[] = {
      {"both off: outlines only, then the early stop", 0, 0, outlines,
       " closing\n closed and returning\n"},
      {"lines on: lines open in the line colour, marked read past", 1, 0,
       join({outlines, Drawn(kLine, k142, false), Drawn(kLine, kLineSite, false)}), ""},
      {"marked on: marked features keep their shape", 0, 1,
       join({Drawn(kArea, kOutline, true), Drawn(kMarked, kMarkedOutline, true),
             Drawn(kArea, k141, true), Drawn(kArea, kNegative, true), Drawn(kArea, kSite, true),
             Drawn(kMarked, kMarkedLine, false)}),
       ""},
      {"both on: everything", 1, 1,
       join({Drawn(kArea, kOutline, true), Drawn(kMarked, kMarkedOutline, true),
             Drawn(kArea, k141, true), Drawn(kArea, kNegative, true), Drawn(kArea, kSite, true),
             Drawn(kLine, k142, false), Drawn(kMarked, kMarkedLine, false),
             Drawn(kLine, kLineSite, false)}),
       ""},
  };
  for (bool binary : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(binary ? "binary: " : "text: ") + c.name);
      session_.graphics().trace->clear();
      // Opening the log again empties it, so ReadLog sees the lines of this pass alone.
      OpenLog("korvep.err");
      MapSettings.LinesOn = c.linesOn;
      MapSettings.MarkedOn = c.markedOn;
      EXPECT_EQ(Pass(binary, Bytes(binary, kMap)), c.calls);
      EXPECT_EQ(ReadLog(), c.log);
      EXPECT_FALSE(MapFileOpen());
    }
  }
}

TEST_F(MapPassTest, TheEarlyStopReadsNothingOfTheFirstLineFeature) {
  // The line feature's points are broken: only a pass that reads them fails.
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    OpenLog("korvep.err");
    std::string bytes =
        binary ? FramedMapFileBytes({kOutline}, false) : TextMapFileBytes({kOutline}, true);
    WrittenFeature broken = k142;
    broken.points.clear();
    // The header now promises two points, but none are written after it.
    broken.pointCount = 2;
    // substr(1) drops the second start byte, since a framed file has just one at its front. The
    // appended byte 0x0c announces a 12-byte record, the size of a point, but only 8 bytes follow.
    bytes += binary ? FramedMapFileBytes({broken}, false).substr(1) + "\x0c garbage"
                    : TextMapFileBytes({broken}, true) + "not a point\n";
    MapSettings.LinesOn = 0;
    MapSettings.MarkedOn = 0;
    EXPECT_EQ(Pass(binary, bytes), Drawn(kArea, kOutline, true));
    EXPECT_EQ(ReadLog(), " closing\n closed and returning\n");
    // The same bytes must fail once lines are drawn; this proves that the pass above succeeded by
    // stopping early and not because the points went unnoticed.
    MapSettings.LinesOn = 1;
    RunEnd end = EndOf([&] { Pass(binary, bytes); });
    EXPECT_EQ(end.status, kStatusError);
    EXPECT_NE(end.err.find("(reading a point)"), std::string::npos) << end.err;
    // The failed pass had already drawn the outline, and those calls would otherwise count towards
    // the next variant.
    session_.graphics().trace->clear();
  }
}

TEST_F(MapPassTest, AnEmptyMapDrawsAndLogsNothing) {
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    OpenLog("korvep.err");
    EXPECT_TRUE(Pass(binary, Bytes(binary, {})).empty());
    EXPECT_EQ(ReadLog(), "");
  }
}

TEST_F(MapPassTest, NothingIsLoggedWhenTheLogIsOff) {
  LogEnabled = false;
  Pass(true, Bytes(true, kMap));
  EXPECT_EQ(ReadLog(), "");
}

TEST_F(MapPassTest, BadMapFilesEndTheRunNamingTheFile) {
  const std::string start(1, kFramedStartByte);
  // With the start byte at offset 0, the code record takes 8 bytes and the three numbers 6 each,
  // so the first point is record 5 at byte 27. A point takes 14 bytes, which puts record 6 at byte
  // 41.
  const std::string header = FramedRecord("  1  2") + FramedRecord(Int32Bytes(0)) +
                             FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(2));
  // The points stay in place and only the count in the header is 0. The report names the record
  // where that header begins: 1 + 26 + 3 * 14 = 69, record 8, after the seven records of the
  // outline.
  WrittenFeature zero = kOutline;
  zero.pointCount = 0;
  struct Case {
    const char* name;
    bool binary;
    std::string bytes;
    const char* report;
  };
  // The huge count fails at the missing second point, not at the header, so a count is not checked
  // against the file's size beforehand. In the continued record, 129 announces a further block
  // after 128 bytes; the record is refused although a point needs only 12 of them.
  const Case cases[] = {
      {"framed points of 8 bytes", true,
       start + header + FramedRecord(RealBytes(45) + RealBytes(10)),
       "korvep: korvep.map: record 5 at byte 27: record of 8 bytes is shorter than the 12 asked "
       "for (reading a point)\n"},
      {"the map ends inside a feature", true,
       start + header + FramedRecord(Int32Bytes(0) + RealBytes(45) + RealBytes(10)),
       "korvep: korvep.map: record 6 at byte 41: unexpected end of the file where a record "
       "should start (reading a point)\n"},
      {"a point count of 0", true, FramedMapFileBytes({kOutline, zero}),
       "korvep: korvep.map: record 8 at byte 69: point count 0 of the header is below 1 "
       "(reading a feature header)\n"},
      {"a point count of 2^31 - 1 in a short file", true,
       start + FramedRecord("  1  2") + FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(0)) +
           FramedRecord(Int32Bytes(INT32_MAX)) +
           FramedRecord(Int32Bytes(0) + RealBytes(45) + RealBytes(10)) + kFramedEndByte,
       "korvep: korvep.map: record 6 at byte 41: unexpected end of the file where a record "
       "should start (reading a point)\n"},
      {"a record continued up to the end of the file", true,
       start + header + FramedBlock(129, std::string(128, 'a'), 129),
       "korvep: korvep.map: record 5 at byte 27: the file ends inside the record (reading a "
       "point)\n"},
      {"a text number of 400 digits", false, "  1  2\n0\n\n1\n1 " + std::string(400, '4') + " 10\n",
       "korvep: map.txt: line 5: \"4444444444444444444444444444444444444444...\" is not a "
       "single-precision number (reading a point)\n"},
      {"a text point that is no number", false, "  1  2\n0\n\n2\n1 45 10\n2 45 ten\n",
       "korvep: map.txt: line 6: \"ten\" is not a single-precision number (reading a point)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapSettings.LinesOn = 1;
    RunEnd end = EndOf([&] { Pass(c.binary, c.bytes); });
    EXPECT_EQ(end.status, kStatusError);
    EXPECT_EQ(end.err, c.report);
    // The report must not leave the file open, or the next case would start with the old one.
    EXPECT_FALSE(MapFileOpen());
  }
  RunEnd end = EndOf([] { DrawMap("absent.map", true); });
  EXPECT_EQ(end.err,
            "korvep: absent.map: cannot open: No such file or directory (opening the map file)\n");
}

TEST_F(MapPassTest, TheSumOfTheSwitchesIsChecked) {
  // The two switches are added before the pass decides, and 2147483647 + 1 must be reported
  // instead of wrapping round to a negative sum.
  MapSettings.LinesOn = INT32_MAX;
  MapSettings.MarkedOn = 1;
  RunEnd end = EndOf([&] { Pass(true, Bytes(true, {k142})); });
  EXPECT_EQ(end.err,
            "korvep: integer overflow: 2147483647 + 1 leaves the 32-bit range (drawing the "
            "map)\n");
}

TEST(SkipPoints, TakesExactlyTheCountOfRecords) {
  DrawSession session;
  session.WriteFile("s.txt", "anything\n\n1 2 3 4\n  4  5\n");
  MapDataScope scope(MapLayout::kText, "s.txt", "opening");
  // Counts of 0 and below read nothing, so the line number stays at 0.
  SkipPoints(0, false);
  SkipPoints(-2, false);
  EXPECT_EQ(std::get<TextMapFile>(OpenMapFile()).lineNumber(), 0);
  SkipPoints(3, false);
  EXPECT_EQ(std::get<TextMapFile>(OpenMapFile()).lineNumber(), 3);
  char code[6];
  // The field fills all six characters and leaves no room for a terminating zero, so the string
  // below is built with an explicit length.
  ASSERT_TRUE(std::get<TextMapFile>(OpenMapFile()).ReadCodeField(code, "test"));
  EXPECT_EQ(std::string(code, 6), "  4  5");
}

}  // namespace
}  // namespace korvep
