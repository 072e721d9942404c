// Whole runs on the inputs that break naive readers: counts and record numbers at the 32-bit
// limits, endless frames, endless numbers and lines, broken fonts. Each run ends with a one-line
// report and status 2 (or, where the file is fine after all, normally), never with a crash; and
// no run changes a data file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/graphics/font_registry.h"
#include "support/in_process.h"
#include "support/test_run.h"
#include "writers/fnt_writer.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

namespace fs = std::filesystem;
using testing::RunBothWays;
using testing::RunResult;
using testing::RunSetup;
using testing::SettingsText;
using testing::TempFolder;

// Settings with the marked features off, so that a marked feature is read past.
std::string MarkedOffSettings() {
  return SettingsText(0, 1, 0, 1, 8, 7, 2, 3, 5, {4, 9, 12});
}

WrittenPoint At(float latitude, float longitude) {
  return {latitude, longitude, 1};
}

// Two points of a feature that claims `count`, numbered (map) or plain (search).
WrittenFeature Claiming(std::int32_t count, std::int32_t first = 1, std::int32_t second = 2,
                        std::int32_t markFlag = 0) {
  WrittenFeature feature = MakeFeature(first, second, {At(45, 5), At(50, 10)}, markFlag);
  feature.pointCount = count;
  return feature;
}

