/*
 * Writes small index files to a folder and looks up area codes in them, checking the record range,
 * the found flag and the exact report of a failure. A code pair becomes the key first * 1000 +
 * second, and the scan stops at the first key that is equal or larger. The tests go through
 * LookUp, which also checks that the map file is closed again.
 */
#include <gtest/gtest.h>

#include "mapdata/index_lookup.h"
#include "mapdata/map_data_channel.h"
#include "platform/files/input_file.h"
#include "support/map_data_folder.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::ErrorOf;
using testing::MapDataFolder;

struct Lookup {
  // -1 marks an output that the lookup did not touch; the test of an index without entries relies
  // on it.
  std::int32_t firstRecord = -1;
  std::int32_t lastRecord = -1;
  bool found = false;
};

Lookup LookUp(std::int32_t first, std::int32_t second) {
  Lookup result;
  // The name is padded with blanks, yet the expected reports show it without them.
  LookUpArea("korvep.ndx                              ", first, second, result.firstRecord,
             result.lastRecord, result.found);
  EXPECT_FALSE(MapFileOpen());
  return result;
}

TEST(IndexLookup, ScansTheEntriesInOrder) {
  const std::vector<IndexEntry> entries = {
      {-995, 1, 1},    {7012, 10, 20},  {12034, 30, 31},
      {12034, 40, 41}, {15000, 50, 60}, {9000, 70, 71},  // out of order: never reached
      {99999, 80, 90}};
  struct Case {
    const char* name;
    std::int32_t first;
    std::int32_t second;
    bool found;
    std::int32_t firstRecord;  // the entry found, or the last one read
    std::int32_t lastRecord;
  };
  // The outputs keep the last entry read even when nothing is found. For 8 0 the key is 8000: the
  // scan passes 7012, stops at 12034 and leaves 30 and 31 with found false. A negative first code
  // works the same way: -1 5 gives -1000 + 5 = -995.
  const Case cases[] = {
      {"an entry in the middle", 7, 12, true, 10, 20},
      {"a negative key", -1, 5, true, 1, 1},
      {"the first of two equal keys", 12, 34, true, 30, 31},
      {"the last entry", 99, 999, true, 80, 90},
      {"smaller than the first key: one entry read", -2, 0, false, 1, 1},
      {"between two keys: stops at the larger", 8, 0, false, 30, 31},
      {"after a larger key, out of order: not reached", 9, 0, false, 30, 31},
      {"larger than every key: all read", 100, 0, false, 80, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    run.Write("korvep.ndx", IndexFileBytes(entries));
    Lookup result = LookUp(c.first, c.second);
    EXPECT_EQ(result.found, c.found);
    EXPECT_EQ(result.firstRecord, c.firstRecord);
    EXPECT_EQ(result.lastRecord, c.lastRecord);
  }
}

TEST(IndexLookup, AnIndexWithoutEntriesReadsNothing) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"start and end bytes", IndexFileBytes({})},
               {"start byte only", IndexFileBytes({}, false)},
               {"empty file", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    run.Write("korvep.ndx", c.bytes);
    Lookup result = LookUp(1, 1);
    EXPECT_FALSE(result.found);
    EXPECT_EQ(result.firstRecord, -1);
    EXPECT_EQ(result.lastRecord, -1);
  }
}

TEST(IndexLookup, AnEntryWithoutEndByteIsStillRead) {
  MapDataFolder run;
  // The key 5000 is larger than both entries, so this lookup runs on to the end of the file, which
  // must count as a normal end although the end byte is absent.
  run.Write("korvep.ndx", IndexFileBytes({{1002, 5, 6}, {3004, 7, 8}}, false));
  EXPECT_TRUE(LookUp(3, 4).found);
  EXPECT_FALSE(LookUp(5, 0).found);
}

TEST(IndexLookup, BadIndexesAndKeysEndTheRun) {
  const std::string start(1, kFramedStartByte);
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t first;
    std::int32_t second;
    const char* report;
  };
  // The start byte is byte 0, so record 1 starts at byte 1; 12 bytes of data and two length bytes
  // put record 2 at byte 15. In the last case the product 2147483000 still fits, and adding 648
  // gives 2147483648, one above the highest 32-bit integer.
  const Case cases[] = {
      {"an entry of 8 bytes", start + FramedRecord(Int32Bytes(1) + Int32Bytes(2)), 1, 2,
       "korvep: korvep.ndx: record 1 at byte 1: record of 8 bytes is shorter than the 12 asked "
       "for (looking up area 1 2)\n"},
      {"a broken frame after the first entry",
       IndexFileBytes({{10, 1, 1}}, false) + FramedBlock(12, std::string(12, '\0'), 0), 1, 2,
       "korvep: korvep.ndx: record 2 at byte 15: trailing length byte 0 differs from leading 12 "
       "(looking up area 1 2)\n"},
      {"a key out of the integer range", IndexFileBytes({}), 3000000, 2,
       "korvep: integer overflow: 3000000 * 1000 leaves the 32-bit range (looking up area "
       "3000000 2)\n"},
      {"a sum out of the integer range", IndexFileBytes({}), 2147483, 648,
       "korvep: integer overflow: 2147483000 + 648 leaves the 32-bit range (looking up area "
       "2147483 648)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    run.Write("korvep.ndx", c.bytes);
    EXPECT_EQ(ErrorOf([&] { LookUp(c.first, c.second); }), c.report);
    // The file must be closed after a failed lookup too, not just after one that returns.
    EXPECT_FALSE(MapFileOpen());
  }
}

TEST(IndexLookup, AMissingIndexIsReported) {
  MapDataFolder run;
  EXPECT_EQ(ErrorOf([] { LookUp(1, 2); }),
            "korvep: korvep.ndx: cannot open: No such file or directory (looking up area 1 2)\n");
}

}  // namespace
}  // namespace korvep
