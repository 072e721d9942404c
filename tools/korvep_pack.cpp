// korvep-pack [options] -o DIR SOURCE...
// Turns the vector layers that GDAL opens (GeoJSON, Shapefile, GeoPackage, FlatGeobuf, CSV, ...)
// into korvep's map data: korvep.map, korvep.dat and korvep.ndx, or with --text the text variant.
// Each polygon ring, line string and point becomes one feature with the area code taken from the
// feature's attributes; coordinates are reprojected to longitude/latitude degrees. The features
// are read one at a time and only their points are kept, as floats, until the files are written.
// Nothing is written when any feature is refused, and the files appear whole or not at all.

#include <fcntl.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "draw/shared_records.h"
#include "gis/antimeridian.h"
#include "gis/bundled_font.h"
#include "gis/feature_set.h"
#include "gis/gis_common.h"
#include "gis/staged_file.h"
#include "mapdata/area_names.h"
#include "mapdata/map_extent.h"
#include "platform/files/descriptor.h"
#include "platform/files/input_file.h"
#include "platform/files/output_file.h"
#include "platform/run/error_report.h"

namespace {

using namespace korvep;
using namespace korvep::gis;

// Opens GDAL sources, turns their geometries into coded features in longitude/latitude and writes
// them as one map data set. ParseOptions fills an Options that Packer refers to throughout;
// ReadSources then opens the sources, picks the layers and passes each feature through its code
// numbers, reprojection and cutting at the antimeridian into the shared FeatureSet. Problems in
// the data are counted by Refuse instead of ending the run, so one run can name many of them. main
// therefore has to test Refused after reading and before WarnOutsideTheWindow, Write and Summary,
// which rely on a complete set.
constexpr std::string_view kUsage =
    "usage: korvep-pack [options] -o DIR SOURCE...\n"
    "  -o DIR          the output folder (made when missing)\n"
    "  --layer NAME    only this layer (repeatable; default every layer)\n"
    "  --where, -where EXPR\n"
    "                  an OGR attribute filter\n"
    "  -sql STATEMENT  read the result of this SQL statement on each source instead of its\n"
    "                  layers, e.g. to compute the code's numbers (with -dialect SQLITE)\n"
    "  -dialect NAME   the SQL dialect of -sql: OGRSQL (default) or SQLITE\n"
    "  -s_srs SRS      take the sources' coordinates as being in this CRS (EPSG:3035, ...)\n"
    "  --first F|=N    the first number of the code: attribute F, or the constant N\n"
    "                  (default: attribute \"first\")\n"
    "  --second F|=N   the second number (default: attribute \"second\")\n"
    "  --mark F|=N     the mark flag (default: attribute \"mark\" when the layer has one, else 0)\n"
    "  --name F        the names of the areas from attribute F, written to korvep.names (one\n"
    "                  name a code, the first given)\n"
    "  --line-offset N\n"
    "                  add N to the first number of a line string whose first number is\n"
    "                  below 142, so that it stays a line (default: such a line string is\n"
    "                  refused)\n"
    "  --kind-from-code\n"
    "                  take the kind from the code alone: a line string below 142 becomes an\n"
    "                  area outline, a polygon ring of 142 or more a line\n"
    "  -oo NAME=VALUE  an open option of the source's GDAL driver (repeatable), e.g.\n"
    "                  -oo X_POSSIBLE_NAMES=lon -oo Y_POSSIBLE_NAMES=lat for a CSV file\n"
    "  --text          write the text variant (korvep-map.txt, korvep-search.txt, vasko.cfg)\n"
    "  --cfg           also write a korvep.cfg with readable defaults and the Courier font\n"
    "                  courb.fon for the grid labels, each when DIR has none\n"
    "  -progress       show the progress from the start (else after a second, on a terminal)\n"
    "  -q              quiet: no progress and no summary line\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "A layer attribute \"source\" of \"map\" or \"search\" (as korvep-dump --export writes it)\n"
    "puts a feature into that file only; every other feature goes into both.\n";

// Where a code number comes from: an attribute or a constant.
struct CodeSource {
  // The command-line option this source belongs to. ParseOptions registers the handler under it,
  // and WhatOf and the refusals name the number by it.
  std::string option;
  std::string field;
  // When set it wins over field, and no attribute is looked up.
  std::optional<std::int64_t> constant;
  bool optionalField = false;  // the mark's default: the attribute when there is one
};

// Packer keeps a reference to this, so the object in main has to live as long as the packer.
struct Options {
  std::vector<std::string> sources;
  std::filesystem::path folder;
  std::vector<std::string> layers;
  std::string where;
  CodeSource first{"--first", "first", {}, false};
  CodeSource second{"--second", "second", {}, false};
  // The last value makes a missing or null "mark" attribute count as 0, where the two code numbers
  // are refused in that case.
  CodeSource mark{"--mark", "mark", {}, true};
  std::string nameField;  // empty: no names file
  bool text = false;
  bool cfg = false;
  // Empty means no offset was given, which is different from any accepted value since 0 is turned
  // down.
  std::optional<std::int32_t> lineOffset;
  bool kindFromCode = false;
  std::vector<std::string> openOptions;
  std::string sql;
  std::string dialect;
  std::string sourceSrs;
  bool progress = false;
  bool quiet = false;
};

// Splits the value on its first character: "=142" becomes the constant 142, "code" the attribute
// of that name. The result has optionalField false, so a --mark attribute named by the user must
// exist in the layer and be filled, unlike the default one.
CodeSource ParseCodeSource(const cli::Arguments& arguments, const std::string& option,
                           const std::string& value, bool codeField) {
  CodeSource source{option, "", {}, false};
  if (!value.empty() && value[0] == '=') {
    std::int64_t number = 0;
    if (!ParseInteger(std::string_view(value).substr(1), number)) {
      arguments.Fail(option + " " + value + ": not a whole number");
    }
    // The number is parsed in 64 bits and checked before it is ever narrowed. The two code numbers
    // must fit -99..999, the mark the 32-bit range.
    if (codeField ? (number < kCodeMin || number > kCodeMax)
                  : (number < INT32_MIN || number > INT32_MAX)) {
      arguments.Fail(option + " " + value + ": outside " +
                     (codeField ? std::string("-99..999, what the code field holds")
                                : std::string("the 32-bit range")));
    }
    source.constant = number;
  } else if (value.empty()) {
    arguments.Fail(option + " needs an attribute name or =N");
  } else {
    source.field = value;
  }
  return source;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  cli::Arguments arguments("korvep-pack", kUsage);
  // The handler can be called after this lambda has returned, so codeField is captured by copy,
  // while target refers to a member of options, which lives until ParseOptions returns.
  auto code = [&](CodeSource& target, bool codeField) {
    arguments.Value({target.option}, [&arguments, &target, codeField](const std::string& value) {
      target = ParseCodeSource(arguments, target.option, value, codeField);
    });
  };
  arguments.Value({"-o"}, [&](const std::string& folder) { options.folder = folder; });
  arguments.Value({"--layer"}, [&](const std::string& layer) { options.layers.push_back(layer); });
  arguments.Value({"--where", "-where"}, [&](const std::string& where) { options.where = where; });
  arguments.Value({"-sql"}, [&](const std::string& sql) { options.sql = sql; });
  arguments.Value({"-dialect"}, [&](const std::string& dialect) { options.dialect = dialect; });
  arguments.Value({"-s_srs"}, [&](const std::string& srs) { options.sourceSrs = srs; });
  arguments.Flag({"-progress"}, [&] { options.progress = true; });
  arguments.Flag({"-q"}, [&] { options.quiet = true; });
  code(options.first, true);
  code(options.second, true);
  code(options.mark, false);
  arguments.Value({"--name"}, [&](const std::string& field) {
    if (field.empty()) arguments.Fail("--name needs an attribute name");
    options.nameField = field;
  });
  arguments.Value({"--line-offset"}, [&](const std::string& text) {
    std::int64_t offset = 0;
    // The upper limit is 999 - (-99) = 1098, the widest distance between two codes. Whether a
    // given line ends up within 142..999 is checked for each one in AddLine.
    if (!ParseInteger(text, offset) || offset < 1 || offset > kCodeMax - kCodeMin) {
      arguments.Fail("--line-offset " + text + ": not a whole number from 1 to 1098");
    }
    options.lineOffset = static_cast<std::int32_t>(offset);
  });
  arguments.Flag({"--kind-from-code"}, [&] { options.kindFromCode = true; });
  arguments.Value({"-oo"}, [&](const std::string& option) {
    // "=x" has no name and "x" no value part, so both fail; "NAME=" with an empty value passes.
    // The find comes first, so front() is not reached for an empty string.
    if (option.find('=') == std::string::npos || option.front() == '=') {
      arguments.Fail("-oo " + option + ": give NAME=VALUE");
    }
    options.openOptions.push_back(option);
  });
  arguments.Flag({"--text"}, [&] { options.text = true; });
  arguments.Flag({"--cfg"}, [&] { options.cfg = true; });
  options.sources = arguments.Parse(argc, argv);
  // Checks that involve several options wait until parsing is done, because the options may come
  // in any order.
  if (options.folder.empty()) arguments.Fail("no output folder (-o DIR)");
  if (options.sources.empty()) arguments.Fail("no source");
  if (!options.sql.empty() && !options.layers.empty()) {
    arguments.Fail("-sql makes the layer to read; --layer goes without it");
  }
  if (!options.dialect.empty() && options.sql.empty()) arguments.Fail("-dialect goes with -sql");
  if (options.progress && options.quiet) arguments.Fail("-progress and -q contradict each other");
  return options;
}

struct Code {
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  std::int32_t markFlag = 0;
  // Both files by default; ReadLayer narrows it to one when the feature's "source" attribute says
  // so.
  std::uint8_t files = kMapFile | kSearchFile;
};

// Shows GDAL's terminal progress once a pack has taken more than a moment.
class Progress {
 public:
  // `always`: from the start, wherever the output goes; `never`: not at all.
  Progress(bool always, bool never)
      : enabled_(!never && (always || isatty(STDOUT_FILENO) != 0)),
        always_(always),
        start_(std::chrono::steady_clock::now()) {}
  // Stays silent for the first second unless progress was asked for, so a short pack prints no
  // bar. Once something has been shown, the time is no longer looked at.
  void Show(double fraction) {
    if (!enabled_) return;
    if (!shown_ && !always_ &&
        std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) {
      return;
    }
    shown_ = true;
    // The clamp matters because the fraction can pass 1: the feature count behind it may be an
    // estimate.
    GDALTermProgress(std::clamp(fraction, 0.0, 1.0), nullptr, nullptr);
  }
  // Completes the bar when one was begun; without that test a quick pack would print a lone full
  // bar.
  void Done() {
    if (shown_) GDALTermProgress(1.0, nullptr, nullptr);
  }

