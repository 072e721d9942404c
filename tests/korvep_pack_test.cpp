// korvep-pack, run as built: sources written through GDAL in several formats, read back by the
// program's readers; the refusals and warnings with their messages; a packed folder run through
// korvep itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gis/gis_fixture.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "support/in_process.h"
#include "support/tenths_screen.h"

namespace korvep {
namespace {

using gis::DataFile;
using testing::CodeFields;
using testing::Pack;
using testing::ReadBack;
using testing::ReadFile;
using testing::ReadIndexOf;
using testing::SourceFeature;
using testing::SourceLayer;
using testing::TempFolder;
using testing::ToolRun;

// Lines before areas and one area split over the source, so that both orders of the output
// have work to do.
struct FixtureFeature {
  // WKT puts x before y, so longitude comes before latitude, while the features read back hold
  // latitude first: "-10 60" here turns up as {60, -10} in the expected lists.
  const char* wkt;
  const char* first;
  const char* second;
  const char* mark;
};
// The position in this array is what FixtureLayer takes in its list of indices, so inserting a row
// shifts the shapefile case's choice of geometries. Seventeen points come out of it: 2 for the
// first line, 3 + 3 for the polygon and its hole, 2 sites, 2 + 2 for the two lines and 3 for the
// last polygon, each ring counted without its closing point.
constexpr FixtureFeature kFixture[] = {
    {"LINESTRING (-10 60,0 60)", "150", "1", "0"},
    {"POLYGON ((10 50,20 50,20 45,10 50),(16 49,18 48,18 49,16 49))", "12", "34", "0"},
    {"MULTIPOINT ((30 55),(31 56))", "12", "3", "1"},
    {"MULTILINESTRING ((1 1,2 2),(3 3,4 4))", "200", "7", "0"},
    {"MULTIPOLYGON (((-5 35,-4 35,-4 34,-5 35)))", "12", "34", "0"},
};

// The order matters: FixtureLayer gives each feature its values by position, so "mark" has to stay
// third, after the two code fields. The packer finds it by its name, since the fixture is packed
// without a --mark option and the sites still come back with mark 1.
std::vector<testing::SourceField> FixtureFields() {
  std::vector<testing::SourceField> fields = CodeFields();
  fields.push_back({"mark", OFTInteger});
  return fields;
}

// Picks rows of kFixture by index and keeps the order of the list, which becomes the source order
// of the layer. The layer is in EPSG:4326, so the coordinates pass through as degrees.
SourceLayer FixtureLayer(const std::string& name, OGRwkbGeometryType type,
                         const std::vector<int>& which) {
  SourceLayer layer{name, 4326, type, FixtureFields(), {}};
  for (int i : which) {
    const FixtureFeature& f = kFixture[i];
    layer.features.push_back({f.wkt, {f.first, f.second, f.mark}});
  }
  return layer;
}

// Builds an expected feature from its code, its mark and its latitude, longitude pairs. The
// trailing 0 is only a filler: where the position of a feature in the file matters, the tests
// compare it separately, against kSearchRecords.
ReadBack Feature(std::int32_t first, std::int32_t second, std::int32_t mark,
                 std::vector<std::pair<float, float>> points) {
  return {first, second, mark, std::move(points), 0};
}

// The search file: each area together, in ascending key order, in source order within an area;
// the ring's closing point left out of the outlines, kept for nothing else.
std::vector<ReadBack> ExpectedSearch() {
  // Derived from kFixture by key, first * 1000 + second: 12003 comes before 12034, then 150001 and
  // 200007. The polygon's hole is a feature of its own with the polygon's code, and each part of a
  // multi-geometry is one too, so five source features make eight here.
  return {
      Feature(12, 3, 1, {{55, 30}}),
      Feature(12, 3, 1, {{56, 31}}),
      Feature(12, 34, 0, {{50, 10}, {50, 20}, {45, 20}}),
      Feature(12, 34, 0, {{49, 16}, {48, 18}, {49, 18}}),
      Feature(12, 34, 0, {{35, -5}, {35, -4}, {34, -4}}),
      Feature(150, 1, 0, {{60, -10}, {60, 0}}),
      Feature(200, 7, 0, {{1, 1}, {2, 2}}),
      Feature(200, 7, 0, {{3, 3}, {4, 4}}),
  };
}

// Header records of the features above (4 header records and one per point each) and the index.
constexpr std::int64_t kSearchRecords[] = {1, 6, 11, 18, 25, 32, 38, 44};
// Each entry holds the key, the record where the code's first feature starts and the record where
// its last one starts. For 12 34 the key is 12 * 1000 + 34 = 12034; its three features have 4 + 3
// = 7 records each, so they start at 11, 18 and 25 and the entry runs from 11 to 25. A code with a
// single feature has the same record twice.
const std::vector<gis::IndexRecord> kIndex = {
    {12003, 1, 6}, {12034, 11, 25}, {150001, 32, 32}, {200007, 38, 44}};

struct FormatCase {
  const char* name;
  // Writes the fixture into the folder; returns the source arguments of korvep-pack.
  std::string (*write)(const TempFolder& folder);
};

// Puts the whole fixture into one layer of mixed geometry, hence wkbUnknown, and returns the file
// name relative to the folder, ready to go on the command line.
std::string WriteOneLayer(const TempFolder& folder, const char* file, const char* driver) {
  testing::WriteSource(folder.path() / file, driver,
                       {FixtureLayer("areas", wkbUnknown, {0, 1, 2, 3, 4})});
  return file;
}

// Lambdas without captures convert to the plain function pointer in FormatCase. The first three
// formats can hold every kind of geometry in one layer; the shapefile row has to split them.
const FormatCase kFormats[] = {
    {"GeoJSON", [](const TempFolder& f) { return WriteOneLayer(f, "in.geojson", "GeoJSON"); }},
    {"GeoPackage", [](const TempFolder& f) { return WriteOneLayer(f, "in.gpkg", "GPKG"); }},
    {"FlatGeobuf", [](const TempFolder& f) { return WriteOneLayer(f, "in.fgb", "FlatGeobuf"); }},
    {"Shapefile",
     [](const TempFolder& f) {
       // One kind of geometry per shapefile.
       testing::WriteSource(f.path() / "shp", "ESRI Shapefile",
                            {FixtureLayer("polys", wkbPolygon, {1, 4}),
                             FixtureLayer("lines", wkbMultiLineString, {0, 3}),
                             FixtureLayer("points", wkbMultiPoint, {2})});
       // Three sources on one command line, so the polygons are read before the lines and the
       // sites last, unlike in the other formats. The search file must come out the same all the
       // same, while the map file may differ in its order.
       return std::string("shp/polys.shp shp/lines.shp shp/points.shp");
     }},
};

// Runs one comparison for every format: the exact messages, then the search file, its record
// positions and the index, then the map file. The map's exact order depends on the source order,
// which is not the same for the shapefiles, so here only its content and the rule of areas before
// lines are checked; the next test pins the order.
TEST(KorvepPack, EveryFormatPacksTheSameFeaturesInTheOrdersTheProgramNeeds) {
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.name);
    // A new folder for each format keeps the output of one run from passing for that of the next.
    TempFolder folder;
    std::string sources = format.write(folder);
    ToolRun run = Pack("-o out " + sources, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    // The lines near the equator lie outside the default window.
    EXPECT_EQ(run.err,
              "korvep-pack: warning: 4 of 17 points lie outside the default world window "
              "(latitude 32 to 73, longitude -25 to 61); the extent is latitude 1 to 60, "
              "longitude -10 to 31, which korvep --world 1,60,-10,31 (or --world fit) shows\n");
    EXPECT_EQ(run.out,
              "korvep-pack: 5 source features: 8 features, 17 points, 3 areas, 3 lines, 2 sites, "
              "1 warning; wrote korvep.map korvep.dat korvep.ndx in out\n");

    std::vector<ReadBack> search =
        ReadFile(folder.path() / "out/korvep.dat", DataFile::kFixedSearch);
    EXPECT_EQ(search, ExpectedSearch());
    // The comparison above does not stop the test when it fails, so the loop is bounded by both
    // sizes and cannot index past a list that came out too short or too long.
    for (std::size_t i = 0; i < search.size() && i < std::size(kSearchRecords); ++i) {
      EXPECT_EQ(search[i].record, kSearchRecords[i]) << i;
    }
    EXPECT_EQ(ReadIndexOf(folder.path() / "out/korvep.ndx"), kIndex);

    // The map file holds the same features, every area before every line.
    std::vector<ReadBack> map = ReadFile(folder.path() / "out/korvep.map", DataFile::kFramedMap);
    // Fatal on purpose: with equal sizes, finding each map feature among the search features is a
    // fair test that the two files hold the same set.
    ASSERT_EQ(map.size(), search.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
      EXPECT_NE(std::find(search.begin(), search.end(), map[i]), search.end()) << map[i];
      // States the order as a rule on neighbours: whatever has a first number below 142 must
      // follow something that is below 142 as well, so once a line has appeared no area can come
      // after it. Sites are sorted by their number too, which puts the fixture's 12 3 sites among
      // the areas.
      if (i > 0 && map[i].first < 142) {
        EXPECT_LT(map[i - 1].first, 142) << i;
      }
    }
  }
}

TEST(KorvepPack, TheMapFileKeepsTheSourceOrderWithinAreasAndLines) {
  TempFolder folder;
  WriteOneLayer(folder, "in.geojson", "GeoJSON");
  ASSERT_EQ(Pack("-o out in.geojson", folder).status, 0);
  std::vector<ReadBack> map = ReadFile(folder.path() / "out/korvep.map", DataFile::kFramedMap);
  std::vector<ReadBack> expected = {
      Feature(12, 34, 0, {{50, 10}, {50, 20}, {45, 20}}),
      Feature(12, 34, 0, {{49, 16}, {48, 18}, {49, 18}}),
      Feature(12, 3, 1, {{55, 30}}),
      Feature(12, 3, 1, {{56, 31}}),
      Feature(12, 34, 0, {{35, -5}, {35, -4}, {34, -4}}),
      Feature(150, 1, 0, {{60, -10}, {60, 0}}),
      Feature(200, 7, 0, {{1, 1}, {2, 2}}),
      Feature(200, 7, 0, {{3, 3}, {4, 4}}),
  };
  EXPECT_EQ(map, expected);
}

// Checks both the projection and the axis order: the source has easting before northing, the
// result latitude before longitude. A swap of the axes would put the first point at 10, 52 and
// fail at once.
TEST(KorvepPack, ReprojectsTheEuropeanEqualAreaGridToDegrees) {
  TempFolder folder;
  // The projection's origin (52 N, 10 E) and the worked example of its definition (50 N, 5 E).
  testing::WriteSource(
      folder.path() / "laea.gpkg", "GPKG",
      {{"laea",
        3035,
        wkbPoint,
        CodeFields(),
        {{"POINT (4321000 3210000)", {"1", "1"}}, {"POINT (3962799.45 2999718.85)", {"1", "2"}}}}});
  ToolRun run = Pack("-o out laea.gpkg", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<ReadBack> search = ReadFile(folder.path() / "out/korvep.dat", DataFile::kFixedSearch);
  ASSERT_EQ(search.size(), 2u);
  const std::pair<float, float> expected[] = {{52, 10}, {50, 5}};
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(search[i].points.size(), 1u);
    // The coordinates are stored as floats, whose steps are about 4e-6 between 32 and 64, so 1e-5
    // of a degree, roughly a metre on the ground, leaves room for rounding but for little else.
    EXPECT_NEAR(search[i].points[0].first, expected[i].first, 1e-5) << i;
    EXPECT_NEAR(search[i].points[0].second, expected[i].second, 1e-5) << i;
  }
}

// Two sources in one run: a circle made of arcs, of radius 1 around latitude 50, longitude 10, and
// a shapefile written without a CRS whose point 7, 45 can be read as degrees.
// RefusesALayerWithoutCrsOutsideDegrees covers the opposite case.
TEST(KorvepPack, CurvesAreLinearisedAndALayerWithoutCrsInDegreesIsTaken) {
  TempFolder folder;
  testing::WriteSource(
      folder.path() / "curve.gpkg", "GPKG",
      {{"curve",
        4326,
        wkbUnknown,
        CodeFields(),
        {{"CURVEPOLYGON (CIRCULARSTRING (9 50,10 51,11 50,10 49,9 50))", {"5", "6"}}}}});
  testing::WriteSource(folder.path() / "plain", "ESRI Shapefile",
                       {{"plain", 0, wkbPoint, CodeFields(), {{"POINT (7 45)", {"5", "7"}}}}});
  ToolRun run = Pack("-o out curve.gpkg plain/plain.shp", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<ReadBack> search = ReadFile(folder.path() / "out/korvep.dat", DataFile::kFixedSearch);
  ASSERT_EQ(search.size(), 2u);
  // The number of points depends on how finely the arcs are split, so only a lower bound is asked
  // for. The five points of the WKT alone would not pass it; that every point lies on the circle
  // is checked next.
  EXPECT_GT(search[0].points.size(), 16u);
  for (const auto& [lat, lon] : search[0].points) {
    EXPECT_NEAR(std::hypot(lat - 50.0, lon - 10.0), 1.0, 1e-5) << lat << " " << lon;
  }
  EXPECT_EQ(search[1], Feature(5, 7, 0, {{45, 7}}));
}

// A value with a leading "=" is a constant for every feature, one without it names an attribute.
// The condition n > 1 drops the first point of "keep", the second number is taken from n, and the
// mark is 3 although no attribute holds it. The point of "drop" would satisfy n > 1 too, so its
// absence shows that --layer works.
TEST(KorvepPack, LayerWhereAndConstantsChooseTheFeaturesAndTheirCodes) {
  TempFolder folder;
  std::vector<testing::SourceField> fields = {{"n", OFTInteger}};
  testing::WriteSource(folder.path() / "two.gpkg", "GPKG",
                       {{"keep",
                         4326,
                         wkbPoint,
                         fields,
                         {{"POINT (1 2)", {"1"}}, {"POINT (3 4)", {"2"}}, {"POINT (5 6)", {"3"}}}},
                        {"drop", 4326, wkbPoint, fields, {{"POINT (7 8)", {"9"}}}}});
  ToolRun run =
      Pack("-o out two.gpkg --layer keep --where 'n > 1' --first =7 --second n --mark =3", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder.path() / "out/korvep.dat", DataFile::kFixedSearch),
            (std::vector<ReadBack>{Feature(7, 2, 3, {{4, 3}}), Feature(7, 3, 3, {{6, 5}})}));
}

// ogr2ogr's options where korvep-pack has the same job, on counties with five-digit codes.
TEST(KorvepPack, OgrOptionsChooseTheFeaturesTheirCrsAndComputeTheirCodes) {
  struct Case {
    const char* options;
    std::vector<ReadBack> expected;  // the search file; none for a refusal
    const char* refusal;
  };
  // With SQLite's whole-number division 36061 / 1000 gives 36 and 36061 % 1000 gives 61, so a
  // five-digit code becomes the two numbers of the key. County 6001 lies below 36000 and is the
  // one feature that the second case keeps; the cases that pick 36081 expect the point at 50, 5.
  const Case cases[] = {
      {"-dialect SQLITE -sql 'SELECT fips / 1000 AS first, fips % 1000 AS second, geom FROM "
       "counties WHERE fips > 36000'",
       {Feature(36, 61, 0, {{52, 10}}), Feature(36, 81, 0, {{50, 5}})},
       ""},
      {"-sql 'SELECT * FROM counties WHERE fips < 36000' --first =1 --second =2",
       {Feature(1, 2, 0, {{52, 10}})},
       ""},
      {"-where 'fips = 36081' --first =3 --second =4", {Feature(3, 4, 0, {{50, 5}})}, ""},
      {"-q --first =1 --second =2 -where 'fips = 36081'", {Feature(1, 2, 0, {{50, 5}})}, ""},
      {"-sql 'SELECT nothing FROM nowhere'",
       {},
       "korvep-pack: counties.gpkg: -sql \"SELECT nothing FROM nowhere\": "},
      {"-s_srs EPSG:999999 --first =1 --second =2",
       {},
       "korvep-pack: -s_srs EPSG:999999: not a CRS that GDAL knows: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempFolder folder;
    // The LAEA grid's origin (52 N, 10 E) and the worked example of its definition (50 N, 5 E),
    // in a source without a CRS: -s_srs gives it.
    testing::WriteSource(folder.path() / "counties.gpkg", "GPKG",
                         {{"counties",
                           0,
                           wkbPoint,
                           {{"fips", OFTInteger}},
                           {{"POINT (4321000 3210000)", {"36061"}},
                            {"POINT (3962799.45 2999718.85)", {"36081"}},
                            {"POINT (4321000 3210000)", {"6001"}}}}});
    // The options of the case come after the common -s_srs, so the case with EPSG:999999 gives the
    // option twice, and it is the later value that is refused.
    ToolRun run = Pack(std::string("-o out counties.gpkg -s_srs EPSG:3035 ") + c.options, folder);
    // An empty refusal means that the pack must succeed. Otherwise only the start of the message
    // is compared, because the text after it is GDAL's own and can change with its version.
    if (*c.refusal != 0) {
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(run.err.starts_with(c.refusal)) << run.err;
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<ReadBack> search =
        ReadFile(folder.path() / "out/korvep.dat", DataFile::kFixedSearch);
    // Must be fatal, since the loop below indexes both lists by the same counter.
    ASSERT_EQ(search.size(), c.expected.size());
    for (std::size_t i = 0; i < search.size(); ++i) {
      EXPECT_EQ(search[i].first, c.expected[i].first) << i;
      EXPECT_EQ(search[i].second, c.expected[i].second) << i;
      EXPECT_NEAR(search[i].points[0].first, c.expected[i].points[0].first, 1e-5) << i;
      EXPECT_NEAR(search[i].points[0].second, c.expected[i].points[0].second, 1e-5) << i;
    }
    // Only the run with -q may leave standard output empty; every other successful run has to
    // print its summary there.
    EXPECT_EQ(run.out.empty(), std::string(c.options).starts_with("-q")) << run.out;
  }
}

struct RefusalCase {
  const char* name;
  // The type of the field varies so that "abc" and "12.5" reach the packer as attributes of the
  // source; in an integer field they could not be held as they are.
  OGRFieldType firstType;
  // Written as text whatever the field's type; an empty string leaves the attribute null, which
  // the "Null" row relies on.
  const char* first;     // the first feature's "first" attribute
  const char* second;    // its "second" attribute
  // Appended after in.geojson, so a bare word such as nope.gpkg counts as a second source rather
  // than as the value of an option.
  const char* options;   // added to the command line
  const char* expected;  // the refusal, as a line of standard error
};

// The rows fall into three groups: codes that are no whole number, out of range or null; options
// that name an attribute, a condition or a layer that does not work; and a second source that
// cannot be read. An expected text that ends in a colon and a space stops there because the rest
// of the line comes from GDAL.
const RefusalCase kRefusals[] = {
    {"TextNotAnInteger", OFTString, "abc", "1", "",
     "korvep-pack: in.geojson: layer \"in\": feature 0: first number \"abc\" (attribute "
     "\"first\") is not an integer"},
    {"Fraction", OFTReal, "12.5", "1", "",
     "korvep-pack: in.geojson: layer \"in\": feature 0: first number \"12.5\" (attribute "
     "\"first\") is not an integer"},
    {"SecondTooLarge", OFTInteger, "1", "1000", "",
     "korvep-pack: in.geojson: layer \"in\": feature 0: second number 1000 (attribute "
     "\"second\") is outside -99..999, what the code field holds"},
    {"FirstTooSmall", OFTInteger, "-100", "1", "",
     "korvep-pack: in.geojson: layer \"in\": feature 0: first number -100 (attribute \"first\") "
     "is outside -99..999, what the code field holds"},
    {"Null", OFTInteger, "", "1", "",
     "korvep-pack: in.geojson: layer \"in\": feature 0: first number (attribute \"first\") is "
     "null"},
    {"MarkAttributeMissing", OFTInteger, "1", "1", "--mark second2",
     "korvep-pack: in.geojson: layer \"in\": no attribute \"second2\" for the mark flag (give "
     "--mark ATTRIBUTE or --mark =N)"},
    {"MissingAttribute", OFTInteger, "1", "1", "--first code",
     "korvep-pack: in.geojson: layer \"in\": no attribute \"code\" for the first number (give "
     "--first ATTRIBUTE or --first =N)"},
    {"BadWhere", OFTInteger, "1", "1", "--where 'first ==='",
     "korvep-pack: in.geojson: layer \"in\": --where \"first ===\": "},
    {"NoSuchLayer", OFTInteger, "1", "1", "--layer nope",
     "korvep-pack: no source has a layer \"nope\""},
    {"SourceThatIsNoData", OFTInteger, "1", "1", "korvep.map",
     "korvep-pack: korvep.map: cannot be opened as vector data: "},
    {"MissingSource", OFTInteger, "1", "1", "nope.gpkg",
     "korvep-pack: nope.gpkg: cannot be opened: No such file or directory\n"},
};

// Every row must end with status 2 and an output folder that is exactly as it was. The second
// feature of the source is valid in each case, so the test also shows that one bad feature stops
// the whole pack instead of being skipped.
TEST(KorvepPack, RefusesBadCodesAndWritesNothing) {
  for (const RefusalCase& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    TempFolder folder;
    testing::WriteSource(
        folder.path() / "in.geojson", "GeoJSON",
        {{"in",
          4326,
          wkbPoint,
          {{"first", refusal.firstType}, {"second", OFTInteger}},
          {{"POINT (1 2)", {refusal.first, refusal.second}}, {"POINT (3 4)", {"5", "6"}}}}});
    // Files of an earlier pack stay as they were.
    folder.Write("out/korvep.map", "earlier");
    // Gives the "SourceThatIsNoData" row a file that exists but is no vector data, which leads to
    // another message than a missing file does. It sits beside the sources, not in the output
    // folder.
    folder.Write("korvep.map", "not vector data");
    ToolRun run = Pack(std::string("-o out in.geojson ") + refusal.options, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::string(refusal.expected)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(", nothing written\n"), std::string::npos) << run.err;
    // Listing the folder, rather than looking for certain names, also catches a half-written or
    // temporary file left behind by the refused run.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "out")) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"korvep.map"});
    EXPECT_EQ(folder.Read("out/korvep.map"), "earlier");
  }
}

// Each tenth of a degree on a pixel.
constexpr int kWidth = testing::kTenthsWidth;
constexpr int kHeight = testing::kTenthsHeight;
// These two must differ from each other and from the other colours in RunPacked's settings, or a
// pixel could not tell an area's outline from a found one.
constexpr int kAreaColour = 2;
constexpr int kHighlight = 4;

// Runs korvep headless in a packed folder on the tenths screen, with its settings and fonts
// added, and keeps the pixels.
testing::RunResult RunPacked(const std::filesystem::path& dir, const TempFolder& root,
                             const std::string& keyboard) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before korvep reads it. The tests compare pixels with literals from this list: 1 is the
  // background and 5 the colour of a marked site.
  std::ofstream(dir / "korvep.cfg")
      << testing::SettingsText(0, 1, 1, 1, 8, 7, kAreaColour, 3, 5, {kHighlight});
  testing::WriteTestFonts(dir);
  testing::RunSetup setup;
  setup.workDir = dir;
  setup.rootDir = root.path();
  setup.keyboard = keyboard;
  setup.width = kWidth;
  setup.height = kHeight;
  setup.keepPixels = true;
  return RunInProcess(setup);
}

// What a line string or a polygon ring becomes with its first number, by the options.
struct KindCase {
  const char* wkt;
  const char* first;
  const char* options;
  const char* expected;  // "FIRST KIND POINTS" of the packed feature, or the refusal
};

// The dividing number is 142: a polygon ring has to be below it and a line string at or above it,
// unless --kind-from-code lets the number decide. --line-offset touches only line strings below
// 142: 12 + 200 gives 212, 150 stays 150, and 12 + 1000 = 1012 is more than the 999 that a code
// can hold. A ring has 3 points as an area, which is drawn closed, but 4 as a line, where the
// closing point is needed. A single point is a site with any number.
const KindCase kKinds[] = {
    {"LINESTRING (1 50,2 51)", "150", "", "150 line 2"},
    {"LINESTRING (1 50,2 51)", "12", "",
     "korvep-pack: in.geojson: layer \"in\": feature 0: a line string with code 12 7 would be an "
     "area (a first number below 142 makes an area outline, drawn closed; 142 or more a line); "
     "give --line-offset N to add N to lines' first numbers, or --kind-from-code"},
    {"LINESTRING (1 50,2 51)", "12", "--line-offset 200", "212 line 2"},
    {"LINESTRING (1 50,2 51)", "150", "--line-offset 200", "150 line 2"},
    {"LINESTRING (1 50,2 51)", "12", "--line-offset 1000",
     "korvep-pack: in.geojson: layer \"in\": feature 0: a line string with code 12 7: "
     "--line-offset 1000 gives the first number 1012, outside 142..999"},
    {"LINESTRING (1 50,2 51)", "12", "--kind-from-code", "12 area 2"},
    {"POLYGON ((1 50,2 50,2 51,1 50))", "12", "", "12 area 3"},
    {"POLYGON ((1 50,2 50,2 51,1 50))", "150", "",
     "korvep-pack: in.geojson: layer \"in\": feature 0: a polygon ring with code 150 7 would be "
     "a line (a first number below 142 makes an area outline, drawn closed; 142 or more a line); "
     "give the area a first number below 142, or --kind-from-code"},
    {"POLYGON ((1 50,2 50,2 51,1 50))", "150", "--line-offset 10",
     "korvep-pack: in.geojson: layer \"in\": feature 0: a polygon ring with code 150 7 would be "
     "a line"},
    {"POLYGON ((1 50,2 50,2 51,1 50))", "150", "--kind-from-code", "150 line 4"},
    {"MULTILINESTRING ((1 50,2 51),(3 50,4 51))", "12", "",
     "korvep-pack: in.geojson: layer \"in\": feature 0: a line string with code 12 7 would be an "
     "area"},
    {"POINT (1 50)", "12", "", "12 site 1"},
    {"POINT (1 50)", "150", "", "150 site 1"},
};

TEST(KorvepPack, TheKindOfAPartIsItsGeometrysAndItsCodeMustAgree) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(std::string(c.wkt) + " " + c.first + " " + c.options);
    TempFolder folder;
    testing::WriteSource(folder.path() / "in.geojson", "GeoJSON",
                         {{"in", 4326, wkbUnknown, CodeFields(), {{c.wkt, {c.first, "7"}}}}});
    ToolRun run = Pack(std::string("-o out in.geojson ") + c.options, folder);
    // One field serves both outcomes: a text that begins with the program's name is a refusal,
    // anything else describes the packed feature.
    if (std::string_view(c.expected).starts_with("korvep-pack:")) {
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(run.err.starts_with(c.expected)) << run.err;
      // Two lines: one refusal and the closing count. For the MULTILINESTRING row this also means
      // that its two unsuitable lines are reported once for the feature, not once for each part.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "out"));
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<ReadBack> map = ReadFile(folder.path() / "out/korvep.map", DataFile::kFramedMap);
    std::vector<std::string> got;
    for (const ReadBack& f : map) {
      // The kind is not read from the file but worked out again from the first number and the
      // count of points.
      got.push_back(std::to_string(f.first) + " " +
                    std::string(gis::KindName(gis::KindOf(f.first, f.points.size()))) + " " +
                    std::to_string(f.points.size()));
    }
    EXPECT_EQ(got, std::vector<std::string>{c.expected});
  }
}

// A ring across the antimeridian as world atlases hold it: starting on -180, running east to
// -175 and back, then on from +180 west to 50 and back. Drawn as it stands, the map's first
// segment would run from -180 at lat 65 straight to (50, 55), across the whole window.
TEST(KorvepPack, ARingAcrossTheAntimeridianIsCutThereAndDrawnWithoutAStrayLine) {
  TempFolder folder, root;
  testing::WriteSource(
      folder.path() / "in.geojson", "GeoJSON",
      {{"in",
        4326,
        wkbUnknown,
        CodeFields(),
        {{"POLYGON ((-180 65,-175 65,-175 55,180 55,50 55,50 65,180 65,-180 65))", {"20", "2"}},
         {"LINESTRING (175 50,-175 52)", {"160", "2"}},
         // A step of 340 degrees is a line across the map as meant.
         {"LINESTRING (-170 40,170 41)", {"161", "2"}}}}});
  // Of the 14 points only the two at longitude 50 lie inside the default window, hence 12 outside.
  // The line from 175 to -175 is a short step of 10 degrees over the meridian, so it is cut
  // halfway, at latitude 51 between 50 and 52, and that point appears at both 180 and -180.
  ToolRun run = Pack("-o run in.geojson", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "korvep-pack: warning: in.geojson: layer \"in\": feature 0: 1 part crossing the "
            "antimeridian cut there into 2 parts\n"
            "korvep-pack: warning: in.geojson: layer \"in\": feature 1: 1 part crossing the "
            "antimeridian cut there into 2 parts\n"
            "korvep-pack: warning: 12 of 14 points lie outside the default world window (latitude "
            "32 to 73, longitude -25 to 61); the extent is latitude 40 to 65, longitude -180 to "
            "180, which korvep --world 40,65,-180,180 (or --world fit) shows\n");
  // Each piece lies on its side of the meridian, closed along it, and starts inside the default
  // window where it can, else off the meridian.
  EXPECT_EQ(ReadFile(folder.path() / "run/korvep.map", DataFile::kFramedMap),
            (std::vector<ReadBack>{
                Feature(20, 2, 0, {{55, 50}, {65, 50}, {65, 180}, {55, 180}}),
                Feature(20, 2, 0, {{65, -175}, {55, -175}, {55, -180}, {65, -180}}),
                Feature(160, 2, 0, {{50, 175}, {51, 180}}),
                Feature(160, 2, 0, {{51, -180}, {52, -175}}),
                Feature(161, 2, 0, {{40, -170}, {41, 170}}),
            }));

  testing::RunResult result = RunPacked(folder.path() / "run", root, "");
  ASSERT_EQ(result.status, 0) << result.err;
  auto at = [&](float lat, float lon) { return testing::TenthsPixel(result.pixels, lat, lon); };
  EXPECT_EQ(at(60, 50), kAreaColour) << "the piece's edge at lon 50";
  for (float lon : {-20.0f, 0.0f, 20.0f, 40.0f}) {
    // Latitude on the straight line from (65, -180) to (55, 50), which falls by 10 degrees over
    // 230 degrees of longitude. At longitude 0 that is 65 - 180 / 230 * 10, about 57.2. Each of
    // these pixels must still have the background's colour.
    const float lat = 65 + (lon + 180) / 230 * (55 - 65);
    EXPECT_EQ(at(lat, lon), 1) << "the straight line from (-180, 65) at lon " << lon;
  }
}

TEST(KorvepPack, ALayerWithoutGeometryIsRefusedAndCsvColumnsGivePoints) {
  struct Case {
    const char* options;
    int status;
    const char* expected;  // standard error, or the features packed
  };
  // The same file is read three ways: with no hint about its columns, where the layer has no
  // geometry; with the two open options that name them; and with an option that lacks its value.
  const Case cases[] = {
      {"", 2,
       "korvep-pack: p.csv: layer \"p\": has no geometry, so nothing to pack (for a CSV file, "
       "-oo X_POSSIBLE_NAMES=Lon -oo Y_POSSIBLE_NAMES=Lat gives points)\n"
       "korvep-pack: 1 refusal, nothing written\n"},
      {"-oo X_POSSIBLE_NAMES=Lon -oo Y_POSSIBLE_NAMES=Lat", 0, "2 features"},
      {"-oo X_POSSIBLE_NAMES", 2, "korvep-pack: -oo X_POSSIBLE_NAMES: give NAME=VALUE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempFolder folder;
    folder.Write("p.csv", "Lon,Lat,first,second\n10.5,50,1,2\n-3,40.25,1,3\n");
    ToolRun run = Pack(std::string("-o out p.csv ") + c.options, folder);
    EXPECT_EQ(run.status, c.status);
    if (c.status != 0) {
      EXPECT_TRUE(run.err.starts_with(c.expected)) << run.err;
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "out"));
      continue;
    }
    // 10.5 and 40.25 are exact in binary, so the floats can be compared without a tolerance.
    EXPECT_EQ(
        ReadFile(folder.path() / "out/korvep.dat", DataFile::kFixedSearch),
        (std::vector<ReadBack>{Feature(1, 2, 0, {{50, 10.5f}}), Feature(1, 3, 0, {{40.25f, -3}})}));
  }
  // A layer of another format without geometry is refused without the CSV hint.
  TempFolder folder;
  testing::WriteSource(folder.path() / "t.gpkg", "GPKG",
                       {{"table", 0, wkbNone, CodeFields(), {{"", {"1", "2"}}}}});
  ToolRun run = Pack("-o out t.gpkg", folder);
  EXPECT_EQ(run.status, 2);
  // Compared in full, since a prefix would not notice a CSV hint at the end of the line.
  EXPECT_EQ(run.err,
            "korvep-pack: t.gpkg: layer \"table\": has no geometry, so nothing to pack\n"
            "korvep-pack: 1 refusal, nothing written\n");
}

