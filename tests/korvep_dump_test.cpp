// korvep-dump, run as built: listing, the checks on folders broken on purpose by the layout
// writer, and the exports through GDAL with the round trips through korvep-pack.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>

#include "gis/gis_fixture.h"
#include "support/in_process.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

using testing::Dump;
using testing::Pack;
using testing::TempFolder;
using testing::ToolRun;

// Two features of area 12 34, a marked outline, a line and a site; labels counted through the
// file, as korvep-pack counts them.
std::vector<WrittenFeature> MapFeatures() {
  // Points are given as latitude, longitude and label, and the fourth argument of MakeFeature sets
  // the mark. The labels run from 1 to 12 across the features; the byte comparisons after a round
  // trip depend on that numbering. Changing the number of points moves the header records that
  // GoodIndex and the expected reports spell out.
  return {
      MakeFeature(12, 34, {{50, 10, 1}, {50, 20, 2}, {45, 20, 3}}),
      MakeFeature(12, 34, {{47, 11, 4}, {47, 12, 5}, {46, 12, 6}}),
      MakeFeature(12, 35, {{40, 0, 7}, {40, 5, 8}, {38, 5, 9}}, 1),
      MakeFeature(150, 1, {{60, -10, 10}, {60, 0.1f, 11}}),
      MakeFeature(200, 1, {{55, 30, 12}}),
  };
}

// Header records in korvep.dat: 1, 8, 15, 22, 28; 32 records in all.
std::vector<IndexEntry> GoodIndex() {
  // A feature takes four header records and one more for each point, so the first one, with three
  // points, puts the next header at 1 + 4 + 3 = 8. An entry runs from the first to the last header
  // of its code, not to the last point: 12034 ends at 8 although its points go on to record 14.
  return {{12034, 1, 8}, {12035, 15, 15}, {150001, 22, 22}, {200001, 28, 28}};
}

// The contents of a data folder, held in memory so that a test can change them before they are
// written. The map and search features are separate copies, which lets a test break one file and
// keep the other good. The index is not derived from the search features: a test that moves their
// headers has to set it as well.
struct Folder {
  std::vector<WrittenFeature> map = MapFeatures();
  std::vector<WrittenFeature> search = MapFeatures();
  std::vector<IndexEntry> index = GoodIndex();

  // Writes the three files from the fields as they stand now. Calling it again on the same folder
  // replaces them, which is how a test adds a feature after a first good run.
  void WriteTo(const TempFolder& folder, const std::string& dir = "data") const {
    folder.Write(dir + "/korvep.map", FramedMapFileBytes(map));
    folder.Write(dir + "/korvep.dat", FixedSearchFileBytes(search).bytes);
    folder.Write(dir + "/korvep.ndx", IndexFileBytes(index));
  }
};

// Splitting at white space keeps the tests independent of the column widths. An empty cell would
// disappear and shift the words after it.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The line breaks are dropped, and a last line without one is returned like the others, so a test
// that cares about the final line break has to look at the whole output.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(KorvepDump, ListsTheFeaturesAndTheIndex) {
  TempFolder folder;
  Folder().WriteTo(folder);
  ToolRun run = Dump("data", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 13u) << run.out;
  EXPECT_EQ(Words(lines[0]),
            (std::vector<std::string>{"file", "place", "first", "second", "kind", "mark", "points",
                                      "west", "south", "east", "north"}));
  // The last four cells are the box, longitude before latitude, the reverse of the order in
  // MakeFeature. The points (40, 0), (40, 5) and (38, 5) give west 0, south 38, east 5 and north
  // 40.
  EXPECT_EQ(Words(lines[3]),
            (std::vector<std::string>{"data/korvep.map", "feature", "3", "12", "35", "area", "1",
                                      "3", "0", "38", "5", "40"}));
  // The longitude 0.1f has no exact binary form; it must be listed as 0.1, without the digits a
  // conversion to double would bring out.
  EXPECT_EQ(Words(lines[4]),
            (std::vector<std::string>{"data/korvep.map", "feature", "4", "150", "1", "line", "0",
                                      "2", "-10", "60", "0.1", "60"}));
  // A search feature is placed by its header record, here 28, where a map feature is placed by its
  // number in the file.
  EXPECT_EQ(Words(lines[11]),
            (std::vector<std::string>{"data/korvep.dat", "record", "28", "200", "1", "site", "0",
                                      "1", "30", "55", "30", "55"}));
  // Each file's extent after its features: the points and the box of them all.
  EXPECT_EQ(Words(lines[6]), (std::vector<std::string>{"data/korvep.map", "extent", "-", "-", "-",
                                                       "-", "12", "-10", "38", "30", "60"}));
  EXPECT_EQ(Words(lines[12]), (std::vector<std::string>{"data/korvep.dat", "extent", "-", "-", "-",
                                                        "-", "12", "-10", "38", "30", "60"}));

  run = Dump("--index data", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  // The key is listed together with the code it stands for: 12035 is 12 * 1000 + 35.
  EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"2", "12035", "12", "35", "15", "15"}));
}

