// korvep-text2bin, run as built: text files made by the layout writer, the folders it writes read
// back by the program's readers and checked by korvep-dump; the broken text files with their
// reports; a converted folder drawn and searched by korvep.

#include <gtest/gtest.h>

#include <fstream>

#include "gis/gis_fixture.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "support/in_process.h"
#include "support/tenths_screen.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using gis::DataFile;
using testing::ReadBack;
using testing::ReadFile;
using testing::ReadIndexOf;
using testing::TempFolder;
using testing::ToolRun;

// Runs the built converter, whose path comes from the KORVEP_TEXT2BIN macro, with the file names
// in the arguments relative to the test's folder. The result carries the exit status and both
// output streams, so the tests can compare each message whole.
testing::ToolRun TextToBinary(const std::string& arguments, const TempFolder& folder) {
  return testing::RunTool(KORVEP_TEXT2BIN, arguments, folder);
}

// One outline as the tests state it, used both to write the text input and to state what must be
// read back. The points are compared for equality; the coordinates used below are exact in a
// float, so rounding cannot upset the comparison.
struct Shape {
  // The two numbers form the index key as first * 1000 + second: 12 and 34 give 12034, 150 and 1
  // give 150001.
  std::int32_t first;
  std::int32_t second;
  std::int32_t mark;
  std::vector<std::pair<float, float>> points;  // latitude, longitude
};

// An area of two outlines (the second one an island), a marked site, a line and a small area
// with a smaller key.
const Shape kMainland{12, 34, 0, {{50, 10}, {50, 20}, {45, 20}}};
// Carries the same pair, 12 34, as the mainland. Only that shared key makes the two outlines one
// area, so the converter has to keep them side by side in the search file.
const Shape kIsland{12, 34, 0, {{43, 9}, {42, 9.5f}, {41.5f, 9}}};
// Key 12003 falls between 7005 and 12034. Although marked, it is reported, moved and sorted like
// the other areas.
const Shape kSite{12, 3, 1, {{55, 30}}};
// With 150 as its first number the converter reports it as a line, and areas found after it in the
// map file have to be moved before it.
const Shape kLine{150, 1, 0, {{60, -10}, {60, 0}}};
const Shape kSmall{7, 5, 0, {{40, 0}, {40, 5}, {38, 5}}};

// Writes the shapes in exactly the order given, so a misplaced area reaches the converter
// misplaced. Map files are written numbered, with each point led by its label, and search files
// are not.
std::string TextFile(const std::vector<Shape>& shapes, bool numbered) {
  std::vector<WrittenFeature> features;
  // Labels run on across shapes instead of restarting: a small area followed by a line gets 1 to 3
  // and then 4 and 5.
  std::int32_t label = 0;
  for (const Shape& shape : shapes) {
    std::vector<WrittenPoint> points;
    for (const auto& [lat, lon] : shape.points) points.push_back({lat, lon, ++label});
    features.push_back(MakeFeature(shape.first, shape.second, std::move(points), shape.mark));
  }
  return TextMapFileBytes(features, numbered);
}

// Turns shapes into the form the reader returns, so that one list of shapes can serve as input and
// as expected result. The order matters, since the vectors are compared element by element.
std::vector<ReadBack> Read(const std::vector<Shape>& shapes) {
  std::vector<ReadBack> features;
  for (const Shape& shape : shapes) {
    features.push_back({shape.first, shape.second, shape.mark, shape.points, 0});
  }
  return features;
}

// One successful conversion: the two inputs, the exact messages, and the contents expected in the
// three output files. The written lists differ from the inputs where the converter has to reorder
// features.
struct ConvertCase {
  const char* name;
  std::vector<Shape> map;
  std::vector<Shape> search;
  const char* err;  // standard error, whole
  const char* out;  // standard output, whole
  std::vector<Shape> writtenMap;
  std::vector<Shape> writtenSearch;
  // Each entry is the key, the record of the area's first header and the record of its last
  // header. In the first case the small area takes records 1 to 7 and the site 8 to 12, so the
  // mainland's header is at 13 and the island's at 20, giving {12034, 13, 20}. Entries come from
  // the search file alone: with only a line there, the areas of the map get none.
  std::vector<gis::IndexRecord> index;
};

