/*
 * Checks how six-character area codes are decoded and how feature headers are read from text,
 * framed and fixed-record files. Most header tests write the bytes of a small file into a
 * temporary folder, open it as the current map file, and then call Read repeatedly on one Header.
 * The open file is shared state that the reading functions find for themselves, so it has to be
 * opened first. In the text and framed layouts SkipPoints must pass over a feature's points before
 * the next header is read; with record numbers, the header's own record field gives the place.
 */
#include <gtest/gtest.h>

#include "mapdata/area_code.h"
#include "mapdata/feature_header.h"
#include "mapdata/map_data_channel.h"
#include "mapdata/map_pass.h"
#include "support/map_data_folder.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::ErrorOf;
using testing::MapDataFolder;

// The reader takes these fields by reference, and one Header is carried from call to call. The
// value -7 marks fields not yet filled in, while record and last hold the next header's record
// number and the end of the range.
struct Header {
  std::int32_t first = -7;
  std::int32_t second = -7;
  std::int32_t count = -7;
  std::int32_t mark = -7;
  bool end = false;
  std::int32_t record = 0;
  std::int32_t last = 0;
};

// Passes the fields on in the order ReadFeatureHeader expects. No file is named, because the
// reader works on the one currently open.
void Read(Header& h, bool binary, bool recordMode) {
  ReadFeatureHeader(h.first, h.second, h.count, h.end, binary, h.mark, h.record, h.last,
                    recordMode);
}

TEST(AreaCode, DecodesEachFieldWithBlanksIgnored) {
  struct Case {
    const char* field;
    std::int32_t first;
    std::int32_t second;
  };
  // The field is two halves of three characters, each decoded by itself with blanks and
  // underscores dropped: "12_345" gives 12 and 345, and "1_2___" gives 12 and 0. A sign may stand
  // before the digits of either half, so "- 1- 1" gives -1 and -1.
  const Case cases[] = {
      {"__7_12", 7, 12}, {"123456", 123, 456}, {"12_345", 12, 345}, {"1_2___", 12, 0},
      {"      ", 0, 0},  {"_-5_10", -5, 10},   {"______", 0, 0},    {"-99999", -99, 999},
      {"+ 1  2", 1, 2},  {"- 1- 1", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::int32_t first = 0;
    std::int32_t second = 0;
    AreaCodeFault fault;
    ASSERT_TRUE(DecodeAreaCode(c.field, first, second, fault)) << fault.what;
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

TEST(AreaCode, RefusesEveryOtherCharacter) {
  struct Case {
    const char* field;
    std::size_t position;
  };
  // Positions count from 1. A sign is refused after a digit ("1-2345" at 2), after another sign
  // ("--1 12" at 2) and when its half has no digit ("  -  1" at 3). A tab does not count as a
  // blank.
  const Case cases[] = {{"a12345", 1}, {"12.345", 3},  {"1-2345", 2}, {"--1 12", 2},
                        {"  -  1", 3}, {"123\t45", 4}, {"12345x", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // These values must survive a refusal: the decoder may not store the first number before it
    // knows that the second is good.
    std::int32_t first = 5;
    std::int32_t second = 6;
    AreaCodeFault fault;
    EXPECT_FALSE(DecodeAreaCode(c.field, first, second, fault));
    EXPECT_EQ(fault.position, c.position);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
  }
}

// The same two features in each layout.
std::vector<WrittenFeature> TwoFeatures() {
  WrittenFeature first = MakeFeature(12, 34, {{45, 10, 1}, {46, 11, 2}, {47, 10, 3}}, 0);
  // No Header field receives the spare value. A non-zero one would show up as a wrong mark or
  // count if the reader mixed up the fields.
  first.spareValue = 99;
  WrittenFeature second = MakeFeature(200, 5, {{50, 20, 4}}, 3);
  // The underscores replace the usual padding, so each layout also has to decode them; the numbers
  // are still 200 and 5.
  second.areaCode = "200__5";
  return {first, second};
}

// Has one value more than MapLayout uses here, because a framed file is tried both with and
// without its end byte.
enum class Layout { kText, kFramed, kFramedNoEndByte, kFixed };

struct LayoutCase {
  const char* name;
  Layout layout;
};
const LayoutCase kLayouts[] = {{"text", Layout::kText},
                               {"framed", Layout::kFramed},
                               {"framed without end byte", Layout::kFramedNoEndByte},
                               {"fixed record", Layout::kFixed}};

// Writes the features in the chosen layout and opens the file through the given folder. Both
// framed cases open as the same MapLayout, so the reader is not told whether an end byte follows.
void OpenFeatures(MapDataFolder& run, Layout layout, const std::vector<WrittenFeature>& features,
                  bool numbered = true) {
  switch (layout) {
    case Layout::kText:
      run.Write("f", TextMapFileBytes(features, numbered));
      run.Open(MapLayout::kText, "f");
      break;
    case Layout::kFramed:
    case Layout::kFramedNoEndByte:
      run.Write("f", FramedMapFileBytes(features, layout == Layout::kFramed));
      run.Open(MapLayout::kFramed, "f");
      break;
    case Layout::kFixed:
      run.Write("f", FixedSearchFileBytes(features).bytes);
      run.Open(MapLayout::kFixed, "f");
      break;
  }
}

TEST(FeatureHeader, ReadsHeadersInEveryLayoutAndEndsKeepingTheValues) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    OpenFeatures(run, c.layout, TwoFeatures());
    // Only the text layout is not binary, and only the fixed layout goes by record numbers.
    const bool binary = c.layout != Layout::kText;
    const bool recordMode = c.layout == Layout::kFixed;
    Header h;
    h.record = 1;
    // A header takes 4 records and each point one more, so the first feature, with 3 points, puts
    // the next header at 1 + 4 + 3 = 8. That is within 9, so it is read.
    h.last = 9;  // the second header is at record 8
    Read(h, binary, recordMode);
    EXPECT_FALSE(h.end);
    EXPECT_EQ(h.first, 12);
    EXPECT_EQ(h.second, 34);
    EXPECT_EQ(h.count, 3);
    EXPECT_EQ(h.mark, 0);
    // Without this the next read in a text or framed file would take the first point for a header.
    SkipPoints(h.count, binary);
    Read(h, binary, recordMode);
    EXPECT_FALSE(h.end);
    EXPECT_EQ(h.first, 200);
    EXPECT_EQ(h.second, 5);
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.mark, 3);
    SkipPoints(h.count, binary);
    // The text and framed files end here because nothing is left to read, the fixed one because
    // its record number has passed the last. In either case the previous header's values must
    // stay.
    Read(h, binary, recordMode);
    EXPECT_TRUE(h.end);
    EXPECT_EQ(h.first, 200);
    EXPECT_EQ(h.second, 5);
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.mark, 3);
    // The second header, with 1 point, advances the number to 8 + 4 + 1 = 13, which is beyond 9.
    // The other layouts leave it at 1.
    EXPECT_EQ(h.record, recordMode ? 13 : 1);
    EXPECT_EQ(h.last, 9);
  }
}