TEST(KorvepDump, CheckSaysOkForAGoodFolderAndWarnsOfCodesMissingFromTheSearchFile) {
  TempFolder folder;
  Folder good;
  good.WriteTo(folder);
  ToolRun run = Dump("--check data", folder);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "ok: data/korvep.map 5 features, data/korvep.dat 5 features, data/korvep.ndx 4 "
            "entries\n");

  // The new feature goes into the map alone, so the search file and the index still agree with
  // each other. A code missing from the search file is a warning, which leaves the status at 0 and
  // adds a count to the ok line.
  good.map.push_back(MakeFeature(300, 2, {{1, 1, 13}}));
  good.WriteTo(folder);
  run = Dump("--check data", folder);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "warning: data/korvep.map: feature 6: code 300 2 is not in data/korvep.dat; a search "
            "for it finds nothing\n"
            "ok: data/korvep.map 6 features, data/korvep.dat 5 features, data/korvep.ndx 4 "
            "entries, 1 warning\n");

  // The text variant has no index.
  folder.Write("map.txt", TextMapFileBytes(MapFeatures(), true));
  folder.Write("search.txt", TextMapFileBytes(MapFeatures(), false));
  // The map file comes first after --text and the search file second; the two are written with
  // different flags to TextMapFileBytes, so their order matters.
  run = Dump("--check --text map.txt search.txt", folder);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "ok: map.txt 5 features, search.txt 5 features\n");
}

// One way to break a good folder. A plain function pointer holds the change, so the lambdas in the
// table can't capture anything and have to work on the folder they are given.
struct BrokenCase {
  const char* name;
  void (*breakIt)(Folder& folder);
  const char* expected;  // a line of the report
};