// Each header takes 4 records of korvep.dat and each point one.
const ConvertCase kConversions[] = {
    {"InTheOrdersTheProgramNeeds",
     {kSmall, kMainland, kIsland, kSite, kLine},
     {kSmall, kSite, kMainland, kIsland, kLine},
     "",
     "korvep-text2bin: map: 5 features, 12 points; search: 5 features, 12 points; 4 index "
     "entries; wrote korvep.map korvep.dat korvep.ndx in out\n",
     {kSmall, kMainland, kIsland, kSite, kLine},
     {kSmall, kSite, kMainland, kIsland, kLine},
     {{7005, 1, 1}, {12003, 8, 8}, {12034, 13, 20}, {150001, 27, 27}}},
    {"AnIslandMovedToTheEndIsGatheredToItsArea",
     {kSmall, kMainland, kIsland, kLine},
     {kSmall, kMainland, kLine, kIsland},
     "korvep-text2bin: note: search.txt: feature 4 (line 21): area 12 34 stands apart from its "
     "feature 2 (line 8); gathered to it\n",
     "korvep-text2bin: map: 4 features, 11 points; search: 4 features, 11 points; 3 index "
     "entries; 1 feature gathered to its area; wrote korvep.map korvep.dat korvep.ndx in out\n",
     {kSmall, kMainland, kIsland, kLine},
     {kSmall, kMainland, kIsland, kLine},
     {{7005, 1, 1}, {12034, 8, 15}, {150001, 22, 22}}},
    {"AreasInDescendingOrderAreSorted",
     {kSmall},
     {kLine, kMainland, kSite, kIsland, kSmall},
     "korvep-text2bin: note: search.txt: feature 4 (line 19): area 12 34 stands apart from its "
     "feature 2 (line 7); gathered to it\n",
     "korvep-text2bin: map: 1 feature, 3 points; search: 5 features, 12 points; 4 index entries; "
     "1 feature gathered to its area; 3 areas put in ascending key order; wrote korvep.map "
     "korvep.dat korvep.ndx in out\n",
     {kSmall},
     {kSmall, kSite, kMainland, kIsland, kLine},
     {{7005, 1, 1}, {12003, 8, 8}, {12034, 13, 20}, {150001, 27, 27}}},
    {"AreasAfterALineAreMovedBeforeIt",
     {kLine, kMainland, kSite, kLine, kIsland},
     {kLine},
     "korvep-text2bin: warning: map.txt: feature 2 (line 7): area 12 34 stands after the line 150 "
     "1 of feature 1 (line 1); moved before the lines, where the map pass needs it when lines and "
     "marked features are off\n"
     "korvep-text2bin: warning: map.txt: feature 3 (line 14): area 12 3 stands after the line 150 "
     "1 of feature 1 (line 1); moved before the lines, where the map pass needs it when lines and "
     "marked features are off\n"
     "korvep-text2bin: warning: map.txt: feature 5 (line 25): area 12 34 stands after the line "
     "150 1 of feature 1 (line 1); moved before the lines, where the map pass needs it when lines "
     "and marked features are off\n",
     "korvep-text2bin: map: 5 features, 11 points; search: 1 feature, 2 points; 1 index entry; 3 "
     "areas moved before the lines; wrote korvep.map korvep.dat korvep.ndx in out\n",
     {kMainland, kSite, kIsland, kLine, kLine},
     {kLine},
     {{150001, 1, 1}}},
    {"EmptyFiles",
     {},
     {},
     "",
     "korvep-text2bin: map: 0 features, 0 points; search: 0 features, 0 points; 0 index "
     "entries; wrote korvep.map korvep.dat korvep.ndx in out\n",
     {},
     {},
     {}},
};

