/*
 * Checks reading a file whose records are framed by length bytes: a start byte, then records of
 * one or more blocks, then an end byte. A block repeats its length byte after its data, and length
 * byte 129 means 128 data bytes with the record going on in the next block. Reads, skips and the
 * quick header reading advance one shared offset and record count. The tests cover ordinary
 * reading, the several ways a file can end, and the exact report for a broken frame, which names
 * the record and its byte offset.
 */
#include "mapdata/framed_sequential_file.h"

#include <gtest/gtest.h>

#include "support/map_data_folder.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::ErrorOf;
using testing::MapDataFolder;

// One-byte strings, so that a whole file can be put together with + from these and the framed
// records.
const std::string kStart(1, kFramedStartByte);
const std::string kEnd(1, kFramedEndByte);

// The text is taken up to its first zero byte, so a literal passed here cannot hold a 0 among its
// bytes.
std::string Bytes(std::string_view text) {
  return std::string(text);
}

// A read copies only the bytes asked for but moves past the whole record; otherwise the next read
// would take leftover data for a length byte. Skipped and empty records count too, which makes
// recordsRead 5.
TEST(FramedFile, ReadsTheAskedBytesOfEachRecordAndSkipsTheRest) {
  MapDataFolder run;
  const std::string longRecord(300, 'x');
  run.Write("a.map",
            kStart + FramedRecord("12_345ab") + FramedRecord(Int32Bytes(7)) +
                FramedRecord(longRecord.substr(0, 4) + "rest of a long record" + longRecord) +
                FramedRecord("") + FramedRecord(Int32Bytes(-9)) + kEnd);
  FramedSequentialFile file("a.map", "test");
  std::uint8_t code[6];
  ASSERT_TRUE(file.ReadRecord(code, 6, "test"));
  EXPECT_EQ(std::string(code, code + 6), "12_345");
  std::uint8_t value[4];
  ASSERT_TRUE(file.ReadRecord(value, 4, "test"));
  EXPECT_EQ(LoadInt32(value), 7);
  ASSERT_TRUE(file.ReadRecord(value, 4, "test"));  // three 129-blocks and a last one
  EXPECT_EQ(std::string(value, value + 4), "xxxx");
  file.SkipRecord("test");  // a record of no bytes
  ASSERT_TRUE(file.ReadRecord(value, 4, "test"));
  EXPECT_EQ(LoadInt32(value), -9);
  EXPECT_EQ(file.recordsRead(), 5);
  EXPECT_TRUE(file.AtEnd());
  // The final argument allows the end: the call then returns false instead of ending the run.
  // Repeating it must not move past the end byte.
  EXPECT_FALSE(file.ReadRecord(value, 4, "test", true));
  EXPECT_FALSE(file.ReadRecord(value, 4, "test", true));  // the end stays the end
}