 private:
  bool enabled_;
  bool always_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

using cli::Counted;

// Goes by the option's name, so an option other than the two code numbers is described as the
// mark.
std::string WhatOf(const CodeSource& source) {
  return source.option == "--first"    ? "first number"
         : source.option == "--second" ? "second number"
                                       : "mark flag";
}

// Why GDAL opened no vector data: the system's reason when the file cannot be read at all.
std::string WhyNotOpened(const std::string& name) {
  // The caller resets GDAL's error state just before opening, so this message belongs to that
  // attempt and not to an earlier source.
  const std::string gdal = CPLGetLastErrorMsg();
  // Opened just to learn from errno whether the system lets the file be read; the descriptor is
  // closed again when the function returns.
  const OwnedDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return "cannot be opened: " + std::string(std::strerror(errno));
  return "cannot be opened as vector data: " +
         (gdal.empty() ? std::string("no GDAL driver reads it") : gdal);
}

// Compares whole names without regard to ASCII case, so the candidates in names have to be lower
// case: "Lon" matches "lon", "lon_deg" does not.
bool NamedLike(const char* name, std::initializer_list<std::string_view> names) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(names.begin(), names.end(), lower) != names.end();
}

// For a CSV file, the open options that make points of two of its columns, named after the
// columns that look like longitude and latitude.
std::string GeometryHint(GDALDataset& dataset, OGRFeatureDefn& definition) {
  if (std::string_view(dataset.GetDriverName()) != "CSV") return "";
  // These placeholders stay in the hint when no column name fits.
  std::string lon = "LON_COLUMN", lat = "LAT_COLUMN";
  for (int i = 0; i < definition.GetFieldCount(); ++i) {
    const char* name = definition.GetFieldDefn(i)->GetNameRef();
    // The name goes into the hint as the layer spells it. If several columns fit, the last one is
    // shown.
    if (NamedLike(name, {"lon", "long", "longitude", "lng", "x"})) lon = name;
    if (NamedLike(name, {"lat", "latitude", "y"})) lat = name;
  }
  return " (for a CSV file, -oo X_POSSIBLE_NAMES=" + lon + " -oo Y_POSSIBLE_NAMES=" + lat +
         " gives points)";
}

// The default world window (a ring cut at the antimeridian starts inside it where it can, so
// that the map's first segment of the outline does not come in from the edge of the world; what
// lies outside it is warned of).
constexpr StartBox kWorldWindow{kDefaultWorldWindow.LonMin, kDefaultWorldWindow.LonMax,
                                kDefaultWorldWindow.LatMin, kDefaultWorldWindow.LatMax};

// The part of the progress bar given to reading. ReadSources divides it among the layers and
// ShowWriting fills the rest, so both must use the same value.
constexpr double kReadShare = 0.8;

// Every point of a geometry, in order.
class PointList : public OGRDefaultConstGeometryVisitor {
 public:
  using OGRDefaultConstGeometryVisitor::visit;
  // Empty points have no coordinates to compare and are left out of both lists in NotReprojected,
  // which keeps the two in step.
  void visit(const OGRPoint* point) override {
    if (!point->IsEmpty()) points.push_back({point->getX(), point->getY()});
  }
  std::vector<OGRRawPoint> points;
};

// A projection takes a point far outside its plane to the pole (Web Mercator's y of 1e15 m comes
// out at latitude 90): a point that the projection puts within a hair of a pole must come back
// to where it was, or it is no place the source meant.
std::string NotReprojected(const OGRGeometry& original, const OGRGeometry& degrees,
                           OGRCoordinateTransformation& inverse) {
  // Returns an empty string when nothing is wrong. Points are paired by position in the two lists,
  // so lists of different length cannot be compared and are let through.
  PointList before, after;
  original.accept(&before);
  degrees.accept(&after);
  if (before.points.size() != after.points.size()) return "";
  for (std::size_t i = 0; i < after.points.size(); ++i) {
    const OGRRawPoint& at = after.points[i];
    // Points below 89.999 degrees skip the costly way back. An infinite or NaN latitude is not
    // skipped, and since it cannot be transformed back it ends in a refusal.
    if (std::isfinite(at.y) && std::fabs(at.y) < 89.999) continue;
    const OGRRawPoint& from = before.points[i];
    double x = at.x, y = at.y;
    // Transform overwrites x and y, so they are copies: degrees go in, the source's own units come
    // out.
    const bool back = std::isfinite(at.y) && inverse.Transform(1, &x, &y) != 0;
    // The tolerance grows with the coordinate: one of 5,000,000 m may be off by 5 m. The 1.0 keeps
    // it at 1e-6 at least, as near the origin it would otherwise shrink to nothing.
    const double tolerance = 1e-6 * std::max({1.0, std::fabs(from.x), std::fabs(from.y)});
    // Written as "not within" because each comparison with NaN is false, so a NaN result counts as
    // a point that did not come back.
    if (!back || !(std::fabs(x - from.x) <= tolerance && std::fabs(y - from.y) <= tolerance)) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "point %zu: %.9g, %.9g of its CRS is outside what the projection maps (it "
                    "would be packed at latitude %.9g, longitude %.9g)",
                    i + 1, from.x, from.y, at.y, at.x);
      return text;
    }
  }
  return "";
}