TEST(KorvepText2bin, WritesWhatTheProgramReadsCompletelyAndKorvepDumpPassesIt) {
  for (const ConvertCase& conversion : kConversions) {
    SCOPED_TRACE(conversion.name);
    // A new folder for each case, so no output of an earlier case can be read by mistake. The
    // folder named out does not exist yet and the converter has to make it.
    TempFolder folder;
    folder.Write("map.txt", TextFile(conversion.map, true));
    folder.Write("search.txt", TextFile(conversion.search, false));
    ToolRun run = TextToBinary("map.txt search.txt out", folder);
    // A failure here leaves the whole test, as there would be no files to read; the later cases
    // then do not run.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, conversion.err);
    EXPECT_EQ(run.out, conversion.out);
    const std::filesystem::path out = folder.path() / "out";
    EXPECT_EQ(ReadFile(out / "korvep.map", DataFile::kFramedMap), Read(conversion.writtenMap));
    EXPECT_EQ(ReadFile(out / "korvep.dat", DataFile::kFixedSearch), Read(conversion.writtenSearch));
    EXPECT_EQ(ReadIndexOf(out / "korvep.ndx"), conversion.index);
    // The check makes each area's search over its index entry as the program does.
    ToolRun check = testing::Dump("--check out", folder);
    EXPECT_EQ(check.status, 0) << check.out;
    // Its last line; warnings of map codes without a search feature may stand before it.
    const std::size_t last = check.out.rfind('\n', check.out.size() - 2) + 1;
    EXPECT_EQ(check.out.compare(last, 4, "ok: "), 0) << check.out;
  }
}

// One refused run. A null field takes the working default, so each case spells out only the part
// that is broken.
struct BrokenCase {
  const char* name;
  const char* map;        // nullptr: a good map file
  const char* search;     // nullptr: a good search file
  const char* arguments;  // nullptr: "map.txt search.txt out"
  const char* err;        // standard error, whole
};

const BrokenCase kBroken[] = {
    {"CodeWithALetter", " 12a34\n0\nx\n1\n1 45 10\n", nullptr, nullptr,
     "korvep-text2bin: map.txt: line 1: area code \" 12a34\": character 4 \"a\" is not a digit, a "
     "sign, a blank or an underscore (reading a feature header)\n"},
    {"PointNotANumber", "  7  5\n0\nx\n2\n1 40 0\n2 40 x\n", nullptr, nullptr,
     "korvep-text2bin: map.txt: line 6: \"x\" is not a single-precision number (reading a "
     "point)\n"},
    {"PointCountZero", nullptr, " 12 34\n0\nx\n0\n", nullptr,
     "korvep-text2bin: search.txt: line 1: point count 0 of the header is below 1 (reading a "
     "feature header)\n"},
    {"EndInsideAFeature", "  7  5\n0\nx\n3\n1 40 0\n", nullptr, nullptr,
     "korvep-text2bin: map.txt: unexpected end of file after line 5 (reading a point)\n"},
    {"BlankLineAtTheEnd", nullptr, " 12 34\n0\nx\n1\n45 10\n\n", nullptr,
     "korvep-text2bin: search.txt: unexpected end of file after line 6 (reading a feature "
     "header)\n"},
    {"SearchPointOfOneValue", nullptr, " 12 34\n0\nx\n1\n45\n", nullptr,
     "korvep-text2bin: search.txt: unexpected end of file after line 5 (reading a point)\n"},
    {"MarkFlagNotAnInteger", nullptr, " 12 34\n1.5\nx\n1\n45 10\n", nullptr,
     "korvep-text2bin: search.txt: line 2: \"1.5\" is not a 32-bit integer (reading a feature "
     "header)\n"},
    {"PointCountBeyond32Bits", nullptr, " 12 34\n0\nx\n3000000000\n45 10\n", nullptr,
     "korvep-text2bin: search.txt: line 4: \"3000000000\" is not a 32-bit integer (reading a "
     "feature header)\n"},
    {"NoMapFile", nullptr, nullptr, "nope.txt search.txt out",
     "korvep-text2bin: nope.txt: cannot open: No such file or directory (opening the map file)\n"},
    {"NoSearchFile", nullptr, nullptr, "map.txt nope.txt out",
     "korvep-text2bin: nope.txt: cannot open: No such file or directory (opening the search "
     "file)\n"},
    {"FolderUnderAFile", nullptr, nullptr, "map.txt search.txt map.txt/out",
     "korvep-text2bin: map.txt/out: cannot make the folder: Not a directory\n"},
    {"TwoArguments", nullptr, nullptr, "map.txt search.txt",
     "korvep-text2bin: want three arguments, MAP.txt SEARCH.txt FOLDER\n"
     "usage: korvep-text2bin MAP.txt SEARCH.txt FOLDER | --help | --version\n"
     "Writes korvep.map, korvep.dat and korvep.ndx into FOLDER (made when missing) from a map "
     "file\n"
     "and a search file of the text layout.\n"
     "  -h, --help  show this text\n"
     "  --version   show the version\n"},
};