// The expected lines quote the records 1, 8, 15, 22 and 28 and the codes of MapFeatures, so a
// change there has to be carried over here. In LinesBeforeAreas the rotation moves the line and
// the site to the front, which makes the first area 12 34 feature 3.
const BrokenCase kBroken[] = {
    {"IndexOutOfOrder", [](Folder& f) { std::swap(f.index[0], f.index[1]); },
     "data/korvep.ndx: entry 2: key 12034 stands after the key 12035 of entry 1; the entries must "
     "be "
     "in ascending key order, and the lookup never reaches this one"},
    {"FirstRecordInsideAFeature",
     [](Folder& f) {
       // Record 14 is the last point of the second feature, whose header takes records 8 to 11 and
       // whose points take 12 to 14.
       f.index[1] = {12035, 14, 14};
     },
     "data/korvep.ndx: entry 2 (code 12 35, records 14 to 14): FirstRecord 14 is not the record of "
     "a "
     "feature header in data/korvep.dat (the code's first header is at record 15)"},
    {"FirstRecordAtAnotherArea",
     [](Folder& f) {
       // Record 8 is a true header, but of code 12 34. The range still includes the code's own
       // header at 15, and the entry is reported all the same.
       f.index[1] = {12035, 8, 15};
     },
     "data/korvep.ndx: entry 2 (code 12 35, records 8 to 15): FirstRecord 8 holds code 12 34, not "
     "the "
     "code's first feature at record 15"},
    {"LastRecordShort",
     [](Folder& f) {
       // Record 7 is the last point of the first feature. The next header, at 8, lies beyond
       // LastRecord, so the second feature of the code would be left out of the search.
       f.index[0] = {12034, 1, 7};
     },
     "data/korvep.ndx: entry 1 (code 12 34, records 1 to 7): the search does not reach the code's "
     "feature at record 8"},
    {"LastRecordLong",
     [](Folder& f) {
       // Records up to 14 would still belong to code 12 34; with 15 the range takes in the header
       // of the next area.
       f.index[0] = {12034, 1, 15};
     },
     "data/korvep.ndx: entry 1 (code 12 34, records 1 to 15): LastRecord 15 reads on to the "
     "feature "
     "of code 12 35 at record 15 (the code's last header is at record 8)"},
    {"RangeBeyondTheFile",
     [](Folder& f) {
       // The site at 28 has one point, so the next header would be at 28 + 4 + 1 = 33. That is
       // still within LastRecord 40, so the search goes on and runs off the end of a file of 32
       // records.
       f.index[3] = {200001, 28, 40};
     },
     "data/korvep.ndx: entry 4 (code 200 1, records 28 to 40): the search fails: korvep: "
     "data/korvep.dat: "
     "record 33: record lies beyond the end of the file (32 records of 8 bytes) (reading a "
     "feature header)"},
    {"LinesBeforeAreas",
     [](Folder& f) { std::rotate(f.map.begin(), f.map.begin() + 3, f.map.end()); },
     "data/korvep.map: feature 3: area 12 34 stands after the line 150 1 of feature 1; the map "
     "pass "
     "stops there when lines and marked features are off"},
    {"IndexedAreaMissing",
     [](Folder& f) {
       // The entry is put between 12035 and 150001 to keep the keys ascending, and it borrows the
       // valid header record 15. What is left to report is that no feature has its code.
       f.index.insert(f.index.begin() + 2, IndexEntry{12036, 15, 15});
     },
     "data/korvep.ndx: entry 3: key 12036 has no feature in data/korvep.dat"},
    {"AreaNotIndexed", [](Folder& f) { f.index.erase(f.index.begin() + 1); },
     "data/korvep.dat: record 15: code 12 35 is not in data/korvep.ndx; a search for it finds "
     "nothing"},
    {"AnInfiniteLatitude",
     [](Folder& f) { f.map[1].points[2].latitude = std::numeric_limits<float>::infinity(); },
     "data/korvep.map: feature 2: point 3: latitude inf, longitude 12: not a finite number of "
     "degrees"},
    {"ALongitudeBeyond180", [](Folder& f) { f.search[4].points[0].longitude = 200; },
     "data/korvep.dat: record 28: point 1: latitude 55, longitude 200: the longitude is outside "
     "-180..180"},
    {"ANotANumberLatitude",
     [](Folder& f) { f.search[0].points[0].latitude = std::numeric_limits<float>::quiet_NaN(); },
     "data/korvep.dat: record 1: point 1: latitude nan, longitude 10: not a finite number of "
     "degrees"},
};

TEST(KorvepDump, CheckNamesEveryProblemWithItsFileAndPlace) {
  for (const BrokenCase& broken : kBroken) {
    SCOPED_TRACE(broken.name);
    TempFolder folder;
    Folder files;
    broken.breakIt(files);
    files.WriteTo(folder);
    ToolRun run = Dump("--check data", folder);
    // Status 1 means that the check ran and found problems; a command that could not do its work
    // ends with 2.
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = Lines(run.out);
    // The line is looked for anywhere in the report, since one change may cause further problem
    // lines.
    EXPECT_NE(std::find(lines.begin(), lines.end(), broken.expected), lines.end()) << run.out;
    EXPECT_TRUE(run.out.ends_with(" problem\n") || run.out.ends_with(" problems\n")) << run.out;
  }
}