TEST(FramedFile, TheEndOfTheDataAndTheAtEndTest) {
  const std::string oneRecord = FramedRecord(Int32Bytes(1));
  struct Case {
    const char* name;
    std::string bytes;
    int records;
    bool atEndAfter;  // a partial record is no end for the at-end test, but a read meets the end
  };
  // An empty file counts as ended although it has no start byte. In the first partial case the
  // length byte promises 12 bytes and 2 follow; in the second, block 129 is complete but the block
  // that must follow it is absent. Both still have bytes to look at, so AtEnd is false, yet a read
  // finds no whole record.
  const Case cases[] = {
      {"start and end bytes only", kStart + kEnd, 0, true},
      {"start byte only", kStart, 0, true},
      {"empty file", "", 0, true},
      {"one record and the end byte", kStart + oneRecord + kEnd, 1, true},
      {"one record, no end byte", kStart + oneRecord, 1, true},
      {"bytes after the end byte are not read", kStart + oneRecord + kEnd + "junk", 1, true},
      {"physical end inside a record", kStart + oneRecord + Bytes("\x0c\x01\x02"), 1, false},
      {"physical end inside a continued record",
       kStart + oneRecord + FramedBlock(129, std::string(128, 'a'), 129), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    FramedSequentialFile file("a.map", c.bytes, "test");  // the framing, not a file, is the point
    std::uint8_t value[4];
    for (int i = 0; i < c.records; ++i) {
      EXPECT_FALSE(file.AtEnd());
      ASSERT_TRUE(file.ReadRecord(value, 4, "test", true));
    }
    EXPECT_EQ(file.AtEnd(), c.atEndAfter);
    EXPECT_FALSE(file.ReadRecord(value, 4, "test", true));
  }
}

TEST(FramedFile, BrokenFramesEndTheRunWithAReportNamingTheFileAndPlace) {
  // Six bytes of text and two length bytes take up bytes 1 to 8 after the start byte, which is why
  // the reports place record 2 at byte 9.
  const std::string header = FramedRecord("  1  2");  // bytes 1 to 8
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t ask;
    bool endAllowed;
    const char* report;
  };
  // Allowing the end excuses only a proper end. An end byte where a continued record needs its
  // next block is read as length byte 130 and reported, even with endAllowed set.
  const Case cases[] = {
      {"wrong start byte", "X" + header, 6, true,
       "korvep: a.map: byte 0: start byte 88 is not 75 (not a framed file) (reading)\n"},
      {"trailing length byte differs", kStart + header + FramedBlock(4, "abcd", 9), 4, false,
       "korvep: a.map: record 2 at byte 9: trailing length byte 9 differs from leading 4 "
       "(reading)\n"},
      {"record shorter than asked", kStart + header + FramedRecord("12345678"), 12, false,
       "korvep: a.map: record 2 at byte 9: record of 8 bytes is shorter than the 12 asked for "
       "(reading)\n"},
      {"length byte above 130", kStart + header + FramedBlock(200, "ab", 200), 4, false,
       "korvep: a.map: record 2 at byte 9: length byte 200 is not a block length (0 to 129) "
       "(reading)\n"},
      {"end byte inside a continued record",
       kStart + header + FramedBlock(129, std::string(128, 'a'), 129) + kEnd, 4, true,
       "korvep: a.map: record 2 at byte 9: length byte 130 is not a block length (0 to 129) "
       "(reading)\n"},
      {"end of the data where a record is needed", kStart + header + kEnd, 4, false,
       "korvep: a.map: record 2 at byte 9: unexpected end of the file where a record should "
       "start (reading)\n"},
      {"physical end inside a record where a record is needed", kStart + header + "\x04\x01", 4,
       false, "korvep: a.map: record 2 at byte 9: the file ends inside the record (reading)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    run.Write("a.map", c.bytes);
    // The trailing blanks of the name are dropped, both for opening the file and in the reports.
    FramedSequentialFile file("a.map   ", "opening");
    EXPECT_EQ(ErrorOf([&] {
                std::uint8_t bytes[12];
                // A good file has its header read first, so the failure falls on record 2. With
                // the wrong start byte that read is left out, since the very first read is the one
                // that must fail.
                if (c.bytes[0] != 'X') file.ReadRecord(bytes, 6, "reading");
                file.ReadRecord(bytes, c.ask, "reading", c.endAllowed);
              }),
              c.report);
  }
}

// Start byte 76 stands where 75 is expected. AtEnd looks only for the end, so the file without
// records passes as ended, while in the other file the first read checks the start byte and ends
// the run.
TEST(FramedFile, AWrongStartByteIsFoundByTheFirstReadNotByTheAtEndTest) {
  MapDataFolder run;
  run.Write("a.ndx", "\x4c\x82");
  run.Write("b.ndx", std::string("\x4c") + FramedRecord("123456789012") + "\x82");
  {
    FramedSequentialFile file("a.ndx", "opening");
    EXPECT_TRUE(file.AtEnd());
  }
  FramedSequentialFile file("b.ndx", "opening");
  EXPECT_FALSE(file.AtEnd());
  std::uint8_t bytes[12];
  EXPECT_NE(
      ErrorOf([&] { file.ReadRecord(bytes, 12, "looking up area 1 2"); }).find("start byte 76"),
      std::string::npos);
}

TEST(FramedFile, MissingFileIsReportedWithTheOperation) {
  MapDataFolder run;
  // Opening happens in the constructor, so the report carries the operation given there and the
  // name without its padding.
  EXPECT_EQ(ErrorOf([] { FramedSequentialFile file("korvep.map      ", "opening the map file"); }),
            "korvep: korvep.map: cannot open: No such file or directory (opening the map file)\n");
}

TEST(FramedFile, PointsReadTheSameThroughEveryFrame) {
  // The same label, latitude and longitude: a plain 12-byte record, one with more bytes after
  // them, and one spread over a 129-block and a last block.
  const std::string point = Int32Bytes(5) + RealBytes(45.5f) + RealBytes(-10.25f);
  // These 212 bytes are more than one block holds, so they are split into 128 and 84. The values
  // wanted all lie in the first block, and the read must still pass the second.
  std::string padded = point + std::string(200, '\0');
  MapDataFolder run;
  run.Write("p.map", kStart + FramedRecord(point) + FramedRecord(point + "xy") +
                         FramedRecord(padded) + kEnd);
  FramedSequentialFile file("p.map", "test");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    float latitude = 0;
    float longitude = 0;
    // The label in the first four bytes is passed over; only latitude and longitude are handed
    // back.
    file.ReadNumberedPoint(latitude, longitude, "reading a point");
    EXPECT_EQ(latitude, 45.5f);
    EXPECT_EQ(longitude, -10.25f);
  }
  EXPECT_EQ(file.recordsRead(), 3);
  EXPECT_TRUE(file.AtEnd());
}