class Packer {
 public:
  explicit Packer(const Options& options)
      : options_(options), progress_(options.progress, options.quiet) {}

  void ReadSources();
  bool Refused() const { return refusals_ > 0; }
  std::size_t refusals() const { return refusals_; }
  bool Write();
  void Summary() const;
  // A warning when what was packed lies outside the default world window, with its extent.
  void WarnOutsideTheWindow();

 private:
  // Worked out anew for each layer, since the same attribute can have another index in the next
  // one.
  struct ResolvedSource {
    int index = -1;  // the attribute's field index; -1 for a constant or no attribute
    std::optional<std::int64_t> constant;
    bool nullIsZero = false;  // the mark's default attribute: null is an ordinary feature
  };

  void ReadLayer(const std::string& sourceName, GDALDataset& dataset, OGRLayer& layer,
                 double progressBase, double progressShare);
  bool ResolveCode(const CodeSource& source, OGRFeatureDefn& definition, const std::string& place,
                   ResolvedSource& resolved);
  bool NumberOf(const ResolvedSource& resolved, const CodeSource& source, OGRFeature& feature,
                const std::string& place, bool codeField, std::int32_t& number);
  // What one source feature's parts came to, for the refusals and warnings named once a feature.
  struct PartsSeen {
    bool lineBelow = false;  // a line string whose first number makes it an area
    bool ringAbove = false;  // a polygon ring whose first number makes it a line
    bool offsetTooLarge = false;
    std::size_t cut = 0;     // parts that crossed the antimeridian
    std::size_t pieces = 0;  // what they were cut into
  };
  void AddGeometry(const OGRGeometry& geometry, const Code& code, PartsSeen& seen,
                   const std::string& place);
  // The code is taken by value because --line-offset is added to it here. The caller's copy stays
  // as the source gave it, for the next part and for NameParts.
  void AddLine(const OGRSimpleCurve& curve, Code code, PartsSeen& seen, const std::string& place);
  void AddRing(const OGRSimpleCurve& curve, const Code& code, PartsSeen& seen,
               const std::string& place);
  void AddPath(const Path& path, const Code& code, const std::string& place);
  void NameParts(const PartsSeen& seen, const Code& code, const std::string& place);
  void AddFeature(const Code& code, std::uint64_t start, const std::string& place);
  void Refuse(const std::string& message);
  // Each feature is written twice, once into each file.
  void ShowWriting(std::size_t done) {
    // The set's size is doubled because of the two files, so with 10,000 features step 10,000 is
    // halfway through the writing share, at 0.9 of the bar.
    if (done % 1024 == 0) {
      progress_.Show(kReadShare + (1 - kReadShare) * static_cast<double>(done) /
                                      static_cast<double>(2 * set_.features().size()));
    }
  }
  void Warn(const std::string& message);

  bool WriteCfg();
  bool WriteFont();
  bool WriteNames();
  // The name of a source feature's code from the --name attribute, the first one given kept.
  void NoteName(OGRFeature& feature, int field, const Code& code, const std::string& place);

  const Options& options_;
  Progress progress_;
  FeatureSet set_;
  // Counts all refusals, also those past the 50 that are printed; one is enough to stop main from
  // writing.
  std::size_t refusals_ = 0;
  std::size_t warnings_ = 0;
  std::size_t sourceFeatures_ = 0;
  std::size_t emptyRings_ = 0;   // parts of a geometry left out because they are empty
  std::size_t closedLines_ = 0;  // rings with a first number of 142 or more
  // File names for the summary line. Write first assigns the data files to it, then the later
  // steps append theirs.
  std::vector<std::string> written_;
  // Stays null without -s_srs, and then each layer's own CRS applies.
  std::unique_ptr<OGRSpatialReference> sourceSrs_;
  // Keyed by first and second number. The map's order is also the order of the lines in
  // korvep.names, and one key holds one name.
  std::map<std::pair<std::int32_t, std::int32_t>, std::string> names_;
};

void Packer::Refuse(const std::string& message) {
  ++refusals_;
  // Every refusal is named, but a source that is wrong throughout should not bury the summary.
  if (refusals_ <= 50) std::cerr << "korvep-pack: " << Escaped(message) << "\n";
}

// Keeps counting after 50 so that Summary can say how many were not shown. Warnings do not stop
// the writing.
void Packer::Warn(const std::string& message) {
  ++warnings_;
  if (warnings_ <= 50) std::cerr << "korvep-pack: warning: " << Escaped(message) << "\n";
}