class HardCases : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteTestFonts(folder_.path());
    folder_.Write("korvep.cfg", testing::DefaultSettings());
    folder_.Write("korvep.map", FramedMapFileBytes({}));
    folder_.Write("korvep.ndx", IndexFileBytes({}));
    folder_.Write("korvep.dat", "");
  }
  // The text variant: vasko.cfg names search.txt and map.txt.
  void UseTextFiles(const std::string& map, const std::string& search) {
    std::string sibling;
    for (int line = 1; line <= 18; ++line) {
      sibling += line == 16 ? "search.txt\n" : line == 18 ? "map.txt\n" : "\n";
    }
    root_.Write("vasko.cfg", sibling);
    folder_.Write("map.txt", map);
    folder_.Write("search.txt", search);
    textVariant_ = true;
  }
  RunResult Run(const std::string& keyboard = "") {
    RunSetup setup;
    setup.workDir = folder_.path();
    if (textVariant_) setup.rootDir = root_.path();
    setup.keyboard = keyboard;
    setup.width = 160;
    setup.height = 120;
    return RunBothWays(setup);
  }
  // A run that must end with status 2 and one report line holding `expected`.
  void ExpectReport(const RunResult& result, const std::string& expected) {
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_EQ(result.err.rfind("korvep: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_LT(result.err.size(), 300u) << "a report is a readable line";
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
  }
  void ExpectDone(const RunResult& result) {
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
  }

  TempFolder folder_;
  TempFolder root_;
  bool textVariant_ = false;
};

// A header that claims about 2 G points in a file of two: no buffer is sized by the count, and
// the run ends where the third point should be.
TEST_F(HardCases, HugePointCountEndsAtTheFirstMissingPoint) {
  enum class Where { kFramedMap, kTextMap, kFixedSearch, kTextSearch };
  struct Case {
    const char* name;
    Where where;
    std::int32_t count;
    bool readPast;  // the feature is skipped, not drawn
    const char* expected;
  };
  const Case cases[] = {
      {"framed map, drawn", Where::kFramedMap, INT32_MAX, false, "record 7 at byte 55"},
      {"framed map, read past", Where::kFramedMap, INT32_MAX, true, "record 7 at byte 55"},
      {"text map, drawn", Where::kTextMap, INT32_MAX, false, "end of file after line 6"},
      {"text map, read past", Where::kTextMap, INT32_MAX, true, "end of file after line 6"},
      {"fixed search, drawn", Where::kFixedSearch, INT32_MAX - 100, false, "record 7"},
      {"fixed search, read past", Where::kFixedSearch, INT32_MAX - 100, true, "record 7"},
      // The record number of the next header is formed first, and leaves the 32-bit range.
      {"fixed search, no next header", Where::kFixedSearch, INT32_MAX, false, "integer overflow"},
      {"text search, drawn", Where::kTextSearch, INT32_MAX, false, "end of file after line 6"},
      {"text search, read past", Where::kTextSearch, INT32_MAX, true, "end of file after line 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Write("korvep.cfg", c.readPast ? MarkedOffSettings() : testing::DefaultSettings());
    // Read past: marked (and marked features are off) in the map, another code in the search.
    const WrittenFeature feature =
        c.readPast && (c.where == Where::kFixedSearch || c.where == Where::kTextSearch)
            ? Claiming(c.count, 3, 4)
            : Claiming(c.count, 1, 2, c.readPast ? 1 : 0);
    textVariant_ = false;
    switch (c.where) {
      case Where::kFramedMap:
        folder_.Write("korvep.map", FramedMapFileBytes({feature}));
        break;
      case Where::kTextMap:
        UseTextFiles(TextMapFileBytes({feature}, true), "");
        break;
      case Where::kFixedSearch:
        folder_.Write("korvep.map", FramedMapFileBytes({}));
        folder_.Write("korvep.dat", FixedSearchFileBytes({feature}).bytes);
        folder_.Write("korvep.ndx", IndexFileBytes({{1002, 1, 1}}));
        break;
      case Where::kTextSearch:
        UseTextFiles("", TextMapFileBytes({feature}, false));
        break;
    }
    ExpectReport(Run("1 2\n"), c.expected);
  }
}

// Writes a search file that is empty (a hole) up to `headerRecord` and holds there one feature
// of one point. The file is sparse, so a header near record 2^31 takes no space.
void WriteSparseSearchFile(const fs::path& path, std::int32_t headerRecord, std::int32_t count) {
  std::string feature;
  AppendFixedFeature(feature, Claiming(count));
  feature.resize(5 * 8);  // the header and one point
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.seekp(static_cast<std::streamoff>(headerRecord - 1) * 8);
  out.write(feature.data(), static_cast<std::streamsize>(feature.size()));
  ASSERT_TRUE(out.good());
}

TEST_F(HardCases, RecordNumbersNearTheLimitEndWithAReport) {
  struct Case {
    const char* name;
    IndexEntry entry;
    std::int32_t sparseHeader;  // 0: a search file of two features from record 1
    const char* keyboard;
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {"first record at the limit",
       {1002, INT32_MAX, INT32_MAX},
       0,
       "1 2\n",
       2,
       "record 2147483647: record lies beyond the end of the file"},
      {"first record at the lowest number",
       {1002, INT32_MIN, INT32_MAX},
       0,
       "1 2\n",
       2,
       "record number -2147483648 is below 1"},
      {"last record at the limit",
       {1002, 1, INT32_MAX},
       0,
       "1 2\n",
       2,
       "record 13: record lies beyond the end"},
      {"last record below the first", {1002, INT32_MAX, INT32_MIN}, 0, "1 2\n", 0, ""},
      {"a header just below the limit",
       {1002, INT32_MAX - 5, INT32_MAX - 5},
       INT32_MAX - 5,
       "1 2\n",
       0,
       ""},
      {"the next header beyond the limit",
       {1002, INT32_MAX - 3, INT32_MAX - 3},
       INT32_MAX - 3,
       "1 2\n",
       2,
       "korvep.dat: record 2147483644: integer overflow: point count 1 of the header puts the "
       "next header past record 2147483647"},
      {"the highest key that can be typed",
       {INT32_MAX, 1, INT32_MAX},
       0,
       "2147483 647\n",
       2,
       "record 13: record lies beyond the end"},
      {"a key beyond the highest",
       {INT32_MAX, 1, 1},
       0,
       "2147483 648\n",
       2,
       "integer overflow: 2147483000 + 648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Write("korvep.ndx", IndexFileBytes({c.entry}));
    if (c.sparseHeader == 0) {
      folder_.Write("korvep.dat",
                    FixedSearchFileBytes({MakeFeature(1, 2, {At(45, 5), At(50, 10)}),
                                          MakeFeature(1, 2, {At(55, 15), At(60, 20)})})
                        .bytes);
    } else {
      WriteSparseSearchFile(folder_.path() / "korvep.dat", c.sparseHeader, 1);
    }
    const RunResult result = Run(c.keyboard);
    if (c.status == 2) {
      ExpectReport(result, c.expected);
    } else {
      ExpectDone(result);
    }
  }
  folder_.Write("korvep.dat", "");
}

// Full blocks (length byte 129) one after the other up to the end of the file, never the
// block that would end the record.
std::string EndlessRecord(std::size_t blocks) {
  std::string bytes;
  bytes.reserve(blocks * 130);
  for (std::size_t i = 0; i < blocks; ++i) bytes += FramedBlock(129, std::string(128, '7'), 129);
  return bytes;
}

TEST_F(HardCases, ARecordOfFullBlocksUpToTheEndOfTheFile) {
  const std::string endless = EndlessRecord(8000);  // 1 MB
  WrittenFeature twoClaimed = MakeFeature(1, 2, {At(45, 5)});
  twoClaimed.pointCount = 2;
  std::string header;
  AppendFramedFeature(header, twoClaimed);
  const std::string codeOnly = std::string(1, kFramedStartByte) + FramedRecord("  1  2");
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    int status;
    const char* expected;
  };
  const Case cases[] = {
      // The end of the data where a header starts is the normal end of the map.
      {"where a header starts", "korvep.map", std::string(1, kFramedStartByte) + endless, 0, ""},
      {"in the mark flag", "korvep.map", codeOnly + endless, 2,
       "record 2 at byte 9: the file ends inside the record"},
      {"in a point", "korvep.map", kFramedStartByte + header + endless, 2,
       "record 6 at byte 41: the file ends inside the record"},
      {"in a point, then the end byte", "korvep.map",
       kFramedStartByte + header + endless + kFramedEndByte, 2,
       "length byte 130 is not a block length"},
      {"in an index entry", "korvep.ndx", std::string(1, kFramedStartByte) + endless, 2,
       "record 1 at byte 1: the file ends inside the record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Write("korvep.map", FramedMapFileBytes({}));
    folder_.Write("korvep.ndx", IndexFileBytes({}));
    folder_.Write(c.file, c.bytes);
    const RunResult result = Run("1 2\n");
    if (c.status == 2) {
      ExpectReport(result, c.expected);
    } else {
      ExpectDone(result);
    }
  }
}

std::string Digits(std::size_t count, char digit = '7') {
  return std::string(count, digit);
}

// Settings followed by lines that the ten fields do not use.
std::string SettingsWithField(int field, const std::string& line) {
  std::string text;
  const int values[] = {0, 1, 1, 1, 8, 7, 2, 3, 5, 3};
  for (int i = 0; i < 10; ++i) text += (i == field ? line : std::to_string(values[i])) + "\n";
  return text + "4 9 12\n";
}

// Texts in which one number, or one line, goes on and on.
TEST_F(HardCases, EndlessNumbersAndLines) {
  const std::string point = "1 45 5\n";
  auto textMap = [&](const std::string& mark, const std::string& spare, const std::string& count,
                     const std::string& points) {
    return "  1  2\n" + mark + "\n" + spare + "\n" + count + "\n" + points;
  };
  const std::string tenMegabytes(10 << 20, 'x');
  struct Case {
    const char* name;
    std::string settings;  // "" keeps the default
    std::string map;       // "" keeps the binary variant
    std::string keyboard;
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {"a setting of 400 digits", SettingsWithField(0, Digits(400)), "", "", 2,
       "line 1: \"7777777777777777777777777777777777777777...\" is not a 32-bit integer"},
      {"a point count of 400 digits", "", textMap("0", "", Digits(400), point), "", 2,
       "map.txt: line 4: \"77777"},
      {"a latitude of 400 digits", "", textMap("0", "", "1", "1 " + Digits(400) + " 5\n"), "", 2,
       "line 5: \"77777"},
      {"a latitude of 400 digits after the point", "",
       textMap("0", "", "1", "1 45." + Digits(397) + " 5\n"), "", 0, ""},
      {"an answer of 400 digits", "", "", Digits(400) + " 1\n", 2,
       "standard input: line 1: \"77777"},
      {"a remark of 10 MB after a setting", SettingsWithField(0, "0 " + tenMegabytes), "", "1 2\n",
       0, ""},
      {"a spare value line of 10 MB", "", textMap("0", tenMegabytes, "1", point), "", 0, ""},
      {"a code line of 10 MB", "", "  1  2" + tenMegabytes + "\n0\n\n1\n" + point, "", 0, ""},
      {"a mark flag line of 10 MB", "", textMap(Digits(10 << 20), "", "1", point), "", 2,
       "map.txt: line 2: \"77777"},
      {"a map of one line of 10 MB without its end", "", "  1  2" + tenMegabytes, "", 2,
       "map.txt: unexpected end of file after line 1"},
      {"an answer line of 10 MB", "", "", std::string(10 << 20, ' ') + "1 2\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Write("korvep.cfg", c.settings.empty() ? testing::DefaultSettings() : c.settings);
    textVariant_ = false;
    if (!c.map.empty()) UseTextFiles(c.map, "");
    const RunResult result = Run(c.keyboard);
    if (c.status == 2) {
      ExpectReport(result, c.expected);
    } else {
      ExpectDone(result);
    }
  }
}

// A .FON file cut short anywhere is passed over; the fonts of the other files still serve.
TEST_F(HardCases, TruncatedFontFilesArePassedOver) {
  const std::string whole = testing::FonFile({{"Courier", 13, 8}, {"Courier", 30, 24}});
  fs::remove(folder_.path() / "courb.fon");
  folder_.Write("good.fon", testing::FonFile({{"Courier", 16, 10}}));
  folder_.Write("korvep.cfg", SettingsText(1, 1, 1, 1, 8, 7, 2, 3, 5, {4}));
  for (std::size_t cut : {std::size_t{1}, std::size_t{40}, std::size_t{64}, std::size_t{100},
                          std::size_t{200}, whole.size() / 2, whole.size() - 200,
                          // The file ends with up to 15 bytes of padding, then the last face's
                          // name of 8; this cut takes a byte of the name.
                          whole.size() - 24}) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    folder_.Write("courb.fon", whole.substr(0, cut));
    FontRegistry registry;
    EXPECT_EQ(registry.Load(folder_.path(), "*.FON"), 1);
    ExpectDone(Run());
  }
}

// A data file that is not a regular file is refused at once; a FIFO does not block the open.
TEST_F(HardCases, DataFilesThatAreNotRegularFiles) {
  struct Case {
    const char* name;
    const char* file;
    bool fifo;  // else a folder
  };
  const Case cases[] = {
      {"the map file is a FIFO", "korvep.map", true},
      {"the settings are a FIFO", "korvep.cfg", true},
      {"the index is a FIFO", "korvep.ndx", true},
      {"the map file is a folder", "korvep.map", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const fs::path path = folder_.path() / c.file;
    fs::remove(path);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      fs::create_directory(path);
    }
    ExpectReport(Run("1 2\n"), std::string(c.file) + ": cannot open");
    fs::remove(path);
  }
}

// The log is written, not read: a FIFO that nobody reads is refused rather than waited on.
TEST_F(HardCases, ALogThatIsAFifoNobodyReads) {
  const fs::path path = folder_.path() / "korvep.err";
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  ExpectReport(Run("1 2\n"), "korvep.err: cannot create the log");
  fs::remove(path);
}

// The sibling file names the map file; a name that can name no file is refused, and the report
// shows it without letting a control character act on the terminal.
TEST_F(HardCases, MapFileNamesThatNameNoFile) {
  struct Case {
    const char* name;
    std::string line18;
    const char* expected;
  };
  const Case cases[] = {
      {"blank", "      ", "korvep: cannot open: the file name is blank (opening the map file)"},
      {"a NUL byte after a good name", std::string("map.txt\0x", 9),
       "korvep: map.txt\\x00x: cannot open: the file name holds a NUL byte"},
      {"an escape sequence", "map\x1b[31m.txt",
       "korvep: map\\x1b[31m.txt: cannot open: No such file or directory"},
      {"a carriage return", "map.txt\rx", "korvep: map.txt\\x0dx: cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTextFiles(TextMapFileBytes({MakeFeature(1, 2, {At(45, 5)})}, true), "");
    std::string sibling;
    for (int line = 1; line <= 17; ++line) sibling += line == 16 ? "search.txt\n" : "\n";
    root_.Write("vasko.cfg", sibling + c.line18 + "\n");
    ExpectReport(Run(), c.expected);
  }
}

struct Snapshot {
  std::map<std::string, std::string> bytes;
  std::map<std::string, fs::file_time_type> times;
};

Snapshot Take(const fs::path& folder) {
  Snapshot snapshot;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == "korvep.err") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = fs::relative(entry.path(), folder).string();
    snapshot.bytes[name] = bytes;
    snapshot.times[name] = entry.last_write_time();
  }
  return snapshot;
}

// The program opens its data files read-only: runs that read them, fail on them and search
// them leave every byte (and the time of the last change) as it was.
TEST_F(HardCases, DataFilesAreLeftAsTheyWere) {
  const std::vector<WrittenFeature> features = {
      MakeFeature(1, 2, {At(45, 5), At(50, 10), At(55, 0)}),
      MakeFeature(3, 4, {At(40, 20)}),
      MakeFeature(142, 1, {At(60, -10), At(65, 0)}),
  };
  FixedRecordLayout search = FixedSearchFileBytes(features);
  std::vector<IndexEntry> index = IndexOfSearchFile(features, search.headerRecords);
  index.push_back({999999, 100, 100});  // an entry beyond the end of the search file
  folder_.Write("korvep.map", FramedMapFileBytes(features));
  folder_.Write("korvep.dat", search.bytes);
  folder_.Write("korvep.ndx", IndexFileBytes(index));
  std::string brokenMap = FramedMapFileBytes(features);
  brokenMap[brokenMap.size() - 2] = 9;  // the last point's trailing length byte

  struct Case {
    const char* name;
    bool text;
    const char* map;  // "" keeps the good map
    const char* keyboard;
    int status;
  };
  const Case cases[] = {
      {"binary: read and searched", false, "", "1 2\n3 4\n9 9\n", 0},
      {"binary: a search that fails on the search file", false, "", "1 2\n999 999\n", 2},
      {"binary: a map pass that fails", false, "broken", "1 2\n", 2},
      {"text: read and searched", true, "", "1 2\n142 1\n9 9\n", 0},
      {"text: a map pass that fails", true, "broken", "1 2\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Write("korvep.map", *c.map ? brokenMap : FramedMapFileBytes(features));
    textVariant_ = false;
    if (c.text) {
      UseTextFiles(*c.map ? "  1  2\n0\n\n2\n1 45 5\n" : TextMapFileBytes(features, true),
                   TextMapFileBytes(features, false));
    }
    const Snapshot before = Take(folder_.path());
    const Snapshot beforeRoot = Take(root_.path());
    const RunResult result = Run(c.keyboard);
    EXPECT_EQ(result.status, c.status) << result.err;
    const Snapshot after = Take(folder_.path());
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.times, before.times);
    EXPECT_EQ(Take(root_.path()).bytes, beforeRoot.bytes);
  }
}

}  // namespace
}  // namespace korvep