TEST(KorvepText2bin, RefusesBrokenTextFilesWithTheirPlaceAndWritesNothing) {
  for (const BrokenCase& broken : kBroken) {
    SCOPED_TRACE(broken.name);
    TempFolder folder;
    folder.Write("map.txt", broken.map ? broken.map : TextFile({kSmall, kLine}, true));
    folder.Write("search.txt", broken.search ? broken.search : TextFile({kSmall}, false));
    // Files of an earlier conversion stay as they were.
    folder.Write("out/korvep.map", "earlier");
    ToolRun run =
        TextToBinary(broken.arguments ? broken.arguments : "map.txt search.txt out", folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, broken.err);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "out")) {
      left.push_back(entry.path().filename().string());
    }
    // Comparing the whole listing catches a partly written korvep.dat or korvep.ndx as well as a
    // leftover temporary file. Only one name is expected, so the unspecified order of the listing
    // does not matter.
    EXPECT_EQ(left, std::vector<std::string>{"korvep.map"});
    EXPECT_EQ(folder.Read("out/korvep.map"), "earlier");
  }
}

// Each tenth of a degree on a pixel.
constexpr int kWidth = testing::kTenthsWidth;
constexpr int kHeight = testing::kTenthsHeight;
constexpr int kAreaColour = 2;
// Has to differ from the area colour, or a pixel could not tell a found area from one merely
// drawn.
constexpr int kHighlight = 4;

// The two faults a converter that keeps the text order makes: with lines and marked features off
// the map pass stops at the line that stands first and draws no area, and a search of an index
// with an entry for each run of the area draws only the first run.
TEST(KorvepText2bin, AConvertedFolderIsDrawnAndSearchedWhole) {
  TempFolder folder;
  // The line comes first, so all three outlines have to be moved before it.
  folder.Write("map.txt", TextFile({kLine, kSmall, kMainland, kIsland}, true));
  // The small area separates the mainland from the island and has the lowest key, so the converter
  // has to both gather and sort.
  folder.Write("search.txt", TextFile({kMainland, kSmall, kIsland}, false));
  ToolRun run = TextToBinary("map.txt search.txt run", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::filesystem::path dir = folder.path() / "run";
  // Written after the conversion, because the converter makes this folder. The temporary stream
  // closes at the end of the statement, so the settings are on disk before the program starts.
  std::ofstream(dir / "korvep.cfg")
      << testing::SettingsText(0, 0, 0, 1, 8, 7, kAreaColour, 3, 5, {kHighlight});
  testing::WriteTestFonts(dir);

  testing::RunSetup setup;
  setup.workDir = dir;
  // Asks for the key shared by the mainland and the island; the small area is not searched for and
  // keeps the area colour.
  setup.keyboard = "12 34\n";
  setup.width = kWidth;
  setup.height = kHeight;
  setup.keepPixels = true;
  testing::RunResult result = RunInProcess(setup);
  const std::vector<std::uint8_t>& pixels = result.pixels;
  ASSERT_EQ(result.status, 0) << result.err;
  // Checked before any pixel is looked up, since the lookups below index into this buffer.
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
  auto at = [&](float lat, float lon) { return testing::TenthsPixel(pixels, lat, lon); };
  // The three places tested are corners of the outlines themselves: the small area's second point,
  // the mainland's second and the island's second.
  EXPECT_EQ(at(40, 5), kAreaColour) << "the small area, drawn by the map pass";
  EXPECT_EQ(at(50, 20), kHighlight) << "the mainland, found";
  EXPECT_EQ(at(42, 9.5f), kHighlight) << "the island, found with it";
  EXPECT_EQ(folder.Read("run/korvep.err"), " closing\n closed and returning\n");
}

}  // namespace
}  // namespace korvep