TEST(FeatureHeader, RecordNumberMode) {
  // Features at records 1 (2 points), 7 (3 points) and 14 (1 point).
  const std::vector<WrittenFeature> features = {MakeFeature(1, 1, {{40, 1}, {41, 1}}),
                                                MakeFeature(2, 2, {{42, 2}, {43, 2}, {44, 2}}),
                                                MakeFeature(3, 3, {{45, 3}})};
  struct Case {
    const char* name;
    std::int32_t record;
    std::int32_t last;
    std::vector<std::int32_t> firstNumbers;  // the headers read before the end
    std::int32_t recordAtEnd;
  };
  // The range is tested before reading: a header is read while its record is not above last. From
  // 1 to 6, the header at 1 is read, the number becomes 1 + 4 + 2 = 7, and the next call ends.
  const Case cases[] = {
      {"the last record number itself is read", 7, 7, {2}, 14},
      {"one header, then past the last record number", 1, 6, {1}, 7},
      {"a range over every feature", 1, 14, {1, 2, 3}, 19},
      {"already beyond on the first call", 8, 7, {}, 8},
      {"a range that begins past the last header", 40, 30, {}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    run.Write("s.dat", FixedSearchFileBytes(features).bytes);
    MapDataScope scope(MapLayout::kFixed, "s.dat", "opening");
    Header h;
    h.record = c.record;
    h.last = c.last;
    std::vector<std::int32_t> read;
    // The limit of ten calls turns a reader that never reports the end into a failed check instead
    // of an endless loop.
    for (int calls = 0; calls < 10; ++calls) {
      // No SkipPoints is needed between these calls, since each header is fetched by its record
      // number.
      Read(h, true, true);
      if (h.end) break;
      read.push_back(h.first);
    }
    EXPECT_TRUE(h.end);
    EXPECT_EQ(read, c.firstNumbers);
    EXPECT_EQ(h.record, c.recordAtEnd);
    if (c.firstNumbers.empty()) {
      // A range that is already over must end without reading a single record.
      EXPECT_EQ(std::get<FixedRecordFile>(OpenMapFile()).lastRead(), 0);
    }
  }
}

TEST(FeatureHeader, HeaderAtTenWithThreePointsAdvancesToSeventeen) {
  MapDataFolder run;
  // Nine blank records of 8 bytes put the header at record 10. It fills 10..13, its points 14..16,
  // and the next header would be at 17.
  run.Write("s.dat",
            std::string(9 * 8, ' ') +
                FixedSearchFileBytes({MakeFeature(12, 34, {{1, 2}, {3, 4}, {5, 6}})}).bytes);
  MapDataScope scope(MapLayout::kFixed, "s.dat", "opening");
  Header h;
  h.record = 10;
  h.last = 12;
  Read(h, true, true);
  EXPECT_EQ(h.first, 12);
  EXPECT_EQ(h.count, 3);
  // Reading stops at the header's fourth record; the points are not touched even though the number
  // moves past them.
  EXPECT_EQ(std::get<FixedRecordFile>(OpenMapFile()).lastRead(), 13);
  EXPECT_EQ(h.record, 17);
  Read(h, true, true);
  EXPECT_TRUE(h.end);
  // The call that ends the range reads nothing, so the last record read is unchanged.
  EXPECT_EQ(std::get<FixedRecordFile>(OpenMapFile()).lastRead(), 13);
}

TEST(FeatureHeader, TextVariantIgnoresTheRecordNumbers) {
  MapDataFolder run;
  // A text header is four lines: code, mark, spare and point count. The spare line is empty in the
  // first and holds words in the second, so it must be passed over without being read as a number.
  run.Write("s.txt", "  1  2\n0\n\n1\n45 10\n  3  4\n0\nthe spare line holds words\n1\n45 10\n");
  MapDataScope scope(MapLayout::kText, "s.txt", "opening");
  Header h;
  // With record numbers in force, 100 being above 5 would end the first call at once. Here the
  // mode is asked for, but the file is text, so both numbers are ignored and kept.
  h.record = 100;
  h.last = 5;
  Read(h, false, true);
  EXPECT_FALSE(h.end);
  EXPECT_EQ(h.second, 2);
  SkipPoints(h.count, false);
  Read(h, false, true);
  EXPECT_EQ(h.second, 4);
  EXPECT_EQ(h.record, 100);
  EXPECT_EQ(h.last, 5);
}

TEST(FeatureHeader, FramedCodeRecordOfEightBytes) {
  MapDataFolder run;
  std::string bytes(1, kFramedStartByte);
  // Only the first six bytes of the code record count: " 12" and " 34" are decoded and "xy" is
  // ignored. Three integer records complete the header, and one point record follows.
  bytes += FramedRecord(" 12 34xy") + FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(0)) +
           FramedRecord(Int32Bytes(1)) + FramedRecord(Int32Bytes(0) + RealBytes(1) + RealBytes(2));
  run.Write("m.map", bytes);
  MapDataScope scope(MapLayout::kFramed, "m.map", "opening");
  Header h;
  Read(h, true, false);
  EXPECT_EQ(h.first, 12);
  EXPECT_EQ(h.second, 34);
  EXPECT_EQ(h.count, 1);
}