// A coordinate that is no place on the earth, as given or after its reprojection, is refused
// with the feature and the point named; nothing is written.
TEST(KorvepPack, RefusesPointsThatAreNoPlaceOnTheEarth) {
  struct Case {
    const char* name;
    const char* crs;  // "" for degrees
    const char* coordinates;
    const char* expected;
  };
  // The first two are outside the range of degrees as they stand. The third is not: at 1e15 m the
  // inverse projection runs into latitude 90, a valid value, with longitude 1000000 / 6378137 in
  // radians, about 8.98 degrees. It has to be caught by the projection's own limits, as a check of
  // the degrees would let it through.
  const Case cases[] = {
      {"a latitude of 1e39", "", "[10, 1e39]",
       "korvep-pack: in.geojson: layer \"in\": feature 0: point 1: latitude 1e+39, longitude 10: "
       "the latitude is outside -90..90"},
      {"a longitude of 200", "", "[200, 50]",
       "korvep-pack: in.geojson: layer \"in\": feature 0: point 1: latitude 50, longitude 200: "
       "the longitude is outside -180..180"},
      {"a Web Mercator point at 1e15 m", "EPSG::3857", "[1000000, 1e15]",
       "korvep-pack: in.geojson: layer \"in\": feature 0: point 1: 1000000, 1e+15 of its CRS is "
       "outside what the projection maps (it would be packed at latitude 90, longitude "
       "8.98315284)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // The GeoJSON is put together by hand, so the coordinates are in the file just as the case
    // gives them. Without a "crs" member the reader takes them as degrees; the Web Mercator case
    // adds one.
    const std::string crs = *c.crs == 0 ? ""
                                        : std::string(R"("crs": {"type": "name", "properties": )") +
                                              R"({"name": "urn:ogc:def:crs:)" + c.crs + R"("}}, )";
    folder.Write("in.geojson", R"({"type": "FeatureCollection", )" + crs +
                                   R"("features": [{"type": "Feature", "properties": )"
                                   R"({"first": 200, "second": 1}, "geometry": )"
                                   R"({"type": "Point", "coordinates": )" +
                                   c.coordinates + "}}]}");
    ToolRun run = Pack("-o out in.geojson", folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(std::string(c.expected) + "\n"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out" / "korvep.map"));
  }
}

TEST(KorvepPack, UsageErrorsOfTheNewOptionsSayWhatIsWrong) {
  // The upper limit of --line-offset follows from the range of a code: 999 - (-99) = 1098, the
  // offset that lifts the lowest number to the highest.
  const std::pair<const char*, const char*> cases[] = {
      {"--line-offset 0", "korvep-pack: --line-offset 0: not a whole number from 1 to 1098\n"},
      {"--line-offset x", "korvep-pack: --line-offset x: not a whole number from 1 to 1098\n"},
      {"-oo =x", "korvep-pack: -oo =x: give NAME=VALUE\n"},
      {"-sql 'SELECT * FROM in' --layer in",
       "korvep-pack: -sql makes the layer to read; --layer goes without it\n"},
      {"-dialect SQLITE", "korvep-pack: -dialect goes with -sql\n"},
      {"-progress -q", "korvep-pack: -progress and -q contradict each other\n"},
  };
  for (const auto& [options, expected] : cases) {
    SCOPED_TRACE(options);
    TempFolder folder;
    // No in.geojson is written into the folder, so these messages can only come first if the
    // options are checked before any source is opened.
    ToolRun run = Pack(std::string("-o out in.geojson ") + options, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with(expected)) << run.err;
    EXPECT_NE(run.err.find("usage: korvep-pack"), std::string::npos) << run.err;
  }
}

TEST(KorvepPack, RefusesALayerWithoutCrsOutsideDegrees) {
  TempFolder folder;
  testing::WriteSource(
      folder.path() / "metres", "ESRI Shapefile",
      {{"metres", 0, wkbPoint, CodeFields(), {{"POINT (4321000 3210000)", {"1", "1"}}}}});
  ToolRun run = Pack("-o out metres/metres.shp", folder);
  EXPECT_EQ(run.status, 2);
  // The text stops inside the extent, so the test does not depend on how the remaining figures are
  // printed.
  EXPECT_NE(run.err.find("korvep-pack: metres/metres.shp: layer \"metres\": has no CRS and its "
                         "extent (x 4321000"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out"));
}

TEST(KorvepPack, NamesEveryNullAndEmptyGeometryAndCountsIt) {
  TempFolder folder;
  // An empty WKT string gives a feature with a null geometry, which is reported apart from a
  // geometry that is there but empty. Both count as source features, so the summary has 4 of those
  // but 2 packed ones, with 1 + 4 = 5 points and three warnings in all.
  testing::WriteSource(folder.path() / "in.geojson", "GeoJSON",
                       {{"in",
                         4326,
                         wkbUnknown,
                         CodeFields(),
                         {{"POINT (1 42)", {"1", "1"}},
                          {"", {"1", "2"}},
                          {"GEOMETRYCOLLECTION EMPTY", {"1", "3"}},
                          {"POLYGON ((1 41,2 41,2 42,1 41))", {"150", "2"}}}}});
  ToolRun run = Pack("-o out --kind-from-code in.geojson", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "korvep-pack: warning: in.geojson: layer \"in\": feature 1: null geometry, left out\n"
            "korvep-pack: warning: in.geojson: layer \"in\": feature 2: empty geometry, left out\n"
            "korvep-pack: warning: 1 polygon ring with a first number of 142 or more, which the "
            "map pass draws as lines (closed through the ring's last point)\n");
  EXPECT_EQ(run.out,
            "korvep-pack: 4 source features: 2 features, 5 points, 0 areas, 1 line, 1 site, 3 "
            "warnings; wrote korvep.map korvep.dat korvep.ndx in out\n");
  // The ring numbered as a line keeps its closing point.
  EXPECT_EQ(ReadFile(folder.path() / "out/korvep.map", DataFile::kFramedMap).back().points.size(),
            4u);
}

TEST(KorvepPack, TheTextVariantAndASettingsFile) {
  TempFolder folder;
  WriteOneLayer(folder, "in.geojson", "GeoJSON");
  folder.Write("kept/korvep.cfg", "mine\n");
  folder.Write("kept/courb.fon", "my font\n");
  // The same pack runs into a new folder and into one that already has settings and a font: the
  // first must receive both files, the second must keep its own.
  for (const char* dir : {"out", "kept"}) {
    ToolRun run = Pack(std::string("-o ") + dir + " --text --cfg in.geojson", folder);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(ReadFile(folder.path() / "out/korvep-search.txt", DataFile::kTextSearch),
            ExpectedSearch());
  EXPECT_EQ(ReadFile(folder.path() / "out/korvep-map.txt", DataFile::kTextMap).size(), 8u);
  std::ifstream sibling(folder.path() / "out/vasko.cfg");
  std::vector<std::string> lines;
  for (std::string line; std::getline(sibling, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[15], "korvep-search.txt");
  EXPECT_EQ(lines[17], "korvep-map.txt");
  EXPECT_NE(folder.Read("out/korvep.cfg").find("AreaColour"), std::string::npos);
  EXPECT_EQ(folder.Read("kept/korvep.cfg"), "mine\n");
  // The example's Courier font comes with the settings, so that the folder runs at once.
  std::ifstream example(std::string(KORVEP_SOURCE_DIR) + "/examples/europe/courb.fon",
                        std::ios::binary);
  // The extra parentheses around the first argument are needed: without them the line would
  // declare a function instead of building a string.
  const std::string font((std::istreambuf_iterator<char>(example)),
                         std::istreambuf_iterator<char>());
  // If the example could not be opened the string would be empty; this keeps the comparison below
  // from passing on nothing.
  EXPECT_GT(font.size(), 1000u);
  EXPECT_EQ(folder.Read("out/courb.fon"), font);
  EXPECT_EQ(folder.Read("kept/courb.fon"), "my font\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out/korvep.map"));
}

// The contrast of two colours as WCAG measures it, 1 (the same lightness) to 21.
double Contrast(const Rgb& a, const Rgb& b) {
  auto luminance = [](const Rgb& c) {
    auto linear = [](std::uint8_t v) {
      // The sRGB curve undone for one channel: a straight piece near black and a power of 2.4
      // above it. A value of 128 gives about 0.216, not 0.5, so taking the mean of the raw bytes
      // would misjudge the lightness.
      const double x = v / 255.0;
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  };
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter and the result
  // is never below 1. White on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double Distance(const Rgb& a, const Rgb& b) {
  // The straight distance in RGB, up to about 441 from black to white. It complements Contrast,
  // which sees two colours of the same lightness as equal even if one is red and the other green.
  return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
}

// The settings that --cfg writes read well: the map's colours and every highlight stand out
// from the background, each highlight is another colour than those of the map, and korvep
// reads the file.
TEST(KorvepPack, TheSettingsFileReadsWellOnItsBackground) {
  TempFolder folder;
  WriteOneLayer(folder, "in.geojson", "GeoJSON");
  ASSERT_EQ(Pack("-o out --cfg in.geojson", folder).status, 0);
  std::istringstream cfg(folder.Read("out/korvep.cfg"));
  std::vector<int> fields;
  // The size is tested before getline, so after the tenth line the stream stands at the start of
  // the eleventh, where the highlights begin. With the tests the other way round one line more
  // would be swallowed. stoi takes the number at the start of a line and ignores the label after
  // it.
  for (std::string line; fields.size() < 10 && std::getline(cfg, line);) {
    fields.push_back(std::stoi(line));
  }
  ASSERT_EQ(fields.size(), 10u);
  std::vector<int> highlights;
  // Reads numbers until something else or the end of the file comes; the tenth field says how many
  // there must be.
  for (int colour; cfg >> colour;) highlights.push_back(colour);
  ASSERT_EQ(highlights.size(), static_cast<std::size_t>(fields[9]));
  const std::array<Rgb, 256>& palette = DefaultPalette();
  auto colour = [&](int index) { return palette[static_cast<std::size_t>(index)]; };
  const Rgb background = colour(fields[3]);
  struct Named {
    const char* name;
    int index;
  };
  const Named map[] = {{"TenDegreeColour", fields[5]},
                       {"AreaColour", fields[6]},
                       {"LineColour", fields[7]},
                       {"MarkedColour", fields[8]}};
  for (const Named& m : map) {
    // 4.5 is the WCAG minimum for normal text; the grid below is held only to being visible at
    // all.
    EXPECT_GE(Contrast(colour(m.index), background), 4.5) << m.name;
  }
  EXPECT_GT(Contrast(colour(fields[4]), background), 1.1) << "the grid is to be seen, quietly";
  for (int highlight : highlights) {
    SCOPED_TRACE("highlight " + std::to_string(highlight));
    EXPECT_GE(Contrast(colour(highlight), background), 4.5);
    for (const Named& m : map)
      EXPECT_GE(Distance(colour(highlight), colour(m.index)), 120) << m.name;
  }
  testing::WriteTestFonts(folder.path() / "out");
  // The pipe's status is that of its last command, korvep, so a failed run is not hidden by echo.
  // Standard error is dropped within the shell, which leaves only the program's standard output to
  // compare.
  ToolRun run = testing::RunTool(
      "sh", "-c 'cd out && echo 12 34 | \"" KORVEP_BINARY "\" --headless 2>/dev/null'", folder);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "done\nStop - Program terminated.\n");
}

TEST(KorvepPack, APackedFolderIsDrawnAndSearchedByKorvep) {
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text variant" : "binary variant");
    TempFolder folder, root;
    WriteOneLayer(folder, "in.geojson", "GeoJSON");
    ASSERT_EQ(Pack(std::string("-o run in.geojson") + (text ? " --text" : ""), folder).status, 0);
    const std::filesystem::path run = folder.path() / "run";
    // The text variant's settings file is moved out of the packed folder into the root folder that
    // RunPacked hands to the run.
    if (text) std::filesystem::rename(run / "vasko.cfg", root.path() / "vasko.cfg");
    // Two searches, then the end of the input: the prompt "polygon number?" therefore appears
    // three times in the expected text, and "cannot find it" once, for 99 99.
    testing::RunResult result = RunPacked(run, root, "12 34\n99 99\n");
    const std::vector<std::uint8_t>& pixels = result.pixels;
    ASSERT_EQ(result.status, 0) << result.err;
    // Found once (12 34), not found once (99 99); the lines near the equator lie outside the
    // window.
    EXPECT_EQ(result.mirror,
              "a point is outside\nversion 2:2/27/94\npolygon number?\nsearching for\npolygon "
              "number?\nsearching "
              "for\ncannot find it\npolygon number?\n");
    // Fatal, because the lookups below index into the pixels.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
    auto at = [&](float lat, float lon) { return testing::TenthsPixel(pixels, lat, lon); };
    // Every one of the three features of 12 34 is probed, so a search that stopped after the first
    // record of the index entry would fail here. The point at longitude -4.5 lies between two
    // corners, which shows that edges are drawn and not just vertices.
    EXPECT_EQ(at(50, 20), kHighlight) << "the outer ring of 12 34";
    EXPECT_EQ(at(48, 18), kHighlight) << "its hole";
    EXPECT_EQ(at(34, -4), kHighlight) << "its second polygon";
    EXPECT_EQ(at(35, -4.5f), kHighlight) << "an edge of it";
    EXPECT_EQ(at(55, 30), 5) << "the marked site";
  }
}

// --name writes korvep.names from an attribute, one name a code (the first of differing ones,
// warned of); korvep-dump's listing and --at show the names it gives, and a missing attribute is
// refused with nothing written.
TEST(KorvepPack, NamesFromAnAttributeGoToTheNamesFileThatDumpShows) {
  TempFolder folder;
  std::vector<testing::SourceField> fields = CodeFields();
  fields.push_back({"label", OFTString});
  SourceLayer layer{"areas", 4326, wkbUnknown, fields, {}};
  // The first label has a tab inside and a blank at its end; the names file must show a single
  // space and no blank. The second gives the same code another name, and the third has none, so 12
  // 35 gets no line in the file.
  layer.features = {
      {"POLYGON ((10 50,20 50,20 45,10 50))", {"12", "34", "C\xc3\xb4te\td'Azur "}},
      {"POLYGON ((-5 35,-4 35,-4 34,-5 35))", {"12", "34", "Elsewhere"}},
      {"POLYGON ((0 40,5 40,5 38,0 40))", {"12", "35", ""}},
      {"LINESTRING (-10 60,0 60)", {"150", "1", "River"}},
  };
  testing::WriteSource(folder.path() / "in.geojson", "GeoJSON", {layer});
  const ToolRun run = Pack("-o out --name label in.geojson", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the name \"Elsewhere\" of 12 34 differs from \"C\xc3\xb4te d'Azur\""),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find(" korvep.names in out"), std::string::npos) << run.out;
  EXPECT_EQ(folder.Read("out/korvep.names"),
            "# first second name (korvep-pack --name label)\n"
            "12 34 C\xc3\xb4te d'Azur\n"
            "150 1 River\n");
  // --at takes longitude before latitude. At longitude 17 the slanted edge of the first polygon is
  // at latitude 50 - 7 * 0.5 = 46.5 and its upper edge at 50, so 48.5 lies inside.
  const ToolRun at = testing::Dump("--at 17,48.5 out", folder);
  EXPECT_EQ(at.out, "12 34 C\xc3\xb4te d'Azur\n") << at.err;
  const ToolRun listed = testing::Dump("out", folder);
  EXPECT_NE(listed.out.find(" north name\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(" River\n"), std::string::npos) << listed.out;
  // A broken names file is warned of and shows no names.
  folder.Write("out/korvep.names", "12 34\n");
  const ToolRun broken = testing::Dump("--at 17,48.5 out", folder);
  // The code is still printed when the names cannot be read; only the name is missing.
  EXPECT_EQ(broken.out, "12 34\n");
  EXPECT_EQ(broken.err,
            "korvep-dump: warning: out/korvep.names: line 1: no name after the code (names not "
            "shown)\n");

  const ToolRun refused = Pack("-o none --name nothing in.geojson", folder);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("no attribute \"nothing\" for the names (--name)"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "none"));
}

}  // namespace
}  // namespace korvep