// Works in three passes: open the sources, collect the layers to read, read them. The datasets
// stay open until the end because the collected layer pointers belong to them.
void Packer::ReadSources() {
  // Runs parallel to options_.layers, to find the --layer names that matched nothing in any
  // source.
  std::vector<bool> layerFound(options_.layers.size(), false);
  std::vector<std::unique_ptr<GDALDataset>> datasets;
  CPLStringList openOptions;
  for (const std::string& option : options_.openOptions) openOptions.AddString(option.c_str());
  for (const std::string& name : options_.sources) {
    // A source that names a local FIFO or device would keep GDAL waiting; a folder is a
    // dataset of its own (a folder of shapefiles), and what is not a local name is GDAL's.
    std::error_code missing;
    // The error_code form does not throw, so a connection string or another name that is no local
    // path simply goes on to GDAL.
    if (std::filesystem::exists(name, missing)) {
      const std::string why = WhyNotReadable(name, /*folderAllowed=*/true);
      if (!why.empty()) {
        Refuse(name + ": " + why);
        // An empty slot keeps datasets[s] in step with options_.sources[s], which the later loops
        // depend on. A source that fails to open leaves a null pointer for the same reason.
        datasets.emplace_back();
        continue;
      }
    }
    CPLErrorReset();
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(
        name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, openOptions.List(), nullptr));
    if (!dataset) {
      Refuse(name + ": " + WhyNotOpened(name));
    } else {
      // No output may land on a file of a source.
      NoteInput(name);
      char** files = dataset->GetFileList();
      for (char** file = files; file != nullptr && *file != nullptr; ++file) NoteInput(*file);
      // GetFileList hands the list over to the caller, who has to free it.
      CSLDestroy(files);
    }
    datasets.push_back(std::move(dataset));
  }
  if (!options_.sourceSrs.empty()) {
    sourceSrs_ = std::make_unique<OGRSpatialReference>();
    CPLErrorReset();
    if (sourceSrs_->SetFromUserInput(options_.sourceSrs.c_str()) != OGRERR_NONE) {
      Refuse("-s_srs " + options_.sourceSrs + ": not a CRS that GDAL knows: " + LastGdalError());
      // Without this CRS no layer can be read correctly, so reading ends here; the refusals of the
      // sources already named stand.
      return;
    }
  }
  // The layers to read, so that the progress can weigh each.
  struct Job {
    std::size_t source;
    OGRLayer* layer;
  };
  // All layers are collected before the first is read, since the progress share of each depends on
  // how many there are.
  std::vector<Job> jobs;
  // The results of -sql, released once read.
  std::vector<std::pair<GDALDataset*, OGRLayer*>> results;
  for (std::size_t s = 0; s < datasets.size(); ++s) {
    if (!datasets[s]) continue;
    if (!options_.sql.empty()) {
      CPLErrorReset();
      OGRLayer* result =
          datasets[s]->ExecuteSQL(options_.sql.c_str(), nullptr,
                                  options_.dialect.empty() ? nullptr : options_.dialect.c_str());
      if (result == nullptr) {
        Refuse(options_.sources[s] + ": -sql \"" + options_.sql + "\": " + LastGdalError());
      } else {
        results.emplace_back(datasets[s].get(), result);
        jobs.push_back({s, result});
      }
      // With -sql the result takes the place of the source's layers, so the loop over them is
      // skipped.
      continue;
    }
    for (OGRLayer* layer : datasets[s]->GetLayers()) {
      if (!options_.layers.empty()) {
        // Names have to match exactly, case included. A layer of that name in any one source is
        // enough to count it as found.
        auto named = std::find(options_.layers.begin(), options_.layers.end(), layer->GetName());
        if (named == options_.layers.end()) continue;
        layerFound[static_cast<std::size_t>(named - options_.layers.begin())] = true;
      }
      jobs.push_back({s, layer});
    }
  }
  for (std::size_t i = 0; i < options_.layers.size(); ++i) {
    if (!layerFound[i]) Refuse("no source has a layer \"" + options_.layers[i] + "\"");
  }
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    // Reading takes most of a pack; the writing gets the last fifth of the progress.
    double share = kReadShare / static_cast<double>(jobs.size());
    ReadLayer(options_.sources[jobs[j].source], *datasets[jobs[j].source], *jobs[j].layer,
              static_cast<double>(j) * share, share);
  }
  // Result sets must go back to the dataset that made them while it is still open, so this comes
  // before datasets is destroyed at the end of the function.
  for (const auto& [dataset, result] : results) dataset->ReleaseResultSet(result);
}

