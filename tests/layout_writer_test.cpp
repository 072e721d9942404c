/*
 * Builds map data as bytes in memory, writes them to a test folder and reads them back with the
 * program's own header and point routines, so that writer and reader check each other. Sample
 * supplies the features, Expected turns them into the values a reader should see, and ReadBack
 * collects what the reader gives from the one open map file, which a MapDataScope must have set up
 * first. The other tests pin exact bytes, record numbers and sizes, which a round trip alone would
 * miss if both sides changed together.
 */
#include "writers/layout_writer.h"

#include <gtest/gtest.h>

#include "mapdata/feature_header.h"
#include "mapdata/map_data_channel.h"
#include "support/map_data_folder.h"

namespace korvep {
namespace {

using testing::ErrorOf;
using testing::MapDataFolder;

struct ReadFeature {
  std::int32_t first, second, mark, count;
  std::vector<std::pair<float, float>> points;
  bool operator==(const ReadFeature&) const = default;
};

// Reads every feature of the open file through the program's own routines.
std::vector<ReadFeature> ReadBack(bool binary, bool numbered, std::int32_t lastRecord) {
  std::vector<ReadFeature> features;
  std::int32_t record = 1;
  bool end = false;
  for (;;) {
    ReadFeature f{};
    ReadFeatureHeader(f.first, f.second, f.count, end, binary, f.mark, record, lastRecord,
                      std::holds_alternative<FixedRecordFile>(OpenMapFile()));
    // The call that meets the end of the file sets the flag and gives no feature, so the loop must
    // leave before points are read and before f is stored.
    if (end) break;
    for (std::int32_t i = 0; i < f.count; ++i) {
      float latitude;
      float longitude;
      testing::ReadOpenPoint(numbered, latitude, longitude);
      f.points.emplace_back(latitude, longitude);
    }
    features.push_back(f);
  }
  return features;
}

std::vector<WrittenFeature> Sample() {
  WrittenFeature marked = MakeFeature(-5, 10, {{45.125f, -24.5f, 1}, {1e-5f, 61, -2}}, -1);
  marked.spareValue = INT32_MIN;
  WrittenFeature underscores = MakeFeature(0, 0, {{0.1f, 0.2f, 3}});
  // The reader takes the six characters as two fields of three and passes over the underscores:
  // "1_2" gives 12 and "__3" gives 3, as Expected has it.
  underscores.areaCode = "1_2__3";
  return {MakeFeature(141, 999, {{32, -25, 7}, {73, 61, 8}, {50.333333f, 10.1f, 9}}), marked,
          underscores, MakeFeature(142, 1, {{-0.0f, 3.4e38f, 0}})};
}

std::vector<ReadFeature> Expected(const std::vector<WrittenFeature>& features) {
  std::vector<ReadFeature> expected;
  for (const WrittenFeature& w : features) {
    ReadFeature f{};
    f.mark = w.markFlag;
    f.count = static_cast<std::int32_t>(w.points.size());
    for (const WrittenPoint& p : w.points) f.points.emplace_back(p.latitude, p.longitude);
    expected.push_back(f);
  }
  // The codes are set by position, so a change to the order of Sample must be followed here.
  expected[0].first = 141, expected[0].second = 999;
  expected[1].first = -5, expected[1].second = 10;
  expected[2].first = 12, expected[2].second = 3;
  expected[3].first = 142, expected[3].second = 1;
  return expected;
}

TEST(LayoutWriter, EveryLayoutReadsBackAsWritten) {
  const std::vector<WrittenFeature> features = Sample();
  const FixedRecordLayout fixed = FixedSearchFileBytes(features);
  struct Case {
    const char* name;
    MapLayout layout;
    std::string bytes;
    bool numbered;
  };
  const Case cases[] = {
      {"text map file", MapLayout::kText, TextMapFileBytes(features, true), true},
      {"text search file", MapLayout::kText, TextMapFileBytes(features, false), false},
      {"framed map file", MapLayout::kFramed, FramedMapFileBytes(features), true},
      {"framed map file without end byte", MapLayout::kFramed, FramedMapFileBytes(features, false),
       true},
      {"fixed-record search file", MapLayout::kFixed, fixed.bytes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapDataFolder run;
    run.Write("f", c.bytes);
    MapDataScope scope(c.layout, "f", "opening");
    EXPECT_EQ(ReadBack(c.layout != MapLayout::kText, c.numbered, fixed.headerRecords.back()),
              Expected(features));
  }
  // A header takes four records and a point one: 1 + 4 + 3 = 8, 8 + 4 + 2 = 14, 14 + 4 + 1 = 19.
  // The last feature fills records 19 to 23, which makes 23 records of 8 bytes.
  EXPECT_EQ(fixed.headerRecords, (std::vector<std::int32_t>{1, 8, 14, 19}));
  EXPECT_EQ(fixed.bytes.size(), 23u * 8);
}

TEST(LayoutWriter, FieldsAndFrames) {
  EXPECT_EQ(AreaCodeText(7, 12), "  7 12");
  EXPECT_EQ(AreaCodeText(-5, 999), " -5999");
  EXPECT_EQ(Int32Bytes(-2), std::string("\xfe\xff\xff\xff", 4));
  // The explicit length is needed because the bytes hold zeros, at which a plain C string would
  // end.
  EXPECT_EQ(RealBytes(1.0f), std::string("\x00\x00\x80\x3f", 4));
  const std::string record = FramedRecord(std::string(300, 'a'));
  // The 300 bytes are split into 128 + 128 + 44, each block between two length bytes. 0x81 marks a
  // full block that another follows; the last block carries its true length, 0x2c = 44.
  ASSERT_EQ(record.size(), 2u * 130 + 46);
  EXPECT_EQ(record[0], '\x81');
  EXPECT_EQ(record[129], '\x81');
  EXPECT_EQ(record[130], '\x81');
  EXPECT_EQ(record[260], '\x2c');
  EXPECT_EQ(record.back(), '\x2c');
  EXPECT_EQ(FramedRecord(""), std::string(2, '\0'));
  // A header is 26 bytes on disk and a point 14.
  EXPECT_EQ(FramedMapFileBytes({MakeFeature(1, 2, {{1, 2}, {3, 4}})}).size(), 1u + 26 + 28 + 1);
}

TEST(LayoutWriter, IndexHasOneEntryPerRunOfAnAreaInKeyOrder) {
  const std::vector<WrittenFeature> features = {
      MakeFeature(5, 0, {{1, 1}}), MakeFeature(5, 0, {{1, 1}, {2, 2}}), MakeFeature(1, 0, {{1, 1}}),
      MakeFeature(5, 0, {{1, 1}}), MakeFeature(-1, 5, {{1, 1}})};
  const FixedRecordLayout fixed = FixedSearchFileBytes(features);
  const std::vector<IndexEntry> entries = IndexOfSearchFile(features, fixed.headerRecords);
  ASSERT_EQ(entries.size(), 4u);
  // The key is first * 1000 + second, so -1 and 5 give -995. Area 5 has two entries because area 1
  // lies between its runs; LastRecord is the header record of the run's last feature, here 6, not
  // its last point.
  const std::int32_t expected[4][3] = {
      {-995, 22, 22}, {1000, 12, 12}, {5000, 1, 6}, {5000, 17, 17}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].AreaKey, expected[i][0]);
    EXPECT_EQ(entries[i].FirstRecord, expected[i][1]);
    EXPECT_EQ(entries[i].LastRecord, expected[i][2]);
  }
  EXPECT_EQ(IndexFileBytes(entries).size(), 1u + 4 * 14 + 1);
}

TEST(LayoutWriter, AFileThatCannotBeWrittenIsReported) {
  MapDataFolder run;
  const auto path = run.folder.path() / "no-such-folder" / "korvep.map";
  EXPECT_EQ(ErrorOf([&] { WriteDataFile(path, "K"); }),
            "korvep: " + path.string() +
                ": cannot write: No such file or directory (writing a map data file)\n");
}

}  // namespace
}  // namespace korvep
