// The committed example of examples/europe: its files pass korvep-dump's check, its korvep.names
// lists exactly the areas of its index, its two variants hold the same map, and the program
// draws it and finds an area in either variant.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gis/gis_fixture.h"
#include "mapdata/area_names.h"
#include "support/png_reader.h"

namespace korvep {
namespace {

using testing::PalettePng;
using testing::TempFolder;
using testing::ToolRun;

// This folder belongs to the source tree, so the tests here only read it; runs that write files
// work in a copy.
const std::filesystem::path kExample = std::filesystem::path(KORVEP_SOURCE_DIR) / "examples/europe";

// Quotes a path for the shell, so that blanks in it do not split the argument.
std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

struct CheckCase {
  const char* name;
  std::string arguments;
};

TEST(EuropeExample, BothVariantsPassTheCheck) {
  // The binary variant is checked as a folder, while the text variant names its two files, the map
  // before the search file.
  const CheckCase cases[] = {
      {"binary", "--check " + Quoted(kExample)},
      {"text", "--check --text " + Quoted(kExample / "korvep-map.txt") + " " +
                   Quoted(kExample / "korvep-search.txt")},
  };
  TempFolder folder;
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run = testing::Dump(c.arguments, folder);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The last "ok: " must stand at the start of the last line. Searching from size - 2 steps over
    // the final newline: in "a\nok: b\n" the earlier newline is at 1, so both sides are 2. With a
    // single line the search gives npos, and adding 1 wraps to 0. Empty output fails, as npos is
    // not 0.
    EXPECT_EQ(run.out.rfind("ok: "), run.out.rfind('\n', run.out.size() - 2) + 1) << run.out;
  }
}

// The defaulted comparison is exact, floats included, so a text coordinate must be read back to
// the very same float as its binary twin.
struct Feature {
  std::int32_t first, second, mark;
  std::vector<float> latitudes, longitudes;
  bool operator==(const Feature&) const = default;
};

// Collects the features through a callback that runs once for each one read. ReadFeatures returns
// an empty string on success. A failure is recorded with EXPECT, since ASSERT cannot be used in a
// function that returns a value, and the features read so far are still returned.
std::vector<Feature> FeaturesOf(const std::filesystem::path& file, gis::DataFile kind) {
  std::vector<Feature> features;
  EXPECT_EQ(
      gis::ReadFeatures(file, kind,
                        [&](const gis::FeatureRead& read) {
                          features.push_back({read.firstNumber, read.secondNumber, read.markFlag,
                                              read.latitudes, read.longitudes});
                        }),
      "")
      << file;
  return features;
}

// The area keys of korvep.names, read as the program reads it.
std::vector<std::int32_t> KeysOfCodes() {
  std::ifstream in(kExample / "korvep.names");
  EXPECT_TRUE(in) << "korvep.names";
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const AreaNames names(text, "korvep.names");
  EXPECT_EQ(names.problem(), "");
  std::vector<std::int32_t> keys;
  for (const AreaName& area : names.names()) {
    // Forms the same key as the index holds: 3 380 becomes 3 * 1000 + 380 = 3380.
    keys.push_back(area.firstNumber * 1000 + area.secondNumber);
  }
  return keys;
}

TEST(EuropeExample, TheNamesFileNamesEveryAreaOfTheIndexOnce) {
  std::vector<gis::IndexRecord> index;
  ASSERT_EQ(gis::ReadIndex(kExample / "korvep.ndx", index), "");
  std::vector<std::int32_t> indexKeys;
  for (const gis::IndexRecord& entry : index) indexKeys.push_back(entry.areaKey);
  std::vector<std::int32_t> codes = KeysOfCodes();
  // Only the codes are sorted. The index keys keep their file order, so the equality below also
  // requires the index to be ascending.
  std::sort(codes.begin(), codes.end());
  // After sorting, equal codes are neighbours, so finding no equal pair means that no code is
  // repeated.
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "a code twice";
  EXPECT_EQ(codes, indexKeys);
  // Two empty lists would be equal as well; this bound rules that out.
  EXPECT_GT(codes.size(), 50u);

  // Every area the map draws can be searched for; the lines and sites are drawn only.
  std::set<std::int32_t> searchable(indexKeys.begin(), indexKeys.end());
  for (const Feature& f : FeaturesOf(kExample / "korvep.map", gis::DataFile::kFramedMap)) {
    // First numbers below kFirstLineNumber belong to areas, and the rest to lines and sites.
    if (f.first < gis::kFirstLineNumber) {
      EXPECT_TRUE(searchable.count(f.first * 1000 + f.second)) << f.first << " " << f.second;
    } else {
      EXPECT_FALSE(searchable.count(f.first * 1000 + f.second)) << f.first << " " << f.second;
    }
  }
}

TEST(EuropeExample, TheTextVariantHoldsTheSameFeatures) {
  struct Pair {
    const char* name;
    const char* binary;
    gis::DataFile binaryKind;
    const char* text;
    gis::DataFile textKind;
  };
  const Pair pairs[] = {
      {"map", "korvep.map", gis::DataFile::kFramedMap, "korvep-map.txt", gis::DataFile::kTextMap},
      {"search", "korvep.dat", gis::DataFile::kFixedSearch, "korvep-search.txt",
       gis::DataFile::kTextSearch},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    std::vector<Feature> binary = FeaturesOf(kExample / pair.binary, pair.binaryKind);
    std::vector<Feature> text = FeaturesOf(kExample / pair.text, pair.textKind);
    // Guards against two empty lists, which would compare equal.
    EXPECT_GT(binary.size(), 300u);
    // The order of the features counts too. A failure reports only that the lists differ, without
    // printing hundreds of features.
    EXPECT_TRUE(binary == text);
  }
}

// Runs the built program headless in a copy of the example; the screenshot is read back.
struct ExampleRun {
  int status = -1;
  std::string out, err;
  PalettePng png;
};

// Copies the whole example over the folder and runs there, so the log, answers and screenshot
// never land in the source tree. The screenshot option is part of every command, so a picture that
// cannot be read is a failure whatever the exit status.
ExampleRun RunExample(const TempFolder& folder, const std::string& options,
                      const std::string& keyboard) {
  std::filesystem::copy(
      kExample, folder.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  folder.Write("answers.txt", keyboard);
  std::string command = "cd " + Quoted(folder.path()) + " && '" KORVEP_BINARY "' " + options +
                        " --headless --screenshot shot.png < answers.txt > out.txt 2> err.txt";
  int raw = std::system(command.c_str());
  ExampleRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = folder.Read("out.txt");
  run.err = folder.Read("err.txt");
  EXPECT_EQ(testing::ReadPalettePng(folder.path() / "shot.png", run.png), "");
  return run;
}

TEST(EuropeExample, BothVariantsDrawTheSameMapAndFindItaly) {
  // Italy (3 380), then a code that is not on the map.
  const std::string keyboard = "3 380\n9 999\n";
  TempFolder binaryFolder, textFolder;
  ExampleRun binary = RunExample(binaryFolder, "", keyboard);
  // Both folders hold the same files. Only the root folder option differs, pointing the second run
  // at its own copy for the text variant.
  ExampleRun text = RunExample(textFolder, "--root " + Quoted(textFolder.path()), keyboard);
  for (const ExampleRun* run : {&binary, &text}) {
    SCOPED_TRACE(run == &binary ? "binary" : "text");
    EXPECT_EQ(run->status, 0) << run->err;
    EXPECT_EQ(run->out, "done\nStop - Program terminated.\n");
    EXPECT_NE(run->err.find("cannot find it"), std::string::npos) << run->err;
    // The pixel formulas below assume this width, so a different one stops the test here.
    ASSERT_EQ(run->png.width, 1024);
  }
  ASSERT_EQ(binary.png.pixels.size(), text.png.pixels.size());
  EXPECT_TRUE(binary.png.pixels == text.png.pixels);

  // Italy's outlines, in the first highlight colour, lie within its bounds (6.6..18.6 east,
  // 35.4..47.1 north, with Lampedusa) and take some hundreds of pixels; the map has other colours
  // outside.
  std::ifstream cfg(kExample / "korvep.cfg");
  std::vector<int> settings;
  std::string line;
  while (std::getline(cfg, line)) settings.push_back(std::atoi(line.c_str()));
  // The eleventh line holds the first highlight colour, so a shorter file must stop the test
  // before it is indexed. Lines that are not numbers become 0 and still keep their place.
  ASSERT_GE(settings.size(), 11u);
  const int highlight = settings[10];
  // The map runs from 25 west to 61 east, 86 degrees over 1024 columns. The limits 6.5 and 18.7
  // come to about 375.1 and 520.3, so columns 376..520 count as Italy.
  auto x = [](double lon) { return (lon + 25.0) / 86.0 * 1024.0; };
  // Rows grow downward while latitude grows upward, hence the subtraction from the top edge at 73.
  // The limits 47.2 and 35.3 come to about 483.3 and 706.2, so rows 484..706 count.
  auto y = [](double lat) { return (73.0 - lat) / 41.0 * 768.0; };
  int inside = 0, outside = 0;
  for (int row = 3 * 16; row < binary.png.height; ++row) {  // below the text rows
    for (int column = 0; column < binary.png.width; ++column) {
      if (binary.png.at(column, row) != highlight) continue;
      // The box is a tenth of a degree wider than the bounds on each side, one to two pixels,
      // which leaves room for rounding.
      bool inItaly = column >= x(6.5) && column <= x(18.7) && row >= y(47.2) && row <= y(35.3);
      ++(inItaly ? inside : outside);
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace korvep