namespace {

// Degrees as the warning names them: "32", "-24.9".
std::string Degrees(double value) {
  char text[32];
  // %g drops trailing zeros and a bare decimal point, so 32.0 is written "32".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A limit of the extent rounded outward to a tenth of a degree, within the world.
std::string Limit(double value, bool up, double bound) {
  return Degrees(
      std::clamp((up ? std::ceil(value * 10) : std::floor(value * 10)) / 10, -bound, bound));
}

}  // namespace

void Packer::WarnOutsideTheWindow() {
  // Every packed point is on the earth (a feature with one that is not is refused), so the
  // extent is the box of all of them.
  MapExtent extent;
  std::uint64_t outside = 0;
  for (std::uint64_t i = 0; i < set_.pointCount(); ++i) {
    const float lat = set_.latitude(i), lon = set_.longitude(i);
    TakePoint(extent, lat, lon);
    // Adds 1 when the point is not inside. Points exactly on the window's edge count as inside.
    outside += !(lat >= kWorldWindow.latMin && lat <= kWorldWindow.latMax &&
                 lon >= kWorldWindow.lonMin && lon <= kWorldWindow.lonMax);
  }
  if (outside == 0) return;
  // The outward rounding makes the suggested --world arguments take in the extreme points instead
  // of cutting them off.
  const std::string south = Limit(extent.latMin, false, 90);
  const std::string north = Limit(extent.latMax, true, 90);
  const std::string west = Limit(extent.lonMin, false, 180);
  const std::string east = Limit(extent.lonMax, true, 180);
  Warn(std::to_string(outside) + " of " + Counted(set_.pointCount(), "point") +
       " lie outside the default world window (latitude " + Degrees(kWorldWindow.latMin) + " to " +
       Degrees(kWorldWindow.latMax) + ", longitude " + Degrees(kWorldWindow.lonMin) + " to " +
       Degrees(kWorldWindow.lonMax) + "); the extent is latitude " + south + " to " + north +
       ", longitude " + west + " to " + east + ", which korvep --world " + south + "," + north +
       "," + west + "," + east + " (or --world fit) shows");
}

// Turns an option into a field index or a constant for one layer, so that NumberOf need not look
// names up for each feature. It returns false after a refusal, and the layer is then not read.
bool Packer::ResolveCode(const CodeSource& source, OGRFeatureDefn& definition,
                         const std::string& place, ResolvedSource& resolved) {
  resolved = {};
  if (source.constant) {
    resolved.constant = source.constant;
    return true;
  }
  resolved.index = definition.GetFieldIndex(source.field.c_str());
  resolved.nullIsZero = source.optionalField;
  if (resolved.index >= 0) return true;
  if (source.optionalField) {
    // A layer without the default mark attribute is treated as if the user had given --mark =0.
    resolved.constant = 0;
    return true;
  }
  Refuse(place + ": no attribute \"" + source.field + "\" for the " + WhatOf(source) + " (give " +
         source.option + " ATTRIBUTE or " + source.option + " =N)");
  return false;
}

// "123", "-7", "+3", blanks around: a whole number, of any size.
bool IntegerText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  if (first == std::string_view::npos) return false;
  text = text.substr(first, last - first + 1);
  if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Gives the number of one feature, or refuses and returns false with number left as it was.
// codeField selects the narrow range of the code, as in ParseCodeSource.
bool Packer::NumberOf(const ResolvedSource& resolved, const CodeSource& source, OGRFeature& feature,
                      const std::string& place, bool codeField, std::int32_t& number) {
  if (resolved.constant) {
    // The cast cannot lose anything: the constant was range-checked when the option was parsed, or
    // it is the 0 that ResolveCode put in.
    number = static_cast<std::int32_t>(*resolved.constant);
    return true;
  }
  const std::string what = WhatOf(source);
  const std::string attribute = " (attribute \"" + source.field + "\")";
  if (!feature.IsFieldSetAndNotNull(resolved.index)) {
    if (resolved.nullIsZero) {
      number = 0;
      return true;
    }
    Refuse(place + ": " + what + attribute + " is null");
    return false;
  }
  // Copied at once because GDAL's pointer is good only until its next call on the feature. The
  // messages quote the value from here.
  const std::string text = feature.GetFieldAsString(resolved.index);
  std::int64_t value = 0;
  bool whole = false;
  switch (feature.GetFieldDefnRef(resolved.index)->GetType()) {
    case OFTInteger:
    case OFTInteger64:
      value = feature.GetFieldAsInteger64(resolved.index);
      whole = true;
      break;
    case OFTReal: {
      double real = feature.GetFieldAsDouble(resolved.index);
      // A real counts when it has no fraction: 12.0 gives 12, 12.5 is refused. Below 1e15 a double
      // still holds whole numbers exactly, and the conversion to 64 bits is well defined.
      whole = std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 1e15;
      if (whole) value = static_cast<std::int64_t>(real);
      break;
    }
    case OFTString:
      whole = ParseInteger(text, value);
      if (!whole && IntegerText(text)) {
        // A whole number beyond 64 bits, named as the source writes it.
        Refuse(place + ": " + what + " " + text + attribute + " is outside " +
               (codeField ? "-99..999, what the code field holds" : "the 32-bit range"));
        return false;
      }
      break;
    // Other field types, such as dates and lists, leave whole false and are refused as not an
    // integer.
    default:
      break;
  }
  // GDAL holds a larger whole number as the largest of 64 bits: the source's may be larger.
  const bool saturated = whole && (value == INT64_MAX || value == INT64_MIN);
  if (!whole) {
    Refuse(place + ": " + what + " \"" + text + "\"" + attribute + " is not an integer");
    return false;
  }
  // Has to come after the test of whole, since value is still 0 when the attribute was no whole
  // number and would pass the range.
  if (codeField ? (value < kCodeMin || value > kCodeMax)
                : (value < INT32_MIN || value > INT32_MAX)) {
    Refuse(place + ": " + what + " " + (saturated ? (value > 0 ? "of " : "of -") : "") +
           std::to_string(value) + (saturated ? " or more in size" : "") + attribute +
           " is outside " +
           (codeField ? "-99..999, what the code field holds" : "the 32-bit range"));
    return false;
  }
  number = static_cast<std::int32_t>(value);
  return true;
}

// Problems of the layer itself end the reading here, while those of a single feature skip that
// feature and go on, so that further ones are named in the same run.
void Packer::ReadLayer(const std::string& sourceName, GDALDataset& dataset, OGRLayer& layer,
                       double progressBase, double progressShare) {
  const std::string layerPlace = sourceName + ": layer \"" + std::string(layer.GetName()) + "\"";
  OGRFeatureDefn& definition = *layer.GetLayerDefn();
  if (definition.GetGeomFieldCount() == 0) {
    Refuse(layerPlace + ": has no geometry, so nothing to pack" +
           GeometryHint(dataset, definition));
    return;
  }
  ResolvedSource first, second, mark;
  bool resolved = ResolveCode(options_.first, definition, layerPlace, first);
  // The call stands before "&& resolved" so that it is always made. The other way round, a missing
  // first attribute would hide the refusals for the second and the mark.
  resolved = ResolveCode(options_.second, definition, layerPlace, second) && resolved;
  resolved = ResolveCode(options_.mark, definition, layerPlace, mark) && resolved;
  int nameField = -1;
  if (!options_.nameField.empty()) {
    nameField = definition.GetFieldIndex(options_.nameField.c_str());
    if (nameField < 0) {
      Refuse(layerPlace + ": no attribute \"" + options_.nameField + "\" for the names (--name)");
      resolved = false;
    }
  }
  if (!resolved) return;
  int sourceField = definition.GetFieldIndex("source");
  // An attribute "source" that is not text is the layer's own affair and does not choose the
  // output file.
  if (sourceField >= 0 && definition.GetFieldDefn(sourceField)->GetType() != OFTString) {
    sourceField = -1;
  }

  // Reprojection to degrees; a layer without a CRS must already be in degrees.
  std::unique_ptr<OGRCoordinateTransformation> transform;
  std::unique_ptr<OGRCoordinateTransformation> inverse;  // of a projection, to check the poles
  // -s_srs replaces the layer's own CRS, also when the layer has one.
  const OGRSpatialReference* crs = sourceSrs_ ? sourceSrs_.get() : layer.GetSpatialRef();
  std::unique_ptr<OGRSpatialReference> degrees = Wgs84Degrees();
  if (crs) {
    std::unique_ptr<OGRSpatialReference> from(crs->Clone());
    // Puts x as longitude or easting first. Without it a CRS such as EPSG:4326, defined with
    // latitude first, would swap the coordinates. The setting is made on a clone, leaving the
    // layer's own object alone.
    from->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // Coordinates already in these degrees are kept as they are: transform stays null and the
    // features are not touched.
    if (!from->IsSame(degrees.get())) {
      CPLErrorReset();
      transform.reset(OGRCreateCoordinateTransformation(from.get(), degrees.get()));
      if (!transform) {
        Refuse(layerPlace + ": no transformation from its CRS to longitude/latitude degrees: " +
               LastGdalError());
        return;
      }
      // Geographic systems get no inverse, because a latitude near 90 is an ordinary place in
      // them; the pole check is for projected coordinates.
      if (from->IsProjected()) inverse.reset(transform->GetInverse());
    }
  } else if (layer.GetGeomType() != wkbNone) {
    OGREnvelope extent;
    // TRUE lets GDAL scan the layer when no extent is stored. It is measured before --where is
    // set, so it covers the whole layer. Metre coordinates such as x = 500000 show up here, before
    // a single feature is read.
    if (layer.GetExtent(&extent, TRUE) == OGRERR_NONE &&
        (extent.MinX < -180 || extent.MaxX > 180 || extent.MinY < -90 || extent.MaxY > 90)) {
      Refuse(layerPlace + ": has no CRS and its extent (x " + std::to_string(extent.MinX) + " to " +
             std::to_string(extent.MaxX) + ", y " + std::to_string(extent.MinY) + " to " +
             std::to_string(extent.MaxY) + ") is not in degrees; give the source a CRS");
      return;
    }
  }

  // FALSE asks for a count that costs no full scan. It can be -1 when unknown, and then the
  // progress does not move within the layer.
  const GIntBig total = layer.GetFeatureCount(FALSE);
  if (!options_.where.empty()) {
    CPLErrorReset();
    if (layer.SetAttributeFilter(options_.where.c_str()) != OGRERR_NONE) {
      Refuse(layerPlace + ": --where \"" + options_.where + "\": " + LastGdalError());
      return;
    }
  }
  // Reading has to start at the first feature, whatever the calls above did to the layer's
  // position.
  layer.ResetReading();
  std::size_t read = 0;
  for (auto& feature : layer) {
    ++read;
    ++sourceFeatures_;
    if (total > 0 && read % 1024 == 0) {
      progress_.Show(progressBase +
                     progressShare * static_cast<double>(read) / static_cast<double>(total));
    }
    const std::string place = layerPlace + ": feature " + std::to_string(feature->GetFID());
    Code code;
    // The numbers are checked before the geometry, so a feature with a bad code is refused even
    // when it has no geometry to pack. All three are evaluated for the sake of their messages.
    bool good = NumberOf(first, options_.first, *feature, place, true, code.firstNumber);
    good = NumberOf(second, options_.second, *feature, place, true, code.secondNumber) && good;
    good = NumberOf(mark, options_.mark, *feature, place, false, code.markFlag) && good;
    if (sourceField >= 0 && feature->IsFieldSetAndNotNull(sourceField)) {
      std::string_view target = feature->GetFieldAsString(sourceField);
      // "map" or "search" limits the feature to one file; any other text leaves both.
      if (target == "map") code.files = kMapFile;
      if (target == "search") code.files = kSearchFile;
    }
    OGRGeometry* geometry = feature->GetGeometryRef();
    if (geometry == nullptr) {
      Warn(place + ": null geometry, left out");
      continue;
    }
    if (geometry->IsEmpty()) {
      Warn(place + ": empty geometry, left out");
      continue;
    }
    // The refusal has already been made, so nothing is packed for this feature. The loop goes on
    // to find others.
    if (!good) continue;
    if (nameField >= 0) NoteName(*feature, nameField, code, place);
    std::unique_ptr<OGRGeometry> original;
    // transform works in place, so the source's coordinates are copied first. The copy is made
    // just for projected layers, where NotReprojected needs it.
    if (inverse) original.reset(geometry->clone());
    if (transform) {
      CPLErrorReset();
      if (geometry->transform(transform.get()) != OGRERR_NONE) {
        Refuse(place + ": cannot be reprojected to degrees: " + LastGdalError());
        continue;
      }
    }
    if (original) {
      const std::string problem = NotReprojected(*original, *geometry, *inverse);
      if (!problem.empty()) {
        Refuse(place + ": " + problem);
        continue;
      }
    }
    PartsSeen seen;
    AddGeometry(*geometry, code, seen, place);
    // Called once the whole geometry has been walked, so a multipolygon with a hundred wrong rings
    // gives one refusal and not a hundred.
    NameParts(seen, code, place);
  }
}

void Packer::NoteName(OGRFeature& feature, int field, const Code& code, const std::string& place) {
  if (!feature.IsFieldSetAndNotNull(field)) return;
  // One line a name: line ends and tabs are blanks, and blanks at the ends go.
  std::string name = feature.GetFieldAsString(field);
  for (char& c : name) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  const std::size_t first = name.find_first_not_of(' ');
  // A name of nothing but blanks is treated like a null one, so a later feature can still name the
  // code.
  if (first == std::string::npos) return;
  // Both ends are trimmed and blanks inside stay: " Old\tTown " becomes "Old Town".
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  // emplace leaves an existing entry alone, which is how the first name given is kept. The same
  // name again passes silently; a different one is warned of.
  const auto [known, added] = names_.emplace(std::pair{code.firstNumber, code.secondNumber}, name);
  if (!added && known->second != name) {
    Warn(place + ": the name \"" + name + "\" of " + std::to_string(code.firstNumber) + " " +
         std::to_string(code.secondNumber) + " differs from \"" + known->second +
         "\" given before, which is kept");
  }
}

// Makes one feature of the points added since start. The set reports what it does not accept as
// text, which becomes a refusal with the place in front.
void Packer::AddFeature(const Code& code, std::uint64_t start, const std::string& place) {
  std::string problem =
      set_.AddFeature(code.firstNumber, code.secondNumber, code.markFlag, code.files, start);
  if (!problem.empty()) Refuse(place + ": " + problem);
}

namespace {

Path PathOf(const OGRSimpleCurve& curve) {
  // A negative count would turn into a huge size, hence the max with 0. Just x and y are taken;
  // heights are dropped.
  Path path(static_cast<std::size_t>(std::max(curve.getNumPoints(), 0)));
  for (std::size_t i = 0; i < path.size(); ++i) {
    path[i] = {curve.getX(static_cast<int>(i)), curve.getY(static_cast<int>(i))};
  }
  return path;
}

std::string CodeWords(const Code& code) {
  return std::to_string(code.firstNumber) + " " + std::to_string(code.secondNumber);
}

}  // namespace

void Packer::AddPath(const Path& path, const Code& code, const std::string& place) {
  if (path.empty()) {
    // Empty parts are counted for the summary and otherwise ignored. They would make features
    // without points.
    ++emptyRings_;
    return;
  }
  if (path.size() > INT32_MAX / 2) {
    Refuse(place + ": a part of " + std::to_string(path.size()) +
           " points is more than a feature holds");
    return;
  }
  // Has to be taken before the points go in, since it marks where the feature begins. If a feature
  // is refused afterwards its points stay in the set, which does no harm because a refusal
  // prevents the writing.
  const std::uint64_t start = set_.pointCount();
  for (const LonLat& point : path) {
    // The set takes latitude first, while a path point is built longitude first.
    set_.AddPoint(point.lat, point.lon);
  }
  AddFeature(code, start, place);
}

// A line string is a line: its first number must be 142 or more, or be made so.
void Packer::AddLine(const OGRSimpleCurve& curve, Code code, PartsSeen& seen,
                     const std::string& place) {
  // Applies from two points on. A string of one point is no line yet and an empty one is left to
  // AddPath, so neither is refused for its number.
  if (code.firstNumber < kFirstLineNumber && curve.getNumPoints() > 1) {
    if (options_.lineOffset) {
      code.firstNumber += *options_.lineOffset;
      // The sum must be a line's number that still fits the field. With an offset of 200, 40
      // becomes 240; with 50 it becomes 90, still an area, and with 1000 it becomes 1040, too
      // large.
      if (code.firstNumber < kFirstLineNumber || code.firstNumber > kCodeMax) {
        seen.offsetTooLarge = true;
        return;
      }
    } else if (!options_.kindFromCode) {
      seen.lineBelow = true;
      return;
    }
  }
  const Path path = PathOf(curve);
  // false marks an open path and true, in AddRing, a closed one, where the step from the last
  // point back to the first can cross as well.
  if (!CrossesAntimeridian(path, false)) return AddPath(path, code, place);
  const std::vector<Path> parts = CutLineAtAntimeridian(path);
  ++seen.cut;
  seen.pieces += parts.size();
  // Each piece becomes a feature of its own with the same code.
  for (const Path& part : parts) AddPath(part, code, place);
}

// A polygon ring is an area outline: its first number must be below 142.
void Packer::AddRing(const OGRSimpleCurve& curve, const Code& code, PartsSeen& seen,
                     const std::string& place) {
  if (code.firstNumber >= kFirstLineNumber) {
    if (!options_.kindFromCode) {
      seen.ringAbove = true;
      return;
    }
    // A ring numbered as a line keeps its closing point and is drawn closed all the same.
    ++closedLines_;
    // The number is already 142 or more here, so AddLine neither shifts nor refuses it.
    return AddLine(curve, code, seen, place);
  }
  Path ring = PathOf(curve);
  // The map pass closes an area's outline itself, so a ring's repeated first point is left out.
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  if (!CrossesAntimeridian(ring, true)) return AddPath(ring, code, place);
  // The ring goes in without its repeated point, as CrossesAntimeridian also saw it.
  const std::vector<Path> pieces = CutRingAtAntimeridian(ring, kWorldWindow);
  ++seen.cut;
  seen.pieces += pieces.size();
  for (const Path& piece : pieces) AddPath(piece, code, place);
}

// Turns what the parts left in seen into messages, at most one of each sort. code is the one read
// from the feature, before any offset.
void Packer::NameParts(const PartsSeen& seen, const Code& code, const std::string& place) {
  const std::string rule = " (a first number below " + std::to_string(kFirstLineNumber) +
                           " makes an area outline, drawn closed; " +
                           std::to_string(kFirstLineNumber) + " or more a line)";
  if (seen.lineBelow) {
    Refuse(place + ": a line string with code " + CodeWords(code) + " would be an area" + rule +
           "; give --line-offset N to add N to lines' first numbers, or --kind-from-code");
  }
  if (seen.ringAbove) {
    Refuse(place + ": a polygon ring with code " + CodeWords(code) + " would be a line" + rule +
           "; give the area a first number below 142, or --kind-from-code");
  }
  if (seen.offsetTooLarge) {
    // lineOffset can be dereferenced because offsetTooLarge is set only where it has a value. The
    // offset is added again since code does not contain it.
    Refuse(place + ": a line string with code " + CodeWords(code) + ": --line-offset " +
           std::to_string(*options_.lineOffset) + " gives the first number " +
           std::to_string(code.firstNumber + *options_.lineOffset) + ", outside 142..999");
  }
  if (seen.cut > 0) {
    Warn(place + ": " + Counted(seen.cut, "part") + " crossing the antimeridian cut there into " +
         Counted(seen.pieces, "part"));
  }
}

// Walks a geometry down to points, lines and rings. The calls for nested parts share one seen, so
// it sums up the whole source feature.
void Packer::AddGeometry(const OGRGeometry& geometry, const Code& code, PartsSeen& seen,
                         const std::string& place) {
  // Arcs and other curves are first replaced by line segments. The result has no curves left, so
  // the call below does not come back here.
  if (geometry.hasCurveGeometry()) {
    std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
    if (linear) AddGeometry(*linear, code, seen, place);
    return;
  }
  // wkbFlatten removes the Z and M variants from the type, so a 3D point takes the same case as a
  // flat one.
  switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPoint: {
      const OGRPoint& point = *geometry.toPoint();
      // ReadLayer has turned away wholly empty geometries, but a multipoint can still hold single
      // empty members.
      if (point.IsEmpty()) {
        ++emptyRings_;
        return;
      }
      AddPath({{point.getX(), point.getY()}}, code, place);
      return;
    }
    case wkbLineString:
    case wkbLinearRing:
      AddLine(*geometry.toSimpleCurve(), code, seen, place);
      return;
    case wkbPolygon:
    case wkbTriangle:
      // Holes are treated like the outer ring: a polygon with two holes gives three features, all
      // with the same code.
      for (const OGRLinearRing* ring : *geometry.toPolygon()) AddRing(*ring, code, seen, place);
      return;
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
      for (const OGRGeometry* part : *geometry.toGeometryCollection()) {
        AddGeometry(*part, code, seen, place);
      }
      return;
    case wkbPolyhedralSurface:
    case wkbTIN:
      for (const OGRPolygon* part : *geometry.toPolyhedralSurface()) {
        AddGeometry(*part, code, seen, place);
      }
      return;
    default:
      // A warning and not a refusal, so the rest of the source is still packed.
      Warn(place + ": geometry type " + OGRGeometryTypeToName(geometry.getGeometryType()) +
           " left out");
      return;
  }
}