TEST(FeatureHeader, BrokenHeadersEndTheRunNamingTheFileAndThePlace) {
  const std::string start(1, kFramedStartByte);
  WrittenFeature letter = MakeFeature(1, 2, {{1, 2}});
  letter.areaCode = "1a_  2";
  WrittenFeature zero = MakeFeature(3, 4, {{1, 2}});
  zero.pointCount = 0;
  WrittenFeature minusFour = MakeFeature(3, 4, {{1, 2}});
  minusFour.pointCount = -4;
  const WrittenFeature good = MakeFeature(5, 6, {{1, 2}});
  struct Case {
    const char* name;
    MapLayout layout;
    std::string bytes;
    bool recordMode;
    const char* report;
  };
  const Case cases[] = {
      {"text: a letter in the code", MapLayout::kText, TextMapFileBytes({letter}, true), false,
       "korvep: f: line 1: area code \"1a_  2\": character 2 \"a\" is not a digit, a sign, a "
       "blank or an underscore (reading a feature header)\n"},
      {"framed: a letter in the code", MapLayout::kFramed, FramedMapFileBytes({good, letter}),
       false,
       "korvep: f: record 6 at byte 41: area code \"1a_  2\": character 2 \"a\" is not a digit, "
       "a sign, a blank or an underscore (reading a feature header)\n"},
      {"fixed: a letter in the code", MapLayout::kFixed, FixedSearchFileBytes({good, letter}).bytes,
       true,
       "korvep: f: record 6: area code \"1a_  2\": character 2 \"a\" is not a digit, a sign, a "
       "blank or an underscore (reading a feature header)\n"},
      {"text: point count 0", MapLayout::kText, TextMapFileBytes({good, zero}, true), false,
       "korvep: f: line 6: point count 0 of the header is below 1 (reading a feature header)\n"},
      {"framed: point count 0", MapLayout::kFramed, FramedMapFileBytes({zero}), false,
       "korvep: f: record 1 at byte 1: point count 0 of the header is below 1 (reading a "
       "feature header)\n"},
      {"fixed: point count -4", MapLayout::kFixed, FixedSearchFileBytes({minusFour}).bytes, true,
       "korvep: f: record 1: point count -4 of the header is below 1 (reading a feature "
       "header)\n"},
      {"text: cut after the code line", MapLayout::kText, "  1  2\n", false,
       "korvep: f: unexpected end of file after line 1 (reading a feature header)\n"},
      {"text: a mark flag that is no integer", MapLayout::kText, "  1  2\nyes\n\n1\n", false,
       "korvep: f: line 2: \"yes\" is not a 32-bit integer (reading a feature header)\n"},
      {"framed: cut after the code record", MapLayout::kFramed,
       start + FramedRecord("  1  2") + kFramedEndByte, false,
       "korvep: f: record 2 at byte 9: unexpected end of the file where a record should start "
       "(reading a feature header)\n"},
      {"framed: a short point count", MapLayout::kFramed,
       start + FramedRecord("  1  2") + FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(0)) +
           FramedRecord("ab"),
       false,
       "korvep: f: record 4 at byte 21: record of 2 bytes is shorter than the 4 asked for "
       "(reading a feature header)\n"},
      {"fixed: header runs past the end", MapLayout::kFixed, std::string(16, ' '), true,
       "korvep: f: record 3: record lies beyond the end of the file (2 records of 8 bytes) "
       "(reading a feature header)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    run.Write("f", c.bytes);
    MapDataScope scope(c.layout, "f", "opening");
    const bool binary = c.layout != MapLayout::kText;
    Header h;
    h.record = 1;
    // A range far past these small files keeps the record numbers from ending the fixed cases
    // before the fault is met.
    h.last = 100;
    EXPECT_EQ(ErrorOf([&] {
                // Some cases put a good feature first, so the fault is met only in the second
                // round, after its points have been skipped.
                for (int i = 0; i < 3; ++i) {
                  Read(h, binary, c.recordMode);
                  SkipPoints(h.count, binary);
                }
              }),
              c.report);
  }
}

TEST(FeatureHeader, AnAdvanceBeyondTheIntegerRangeEndsTheRun) {
  MapDataFolder run;
  std::string bytes(8, ' ');
  bytes += Int32Bytes(0) + Int32Bytes(0);
  bytes += Int32Bytes(0) + Int32Bytes(0);
  // The next header would be at 1 + 4 + 2147483644 = 2147483649, two above the largest 32-bit
  // integer. The blank code decodes to 0 and 0, so the count is the only fault.
  bytes += Int32Bytes(INT32_MAX - 3) + Int32Bytes(0);
  run.Write("s.dat", bytes);
  MapDataScope scope(MapLayout::kFixed, "s.dat", "opening");
  Header h;
  h.record = 1;
  h.last = 1;
  // A single call is enough, because the record number is advanced as part of reading the header;
  // none of the claimed points needs to exist.
  EXPECT_EQ(ErrorOf([&] { Read(h, true, true); }),
            "korvep: s.dat: record 1: integer overflow: point count 2147483644 of the header puts "
            "the next header past record 2147483647 (advancing the record number)\n");
}

}  // namespace
}  // namespace korvep