TEST(KorvepDump, CheckGivesTheProgramsOwnReportForABrokenFile) {
  TempFolder folder;
  Folder files;
  // The code is two fields of three characters, and the second, "x35", is not a number. Only the
  // map is changed, so the report has to come from reading that file.
  files.map[2].areaCode = " 12x35";
  files.WriteTo(folder);
  folder.Write("data/korvep.cfg", testing::DefaultSettings());
  testing::WriteTestFonts(folder.path() / "data");
  testing::RunSetup setup;
  // The program runs inside the data folder and so reports plain "korvep.map", while the tool runs
  // one level above it. Taking the expected text from a real run keeps the two reports tied
  // together without a copy of the wording here.
  setup.workDir = folder.path() / "data";
  testing::RunResult program = testing::RunInProcess(setup);
  ASSERT_EQ(program.status, 2);
  ASSERT_NE(program.err, "");

  // The same report, naming the folder too.
  std::string report = program.err;
  // 10 is the length of "korvep.map". If the report did not name that file, find would return npos
  // and replace would throw.
  report.replace(report.find("korvep.map"), 10, "data/korvep.map");
  ToolRun run = Dump("--check data", folder);
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  // Lines has removed the line break that the program's report ends with.
  EXPECT_EQ(lines[0] + "\n", report);

  // Listing stops there with the same report.
  run = Dump("data", folder);
  // The two commands treat the same broken file differently: --check prints the report as a
  // problem on standard output and ends with 1, while listing fails with 2 and reports on standard
  // error.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, report);
}

// One export format and the files to pack from it. They differ for a shapefile, which holds a
// single type of shape, so the export is spread over a file for areas, one for lines and one for
// sites.
struct ExportCase {
  const char* file;
  const char* packSources;  // what korvep-pack reads back
};

const ExportCase kExports[] = {
    {"out.geojson", "out.geojson"},
    {"out.gpkg", "out.gpkg"},
    {"out.fgb", "out.fgb"},
    {"out.csv", "out.csv"},
    {"out.shp", "out_area.shp out_line.shp out_site.shp"},
};

TEST(KorvepDump, ExportThenPackGivesBackTheSameFiles) {
  for (const ExportCase& format : kExports) {
    SCOPED_TRACE(format.file);
    TempFolder folder;
    Folder().WriteTo(folder);
    // With --raw the features of the map and of the search file are exported one by one, which
    // gives 5 + 5 = 10. Without it, features of one code are joined across both files, and the
    // original order and labels could not be compared byte for byte.
    ToolRun run = Dump(std::string("data --raw --export ") + format.file, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("10 features (6 areas, 2 lines, 2 sites) written to"), std::string::npos)
        << run.out;
    run = Pack(std::string("-o packed ") + format.packSources, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"korvep.map", "korvep.dat", "korvep.ndx"}) {
      // The index is compared too, although it is not exported: korvep-pack has to build the same
      // entries from the features, including the range 1 to 8 for the two outlines of 12 34.
      EXPECT_EQ(folder.Read(std::string("packed/") + name),
                folder.Read(std::string("data/") + name))
          << name;
    }
  }
}

// Outlines wound both ways, as a shapefile's writer would turn them round to its own winding.
TEST(KorvepDump, ExportThenPackKeepsTheWindingOfEveryOutline) {
  for (const ExportCase& format : kExports) {
    SCOPED_TRACE(format.file);
    TempFolder folder;
    Folder files;
    // With longitude to the right and latitude upwards, the first outline runs clockwise and the
    // other two anticlockwise. A format or driver that settles on one winding would change at
    // least one of them, and the byte comparison would show it.
    files.map = files.search = {
        MakeFeature(12, 34, {{50, 10, 1}, {50, 20, 2}, {45, 20, 3}}),
        MakeFeature(12, 34, {{46, 12, 4}, {47, 12, 5}, {47, 11, 6}}),
        MakeFeature(12, 35, {{40, 5, 7}, {40, 0, 8}, {38, 5, 9}}),
    };
    // The outlines have three points each, so the headers stay at 1, 8 and 15.
    files.index = {{12034, 1, 8}, {12035, 15, 15}};
    files.WriteTo(folder);
    ASSERT_EQ(Dump(std::string("data --raw --export ") + format.file, folder).status, 0);
    // Areas only: a shapefile export has no line and no site file.
    const std::string sources =
        std::string(format.file) == "out.shp" ? "out_area.shp" : format.file;
    ToolRun run = Pack("-o packed " + sources, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"korvep.map", "korvep.dat", "korvep.ndx"}) {
      EXPECT_EQ(folder.Read(std::string("packed/") + name),
                folder.Read(std::string("data/") + name))
          << name;
    }
  }
}