bool Packer::WriteCfg() {
  const std::filesystem::path path = options_.folder / "korvep.cfg";
  std::error_code ignored;
  // An existing korvep.cfg may hold the user's own settings, so it is kept and counts as success.
  // It is not added to written_ then.
  if (std::filesystem::exists(path, ignored)) return true;
  StagedFile cfg(path);
  // The count of highlight colours must agree with the line after it: 4, then the four values 12
  // 10 15 42. Change both together.
  std::string text =
      "1   GridOn: draw the degree grid\n"
      "1   LinesOn: draw the line features\n"
      "1   MarkedOn: draw the marked features\n"
      "176 BackgroundColour (dark navy; every colour is an index of the VGA palette)\n"
      "104 GridColour (dark blue: quiet one-degree lines)\n"
      "7   TenDegreeColour (light grey, also the grid's labels)\n"
      "14  AreaColour (yellow)\n"
      "11  LineColour (light cyan)\n"
      "13  MarkedColour (light magenta)\n"
      "4   HighlightCount: the colours of successive searches, on the next line (at most 16)\n"
      "12 10 15 42\n";
  if (!cfg.Close(text) || !cfg.Commit()) {
    std::cerr << "korvep-pack: " << cfg.failure() << " (writing the settings)\n";
    return false;
  }
  written_.push_back("korvep.cfg");
  return true;
}

