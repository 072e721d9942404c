/*
 * Checks reading a file of fixed 8-byte records, either by a record number that counts from 1 or
 * in turn from wherever the last read left off. Both ways share one position, so a numbered read
 * also decides what the next sequential read returns. Each test writes its bytes into a folder of
 * its own or hands them over directly, and failures are compared as the whole text with which the
 * run ends.
 */
#include "mapdata/fixed_record_file.h"

#include <gtest/gtest.h>

#include "support/map_data_folder.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::ErrorOf;
using testing::MapDataFolder;

// Two 4-byte integers fill exactly one 8-byte record.
std::string Record(std::int32_t first, std::int32_t second) {
  return Int32Bytes(first) + Int32Bytes(second);
}

TEST(FixedRecordFile, ReadsRecordsByNumberAndInTurn) {
  MapDataFolder run;
  std::string bytes;
  for (std::int32_t k = 1; k <= 5; ++k) bytes += Record(k, -k);
  run.Write("s.dat", bytes);
  FixedRecordFile file("s.dat", "test");
  EXPECT_EQ(file.recordCount(), 5);
  std::uint8_t value[8];
  file.ReadRecord(4, value, 8, "test");
  EXPECT_EQ(LoadInt32(value), 4);
  EXPECT_EQ(LoadInt32(value + 4), -4);
  // Asking for 4 bytes still uses up the whole record; otherwise a following sequential read would
  // start at the second half of record 5.
  file.ReadNext(value, 4, "test");  // the first four bytes only
  EXPECT_EQ(LoadInt32(value), 5);
  file.ReadRecord(1, value, 8, "test");  // back to the first
  // After record 1 the position is at 2, so the skip passes 2 and the next read returns 3, which
  // lastRead then reports.
  file.SkipNext("test");
  file.ReadNext(value, 4, "test");
  EXPECT_EQ(LoadInt32(value), 3);
  EXPECT_EQ(file.lastRead(), 3);
}

TEST(FixedRecordFile, PlainPointsAreLatitudeThenLongitude) {
  MapDataFolder run;
  run.Write("s.dat", RealBytes(45.5f) + RealBytes(-10.25f) + RealBytes(50) + RealBytes(8));
  FixedRecordFile file("s.dat", "test");
  float latitude = 0;
  float longitude = 0;
  file.ReadPoint(false, latitude, longitude, "reading a point");
  EXPECT_EQ(latitude, 45.5f);
  EXPECT_EQ(longitude, -10.25f);
  // The second point comes from record 2, with no repositioning between the calls.
  file.ReadPoint(false, latitude, longitude, "reading a point");
  EXPECT_EQ(latitude, 50.0f);
  EXPECT_EQ(longitude, 8.0f);
}

TEST(FixedRecordFile, ReadsOutsideTheFileEndTheRun) {
  struct Case {
    const char* name;
    std::size_t fileBytes;
    std::int64_t record;
    std::size_t ask;
    const char* report;
  };
  // Only whole records count: 20 bytes give 2 records, and the 4 left over are no record 3. The
  // position is checked even when 0 bytes are asked for, as the empty file shows.
  const Case cases[] = {
      {"record 0", 16, 0, 4, "korvep: s.dat: record 0: record number 0 is below 1 (searching)\n"},
      {"negative record", 16, -3, 4,
       "korvep: s.dat: record -3: record number -3 is below 1 (searching)\n"},
      {"beyond the end", 16, 3, 4,
       "korvep: s.dat: record 3: record lies beyond the end of the file (2 records of 8 bytes) "
       "(searching)\n"},
      {"a partial last record", 20, 3, 4,
       "korvep: s.dat: record 3: record lies beyond the end of the file (2 records of 8 bytes) "
       "(searching)\n"},
      {"an empty file", 0, 1, 0,
       "korvep: s.dat: record 1: record lies beyond the end of the file (0 records of 8 bytes) "
       "(searching)\n"},
      {"more than a record holds", 16, 1, 12,
       "korvep: s.dat: record 1: record of 8 bytes is shorter than the 12 asked for "
       "(searching)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    const std::string bytes(c.fileBytes, '\0');
    FixedRecordFile file("s.dat", bytes, "opening");
    EXPECT_EQ(ErrorOf([&] {
                std::uint8_t bytes[12];
                file.ReadRecord(c.record, bytes, c.ask, "searching");
              }),
              c.report);
  }
}

TEST(FixedRecordFile, ReadingOnPastTheLastRecordEndsTheRun) {
  MapDataFolder run;
  run.Write("s.dat", Record(1, 2));
  FixedRecordFile file("s.dat", "opening");
  file.SkipNext("skipping a point");
  // The first skip used up the only record, so this one asks for record 2 of 1. A skip is held to
  // the end of the file just as a read is.
  EXPECT_EQ(ErrorOf([&] { file.SkipNext("skipping a point"); }),
            "korvep: s.dat: record 2: record lies beyond the end of the file (1 record of 8 "
            "bytes) (skipping a point)\n");
}

}  // namespace
}  // namespace korvep