TEST(KorvepDump, OverwriteReplacesOnlyTheLayersItWrites) {
  TempFolder folder;
  Folder().WriteTo(folder);
  // The file exists before the first export and holds a layer that korvep-dump does not write. It
  // must survive the exports below with its one feature.
  testing::WriteSource(folder.path() / "out.gpkg", "GPKG",
                       {{"roads",
                         4326,
                         wkbLineString,
                         testing::CodeFields(),
                         {{"LINESTRING (1 1,2 2)", {"1", "2"}}}}});
  // The first export adds the layers and the second has to replace them. If it appended instead,
  // the counts below would be doubled, with 4 areas in place of 2.
  ASSERT_EQ(Dump("data --export out.gpkg --overwrite", folder).status, 0);
  ToolRun run = Dump("data --export out.gpkg --overwrite", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(
      (folder.path() / "out.gpkg").string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  ASSERT_NE(dataset, nullptr);
  std::map<std::string, GIntBig> layers;
  for (OGRLayer* layer : dataset->GetLayers()) {
    layers[layer->GetName()] = layer->GetFeatureCount();
  }
  // Two areas, not three, because the two outlines of 12 34 become one feature, and the copies in
  // the map and the search file are joined as well.
  EXPECT_EQ(layers, (std::map<std::string, GIntBig>{
                        {"roads", 1}, {"areas", 2}, {"lines", 1}, {"sites", 1}}));
  // Closes the file before the next export writes to it.
  dataset.reset();

  // -nln names the layers, -lco is handed to the driver; the layers before stay.
  run =
      Dump("data --export out.gpkg --overwrite -nln regions -lco DESCRIPTION=from-korvep", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  dataset.reset(GDALDataset::Open((folder.path() / "out.gpkg").string().c_str(), GDAL_OF_VECTOR,
                                  nullptr, nullptr, nullptr));
  ASSERT_NE(dataset, nullptr);
  layers.clear();
  for (OGRLayer* layer : dataset->GetLayers()) {
    layers[layer->GetName()] = layer->GetFeatureCount();
  }
  EXPECT_EQ(layers, (std::map<std::string, GIntBig>{{"roads", 1},
                                                    {"areas", 2},
                                                    {"lines", 1},
                                                    {"sites", 1},
                                                    {"regions_areas", 2},
                                                    {"regions_lines", 1},
                                                    {"regions_sites", 1}}));
  const char* description =
      dataset->GetLayerByName("regions_areas")->GetMetadataItem("DESCRIPTION");
  // The text belongs to the open dataset, so it is compared while that is still open. A missing
  // item gives a null pointer, which EXPECT_STREQ reports as a failure.
  EXPECT_STREQ(description, "from-korvep");
}

TEST(KorvepDump, TheTextVariantExportsAndPacksBackToTheSameText) {
  TempFolder folder;
  folder.Write("map.txt", TextMapFileBytes(MapFeatures(), true));
  folder.Write("search.txt", TextMapFileBytes(MapFeatures(), false));
  // One GeoPackage carries the features of both texts, and packing has to part them again into a
  // map and a search file that match the originals byte for byte.
  ASSERT_EQ(Dump("--text map.txt search.txt --raw --export text.gpkg", folder).status, 0);
  ToolRun run = Pack("-o packed --text text.gpkg", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.Read("packed/korvep-map.txt"), folder.Read("map.txt"));
  EXPECT_EQ(folder.Read("packed/korvep-search.txt"), folder.Read("search.txt"));
}

// Every feature of an export: "LAYER TYPE: first second mark kind source WKT", by layer.
std::vector<std::string> Exported(const std::filesystem::path& file, bool& degrees) {
  gis::InitGdal();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(file.string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  EXPECT_NE(dataset, nullptr);
  std::vector<std::string> features;
  // A file that can't be opened leaves `degrees` as the caller set it, which is why the caller
  // starts with false.
  if (!dataset) return features;
  degrees = true;
  for (OGRLayer* layer : dataset->GetLayers()) {
    const OGRSpatialReference* srs = layer->GetSpatialRef();
    // Stays true as long as the layers seen so far have a reference system with the code 4326. The
    // null checks come first because a layer may have no reference system, or one without a code.
    degrees = degrees && srs != nullptr && srs->GetAuthorityCode(nullptr) != nullptr &&
              std::string_view(srs->GetAuthorityCode(nullptr)) == "4326";
    const std::string head =
        std::string(layer->GetName()) + " " + OGRGeometryTypeToName(layer->GetGeomType()) + ":";
    for (auto& feature : *layer) {
      // GetFieldAsString hands back a buffer that the next call may reuse.
      std::string line = head;
      for (const char* field : {"first", "second", "mark", "kind", "source", "name"}) {
        // A field that the layer lacks is left out, but an empty one still adds its blank. That is
        // why the expected lines of the sites, which have no name, show two blanks before the
        // shape.
        if (feature->GetFieldIndex(field) < 0) continue;
        line += " " + std::string(feature->GetFieldAsString(field));
      }
      features.push_back(line + " " + feature->GetGeometryRef()->exportToWkt());
    }
  }
  // Sorting makes the comparison independent of the order of layers and features in the file.
  std::sort(features.begin(), features.end());
  return features;
}

// A source as a GIS holds it: an area of two polygons, one with a hole holding an island; a
// line; two sites of one code; a site in the map file only.
const char* const kLayeredSource[][4] = {
    {"POLYGON ((0 40,10 40,10 50,0 50,0 40),(2 42,2 48,8 48,8 42,2 42))", "12", "34", ""},
    {"POLYGON ((4 44,6 44,6 46,4 44))", "12", "34", ""},
    {"POLYGON ((20 40,22 40,22 42,20 40))", "12", "34", ""},
    {"LINESTRING (-10 60,0 60.5,1 61)", "150", "1", ""},
    {"MULTIPOINT ((30 55),(31.25 56))", "200", "1", ""},
    {"POINT (5 45)", "201", "2", "map"},
};

TEST(KorvepDump, ExportWritesLayersThatAGisOpensAsTheyAre) {
  TempFolder folder;
  testing::SourceLayer layer{"in",
                             4326,
                             wkbUnknown,
                             {{"first", OFTInteger}, {"second", OFTInteger}, {"source", OFTString}},
                             {}};
  // The columns are the shape, the two codes and the source. An empty source puts a feature into
  // both files, and "map" keeps 201 2 out of the search file.
  for (const auto& f : kLayeredSource) layer.features.push_back({f[0], {f[1], f[2], f[3]}});
  testing::WriteSource(folder.path() / "in.geojson", "GeoJSON", {layer});
  ASSERT_EQ(Pack("-o packed in.geojson", folder).status, 0);
  // The first two numbers of a line are the code and the rest is the name, which may hold blanks
  // and letters beyond ASCII. The names turn up in the exported name field.
  folder.Write("packed/korvep.names", "12 34 Ölland\n150 1 the river\n");
  ToolRun run = Dump("packed --export out.gpkg", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  // The three polygons of 12 34 become one area, and the two points of 200 1 one site. With the
  // line and the site 201 2 that makes four features.
  EXPECT_EQ(run.out, "korvep-dump: 4 features (1 area, 1 line, 2 sites) written to out.gpkg\n");
  bool degrees = false;
  EXPECT_EQ(
      Exported(folder.path() / "out.gpkg", degrees),
      (std::vector<std::string>{
          "areas Multi Polygon: 12 34 0 area both Ölland MULTIPOLYGON (((0 40,10 40,10 50,0 50,0 "
          "40),(2 42,2 48,8 48,8 42,2 42)),((4 44,6 44,6 46,4 44)),((20 40,22 40,22 42,20 "
          "40)))",
          "lines Line String: 150 1 0 line both the river LINESTRING (-10 60,0.0 60.5,1 61)",
          "sites Multi Point: 200 1 0 site both  MULTIPOINT (30 55,31.25 56.0)",
          "sites Multi Point: 201 2 0 site map  MULTIPOINT (5 45)",
      }));
  EXPECT_TRUE(degrees);

  // As a GIS asks of them: a hole is a hole, the island in it is land, in every format.
  for (const char* file : {"out.gpkg", "out.shp", "out.geojson", "out.fgb"}) {
    SCOPED_TRACE(file);
    // out.gpkg is already there from the export above, so the loop needs --overwrite.
    ASSERT_EQ(Dump(std::string("packed --overwrite --export ") + file, folder).status, 0);
    const std::string opened = std::string(file) == "out.shp" ? "out_areas.shp" : std::string(file);
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(
        (folder.path() / opened).string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    ASSERT_NE(dataset, nullptr);
    OGRLayer* areas = dataset->GetLayer(0);
    std::unique_ptr<OGRFeature> area(areas->GetNextFeature());
    ASSERT_NE(area, nullptr);
    const OGRGeometry* shape = area->GetGeometryRef();
    // wkbFlatten drops the flags for height and measure, so that just the basic type of the shape
    // is compared.
    EXPECT_EQ(wkbFlatten(shape->getGeometryType()), wkbMultiPolygon);
    struct Probe {
      double lon, lat;
      bool within;
    };
    // The hole spans 2 to 8 in longitude and 42 to 48 in latitude, with the island inside it. 3,
    // 47 lies in the hole but off the island, and 5.5, 44.5 on the island; 21.5, 40.5 is in the
    // separate polygon, and 15, 45 in the gap between the polygons.
    for (const Probe& p : {Probe{1, 41, true}, Probe{3, 47, false}, Probe{5.5, 44.5, true},
                           Probe{21.5, 40.5, true}, Probe{15, 45, false}}) {
      OGRPoint point(p.lon, p.lat);
      EXPECT_EQ(point.Within(shape), p.within) << p.lon << " " << p.lat;
    }
  }

  // Packed again, the layers give the same areas, lines and sites.
  run = Pack("-o again out.gpkg", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::ReadFile(folder.path() / "again/korvep.dat", gis::DataFile::kFixedSearch),
            testing::ReadFile(folder.path() / "packed/korvep.dat", gis::DataFile::kFixedSearch));
}

TEST(KorvepDump, ExportRefusalsLeaveNoFileBehind) {
  TempFolder folder;
  Folder().WriteTo(folder);
  // The contents are not a GeoPackage at all, so the refusal has to rest on the file being there,
  // and the text must be unchanged afterwards.
  folder.Write("taken.gpkg", "mine");
  struct Case {
    const char* arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"data --export taken.gpkg",
       "korvep-dump: taken.gpkg: exists already (give --overwrite to replace it)\n"},
      {"data --export out.xyz",
       "korvep-dump: out.xyz: the extension names no format; give one with -f (GPKG, GeoJSON, "
       "...)\n"},
      {"data --export out.xyz -f Nonesuch",
       "korvep-dump: out.xyz: GDAL has no driver \"Nonesuch\" that writes vector data\n"},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Dump(c.arguments, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.expected);
  }
  EXPECT_EQ(folder.Read("taken.gpkg"), "mine");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.xyz"));
  // Usage errors, with the help after them.
  for (const Case& c : {Case{"data --raw", "korvep-dump: --raw, -nln and -lco go with --export\n"},
                        Case{"data --export out.gpkg -lco X",
                             "korvep-dump: -lco X: give NAME=VALUE\nusage: korvep-dump"}}) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Dump(c.arguments, folder);
    EXPECT_EQ(run.status, 2);
    // Compares just the start, since the help follows the message. The second case includes the
    // first words of the help, which shows that it is really printed.
    EXPECT_TRUE(run.err.starts_with(c.expected)) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.gpkg"));

  // A broken search file ends the export with the reader's report, and nothing is left.
  // A search file cut inside the points of its second feature.
  folder.Write("data/korvep.dat", FixedSearchFileBytes(MapFeatures()).bytes.substr(0, 96));
  // 96 bytes are 12 records: the first feature, the header of the second at 8 to 11 and its first
  // point at 12. The next point would be record 13. The map is still good, so the failure comes
  // from the search file alone.
  ToolRun run = Dump("data --export out.geojson", folder);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("korvep: data/korvep.dat: record 13: record lies beyond the end"))
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.geojson"));
}

}  // namespace
}  // namespace korvep