bool Packer::WriteFont() {
  const std::filesystem::path path = options_.folder / "courb.fon";
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored)) return true;
  const std::filesystem::path font = BundledCourierFont();
  // A font that is not installed costs a warning, not the pack: the data files have been written
  // by now and Write still succeeds.
  if (font.empty()) {
    Warn(path.string() +
         ": not written, no courb.fon of korvep's example is installed; make one "
         "with korvep-fon");
    return true;
  }
  std::ifstream in(font, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An ifstream that could not be opened has its fail bit set without the end-of-file bit, and is
  // reported here instead of yielding an empty courb.fon.
  if (!in.good() && !in.eof()) {
    std::cerr << "korvep-pack: " << font.string() << ": cannot be read (copying the font)\n";
    return false;
  }
  StagedFile out(path);
  if (!out.Close(bytes) || !out.Commit()) {
    std::cerr << "korvep-pack: " << out.failure() << " (writing the font)\n";
    return false;
  }
  written_.push_back("courb.fon");
  return true;
}

// Writes the data files first, then the names, then the settings and the font. The first step that
// fails ends it with false, and the later ones are not tried.
bool Packer::Write() {
  std::error_code error;
  std::filesystem::create_directories(options_.folder, error);
  if (error) {
    std::cerr << "korvep-pack: " << Escaped(options_.folder.string())
              << ": cannot make the folder: " << error.message() << "\n";
    return false;
  }
  std::size_t done = 0;
  // Called by the writers as they go; done counts on across both files, which is why ShowWriting
  // divides by twice the number of features.
  const WriteStep step = [&] { ShowWriting(++done); };
  const SetWritten written = options_.text ? WriteTextFiles(set_, options_.folder, step)
                                           : WriteBinaryFiles(set_, options_.folder, step);
  // Ends the progress before any message, so that an error does not land in the middle of the bar.
  progress_.Done();
  // Replaces the list, so it has to come before WriteNames, WriteCfg and WriteFont, which append
  // to it.
  written_ = written.files;
  if (!written.good) {
    std::cerr << "korvep-pack: " << Escaped(written.failure) << "\n";
    return false;
  }
  if (!options_.nameField.empty() && !WriteNames()) return false;
  return !options_.cfg || (WriteCfg() && WriteFont());
}