TEST(FramedFile, PlainHeadersReadAsTheirFourRecords) {
  // A header the quick reading takes, as the four ReadRecord calls read it, and those it leaves
  // to them untouched: a code or a value in another frame, a trailing length byte that differs,
  // a header cut by the file's end. Each stands after a first record, which starts the file.
  const WrittenFeature feature = MakeFeature(12, 345, {{50, 10, 0}}, 1);
  std::string plain;
  AppendFramedFeature(plain, feature);
  // The code record takes 6 + 2 bytes and the three values 4 + 2 each, 26 in all; the points
  // written after them are cut off.
  const std::string header = plain.substr(0, FramedSequentialFile::kHeaderBytes);
  const std::string code = FramedRecord("12 345"), mark = FramedRecord(Int32Bytes(1));
  const std::string spare = FramedRecord(Int32Bytes(0)), count = FramedRecord(Int32Bytes(1));
  struct Case {
    const char* name;
    std::string bytes;
    bool quick;
  };
  const Case cases[] = {
      {"plain", header, true},
      {"a longer code record", FramedRecord("12 345 and more") + mark + spare + count, false},
      {"the count in two blocks",
       code + mark + spare + FramedBlock(129, std::string(128, '\1'), 129) + FramedRecord(""),
       false},
      {"a trailing byte differs", code + mark + FramedBlock(4, Int32Bytes(0), 5) + count, false},
      {"cut in the count", header.substr(0, 24), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    run.Write("h.map", kStart + FramedRecord("x") + c.bytes + FramedRecord("after"));
    FramedSequentialFile quick("h.map", "test");
    FramedSequentialFile records("h.map", "test");
    std::uint8_t codeOut[6];
    std::uint8_t fields[3][4];
    // Nothing has been read yet, so the quick reading declines even a plain header. The skip that
    // follows checks the start byte and brings both readers to the same place.
    EXPECT_FALSE(quick.ReadPlainHeader(codeOut, fields));  // the start byte is not checked yet
    quick.SkipRecord("test");
    records.SkipRecord("test");
    const std::size_t before = quick.nextOffset();
    ASSERT_EQ(quick.ReadPlainHeader(codeOut, fields), c.quick);
    if (!c.quick) {
      // A refusal must leave the offset and the count alone, so that the caller can read the same
      // header again record by record.
      EXPECT_EQ(quick.nextOffset(), before);
      EXPECT_EQ(quick.recordsRead(), 1);
      continue;
    }
    std::uint8_t expectedCode[6];
    ASSERT_TRUE(records.ReadRecord(expectedCode, 6, "test"));
    EXPECT_EQ(std::string(codeOut, codeOut + 6), std::string(expectedCode, expectedCode + 6));
    for (auto& field : fields) {
      std::uint8_t value[4];
      ASSERT_TRUE(records.ReadRecord(value, 4, "test"));
      EXPECT_EQ(LoadInt32(field), LoadInt32(value));
    }
    // The quick reading has to count as four records and stop where they stop; otherwise later
    // reads would start at the wrong byte and reports would name the wrong record.
    EXPECT_EQ(quick.nextOffset(), records.nextOffset());
    EXPECT_EQ(quick.recordsRead(), records.recordsRead());
  }
}

TEST(FramedFile, SkippingTakesWholeRecordsAndChecksTheirFrames) {
  MapDataFolder run;
  // The 300 bytes become blocks of 128, 128 and 44, or 130 + 130 + 46 = 306 bytes with their
  // length bytes. With the start byte and the 5 bytes of "abc", the third record starts at 1 + 306
  // + 5 = 312.
  run.Write("s.map", kStart + FramedRecord(std::string(300, 'a')) + FramedRecord("abc") +
                         FramedBlock(3, "abc", 4) + kEnd);
  FramedSequentialFile file("s.map", "test");
  file.SkipRecord("skipping a point");
  file.SkipRecord("skipping a point");
  EXPECT_EQ(file.recordsRead(), 2);
  // A skip copies nothing out, yet it compares the trailing length byte as a read does, so damage
  // in an unwanted record still ends the run.
  EXPECT_EQ(ErrorOf([&] { file.SkipRecord("skipping a point"); }),
            "korvep: s.map: record 3 at byte 312: trailing length byte 4 differs from leading 3 "
            "(skipping a point)\n");
}

}  // namespace
}  // namespace korvep