// korvep.names: "first second name" a line, in the order of the codes.
bool Packer::WriteNames() {
  std::string text = "# first second name (korvep-pack --name " + options_.nameField + ")\n";
  // The map is sorted by first and then second number: 7 20 comes before 12 1.
  for (const auto& [code, name] : names_) {
    text += std::to_string(code.first) + " " + std::to_string(code.second) + " " + name + "\n";
  }
  // What korvep would refuse to read (a name that is not UTF-8) is not written.
  const AreaNames check(text, "korvep.names");
  if (!check.problem().empty()) {
    std::cerr << "korvep-pack: the names (--name " << Escaped(options_.nameField)
              << ") do not make a names file: " << Escaped(check.problem()) << "\n";
    return false;
  }
  OutputFile out(options_.folder / "korvep.names");
  if (!out.Write(text) || !out.Commit()) {
    std::cerr << "korvep-pack: " << Escaped(out.target().string()) << ": " << out.problem() << "\n";
    return false;
  }
  written_.push_back("korvep.names");
  return true;
}

// With -q this returns before the counts, so the note on hidden warnings and the one on rings
// numbered as lines are silent too, while those printed during reading have already appeared.
void Packer::Summary() const {
  if (options_.quiet) return;
  std::size_t areas = 0, lines = 0, sites = 0;
  for (const SetFeature& feature : set_.features()) {
    // The kind follows from the stored number and the point count, not from the source's geometry
    // type, so the totals show what the features have become.
    switch (KindOf(feature.firstNumber, feature.count)) {
      case Kind::kArea:
        ++areas;
        break;
      case Kind::kLine:
        ++lines;
        break;
      case Kind::kSite:
        ++sites;
        break;
    }
  }
  if (closedLines_ > 0) {
    std::cerr << "korvep-pack: warning: " << Counted(closedLines_, "polygon ring")
              << " with a first number of 142 or more, which the map pass draws as lines "
                 "(closed through the ring's last point)\n";
  }
  // The note on closed rings did not go through Warn, so it is added here, as one warning however
  // many rings there are.
  std::size_t warnings = warnings_ + (closedLines_ > 0 ? 1 : 0);
  // 50 is the limit in Warn and has to change with it: 73 warnings leave 23 not shown.
  if (warnings_ > 50) {
    std::cerr << "korvep-pack: " << warnings_ - 50 << " more warnings not shown\n";
  }
  std::cout << "korvep-pack: " << Counted(sourceFeatures_, "source feature") << ": "
            << Counted(set_.features().size(), "feature") << ", "
            << Counted(set_.pointCount(), "point") << ", " << Counted(areas, "area") << ", "
            << Counted(lines, "line") << ", " << Counted(sites, "site") << ", "
            << Counted(warnings, "warning");
  if (emptyRings_ > 0) std::cout << ", " << emptyRings_ << " empty parts left out";
  std::cout << "; wrote";
  for (const std::string& name : written_) std::cout << " " << name;
  std::cout << " in " << options_.folder.string() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  korvep::InstallBusErrorHandler();
  Options options = ParseOptions(argc, argv);
  // GDAL has to be set up before the first dataset is opened. The options are parsed before that,
  // so a mistake in them is reported without it.
  InitGdal();
  Packer packer(options);
  packer.ReadSources();
  if (packer.Refused()) {
    // Tied to the limit of 50 in Refuse. The total on the next line includes the ones not shown.
    if (packer.refusals() > 50) {
      std::cerr << "korvep-pack: " << packer.refusals() - 50 << " more refusals not shown\n";
    }
    std::cerr << "korvep-pack: " << packer.refusals()
              << (packer.refusals() == 1 ? " refusal" : " refusals") << ", nothing written\n";
    return 2;
  }
  // Stands before Write and Summary so that the user sees it ahead of the result and the summary's
  // warning count includes it.
  packer.WarnOutsideTheWindow();
  if (!packer.Write()) return 2;
  packer.Summary();
  return 0;
}
