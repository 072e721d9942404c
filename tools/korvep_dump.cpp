// korvep-dump [options] DIR | --text MAP SEARCH
// Lists, checks and exports korvep's map data files. The files are read by the program's own
// readers, so a broken file gets the report a run of korvep would give. --export writes the
// features through GDAL in any vector format it writes, in longitude/latitude degrees.

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "gis/export_layers.h"
#include "gis/feature_set.h"
#include "gis/gis_common.h"
#include "gis/program_reader.h"
#include "mapdata/area_names.h"
#include "platform/files/input_file.h"
#include "platform/files/output_file.h"
#include "platform/run/error_report.h"

namespace {

using namespace korvep;
using namespace korvep::gis;

constexpr std::string_view kUsage =
    "usage: korvep-dump [options] DIR | --text MAP SEARCH\n"
    "  (no option)       list the features of the map file and the search file\n"
    "  --index           list the entries of the index file\n"
    "  --check           check the files; exit status 1 when there is a problem\n"
    "  --export FILE     write the features through GDAL (format from the extension:\n"
    "                    .geojson .gpkg .shp .fgb .csv ...) as layers of areas (polygons with\n"
    "                    their holes), lines and sites, one feature a code, kind and file\n"
    "  -f FORMAT         the GDAL driver for --export (\"GPKG\", \"ESRI Shapefile\", ...)\n"
    "  --overwrite       replace an existing export file, or in a file of several layers\n"
    "                    (GeoPackage, ...) only the layers the export writes\n"
    "  --raw             export every record as it stands, one outline a polygon, from both\n"
    "                    files (what korvep-pack packs back into the same files)\n"
    "  -nln NAME         the export's layer NAME, or NAME_areas, NAME_lines and NAME_sites\n"
    "                    (not for a shapefile, whose files the export's name names)\n"
    "  -lco NAME=VALUE   a layer creation option of the GDAL driver (repeatable)\n"
    "  --at LON,LAT      the code of the area at the point as a click picks it (a line within\n"
    "                    3 pixels of the default screen when no area holds it), and its name;\n"
    "                    exit status 1 when there is none\n"
    "  --at -            the same for each LON,LAT line of standard input, one answer a line\n"
    "                    (\"none\" where there is nothing)\n"
    "  -h, --help        show this text\n"
    "  --version         show the version\n"
    "DIR holds korvep.map, korvep.dat and korvep.ndx; --text names the two files of the text\n"
    "variant (which has no index). The listing and --at show the names of korvep.names beside\n"
    "the map file when it is there.\n";

// What the command line asked for. An empty path or string means the option was not given. Either
// folder or the two text paths are filled, as text says, and once ParseOptions returns at most one
// of index, check, exportFile and the two forms of --at is set; with none of them the files are
// listed.
struct Options {
  std::filesystem::path folder;
  std::filesystem::path textMap;
  std::filesystem::path textSearch;
  bool text = false;
  bool index = false;
  bool check = false;
  std::filesystem::path exportFile;
  std::string format;
  bool overwrite = false;
  bool raw = false;
  std::string layerName;                  // -nln
  std::vector<std::string> layerOptions;  // -lco NAME=VALUE
  std::optional<std::pair<double, double>> at;
  bool atInput = false;  // --at -: the points from standard input
};

// "12.48,41.9": longitude, latitude.
std::optional<std::pair<double, double>> ParsePoint(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::string parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
  double values[2];
  for (int i = 0; i < 2; ++i) {
    char* end = nullptr;
    values[i] = std::strtod(parts[i].c_str(), &end);
    // strtod must use up the whole part: "41.9x" stops at the x and is refused, as is a third
    // number after another comma. An empty part would pass that test, with nothing left over, so
    // it has its own; "inf" and "nan" are numbers to strtod and fall to isfinite.
    if (parts[i].empty() || *end != 0 || !std::isfinite(values[i])) return std::nullopt;
  }
  return std::pair{values[0], values[1]};
}

// Registers a handler for each option, lets Parse run them, and then checks how the options go
// together, which the handlers cannot do because options may come in any order. The code after a
// failed check counts on Fail not coming back: positional[0] is read right after the size test.
Options ParseOptions(int argc, char** argv) {
  Options options;
  cli::Arguments arguments("korvep-dump", kUsage);
  arguments.Flag({"--text"}, [&] { options.text = true; });
  arguments.Flag({"--index"}, [&] { options.index = true; });
  arguments.Flag({"--check"}, [&] { options.check = true; });
  arguments.Value({"--export"}, [&](const std::string& file) { options.exportFile = file; });
  arguments.Value({"-f"}, [&](const std::string& format) { options.format = format; });
  arguments.Value({"--at"}, [&](const std::string& point) {
    if (options.at || options.atInput) {
      arguments.Fail(
          "--at is given twice; give one point, or --at - for points a line on "
          "standard input");
    }
    if (point == "-") {
      options.atInput = true;
      return;
    }
    options.at = ParsePoint(point);
    if (!options.at) arguments.Fail("--at takes LON,LAT in degrees, e.g. 12.48,41.9");
  });
  arguments.Flag({"--overwrite"}, [&] { options.overwrite = true; });
  arguments.Flag({"--raw"}, [&] { options.raw = true; });
  arguments.Value({"-nln"}, [&](const std::string& name) { options.layerName = name; });
  arguments.Value({"-lco"}, [&](const std::string& option) {
    // "=YES" has no name and is refused, while "NAME=" passes with an empty value. The find comes
    // first, so front() is not reached with an empty option.
    if (option.find('=') == std::string::npos || option.front() == '=') {
      arguments.Fail("-lco " + option + ": give NAME=VALUE");
    }
    options.layerOptions.push_back(option);
  });
  const std::vector<std::string> positional = arguments.Parse(argc, argv);
  if (options.text) {
    if (positional.size() != 2) arguments.Fail("--text takes the map file and the search file");
    options.textMap = positional[0];
    options.textSearch = positional[1];
    if (options.index) arguments.Fail("the text variant has no index");
  } else {
    if (positional.size() != 1) arguments.Fail("give one folder, or --text MAP SEARCH");
    options.folder = positional[0];
  }
  if (!options.format.empty() && options.exportFile.empty()) {
    arguments.Fail("-f goes with --export");
  }
  if ((options.raw || !options.layerName.empty() || !options.layerOptions.empty()) &&
      options.exportFile.empty()) {
    arguments.Fail("--raw, -nln and -lco go with --export");
  }
  // Each true condition counts as 1: --check with --index makes 2 and is refused, a lone --at
  // makes 1, and 0 stands for the listing.
  if (options.check + options.index + !options.exportFile.empty() +
          (options.at.has_value() || options.atInput) >
      1) {
    arguments.Fail("--check, --index, --export and --at go one at a time");
  }
  return options;
}

struct FileSet {
  std::filesystem::path map;
  std::filesystem::path search;
  std::filesystem::path index;  // empty for the text variant
  DataFile mapKind;
  DataFile searchKind;
  std::filesystem::path names;  // the names file beside the map file (there or not)
};

// Turns the options into the set of files the rest works on. The text variant leaves the index
// path empty, which is how Checker::Run and main know there is none. A text map given without a
// folder has an empty parent path, so its names file is looked for in the working folder.
FileSet FilesOf(const Options& options) {
  if (options.text) {
    return {options.textMap,    options.textSearch,    {},
            DataFile::kTextMap, DataFile::kTextSearch, options.textMap.parent_path() / kNamesFile};
  }
  return {options.folder / "korvep.map", options.folder / "korvep.dat",
          options.folder / "korvep.ndx", DataFile::kFramedMap,
          DataFile::kFixedSearch,        options.folder / kNamesFile};
}

// The names of the areas, as korvep reads them; none without the file, and none, with a
// warning, when it is broken.
AreaNames NamesOf(const FileSet& files) {
  std::ifstream in(files.names, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  AreaNames names(text, files.names.string());
  if (!names.problem().empty()) {
    std::cerr << "korvep-dump: warning: " << Escaped(names.problem()) << " (names not shown)\n";
  }
  return names;
}

// " Italy" for a named code, else "".
std::string NameOf(const AreaNames& names, std::int32_t first, std::int32_t second) {
  const AreaName* area = names.Of(first, second);
  return area != nullptr ? " " + Escaped(area->name) : "";
}

// A file as the command line named it, with its folder.
std::string Name(const std::filesystem::path& file) {
  return file.string();
}

std::string Real(float value) {
  char text[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same float, so
  // 41.9f shows as 41.9 and not with the digits a double would add. Such a text fits into 32
  // characters, which is why the error is dropped.
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  (void)error;
  return std::string(text, end);
}

std::string Place(const FeatureRead& feature) {
  // Only korvep.dat has record numbers, from 1 up; the 0 of the other files selects the feature's
  // position instead.
  return feature.record > 0 ? "record " + std::to_string(feature.record)
                            : "feature " + std::to_string(feature.ordinal);
}

std::string Trimmed(std::string report) {
  while (!report.empty() && report.back() == '\n') report.pop_back();
  return report;
}

// ---------------------------------------------------------------------------------------------
// Listing

int List(const FileSet& files) {
  const AreaNames names = NamesOf(files);
  const bool named = !names.names().empty();
  std::printf("%-18s %-14s %5s %6s %-4s %11s %8s %12s %12s %12s %12s%s\n", "file", "place", "first",
              "second", "kind", "mark", "points", "west", "south", "east", "north",
              named ? " name" : "");
  for (const auto& [file, kind] :
       {std::pair{files.map, files.mapKind}, std::pair{files.search, files.searchKind}}) {
    const std::string name = Name(file);
    // The file's extent, a row of its own after its features.
    std::size_t points = 0;
    // The infinities give way to the first feature's values, whatever they are.
    float box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};  // west, south, east, north
    std::string report = ReadFeatures(file, kind, [&](const FeatureRead& feature) {
      const auto [south, north] =
          std::minmax_element(feature.latitudes.begin(), feature.latitudes.end());
      const auto [west, east] =
          std::minmax_element(feature.longitudes.begin(), feature.longitudes.end());
      points += feature.latitudes.size();
      box[0] = std::min(box[0], *west);
      box[1] = std::min(box[1], *south);
      box[2] = std::max(box[2], *east);
      box[3] = std::max(box[3], *north);
      std::printf(
          "%-18s %-14s %5d %6d %-4s %11d %8zu %12s %12s %12s %12s%s\n", name.c_str(),
          Place(feature).c_str(), feature.firstNumber, feature.secondNumber,
          std::string(KindName(KindOf(feature.firstNumber, feature.latitudes.size()))).c_str(),
          feature.markFlag, feature.latitudes.size(), Real(*west).c_str(), Real(*south).c_str(),
          Real(*east).c_str(), Real(*north).c_str(),
          NameOf(names, feature.firstNumber, feature.secondNumber).c_str());
    });
    // Rows already printed stay, and the flush puts them ahead of the report when both streams go
    // to one terminal. A broken map file ends the listing before the search file is read.
    if (!report.empty()) {
      std::fflush(stdout);
      std::cerr << report;
      return 2;
    }
    // Without a point the box still holds its starting infinities, so the row is left out.
    if (points > 0) {
      std::printf("%-18s %-14s %5s %6s %-4s %11s %8zu %12s %12s %12s %12s\n", name.c_str(),
                  "extent", "-", "-", "-", "-", points, Real(box[0]).c_str(), Real(box[1]).c_str(),
                  Real(box[2]).c_str(), Real(box[3]).c_str());
    }
  }
  return 0;
}

// Prints the entries that could be read, also those before a failing read, and then the report
// with status 2. Nothing is compared with the search file here; that is the work of --check.
int ListIndex(const FileSet& files) {
  std::vector<IndexRecord> entries;
  std::string report = ReadIndex(files.index, entries);
  std::printf("%-8s %8s %5s %6s %12s %12s\n", "entry", "key", "first", "second", "FirstRecord",
              "LastRecord");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexRecord& entry = entries[i];
    // The key as the lookup forms it from the two numbers typed: first * 1000 + second, the
    // second taken as -99..999 where the key allows.
    std::int32_t first = entry.areaKey / 1000;
    std::int32_t second = entry.areaKey % 1000;
    // Key 24003 splits into 24 and 3 at once. Division rounds toward zero, so key -995, made from
    // -1 and 5, first gives 0 and -995; no code field holds that second number, and this step
    // turns the pair into -1 and 5.
    if (second < kCodeMin) {
      second += 1000;
      --first;
    }
    std::printf("%-8zu %8d %5d %6d %12d %12d\n", i + 1, entry.areaKey, first, second,
                entry.firstRecord, entry.lastRecord);
  }
  if (!report.empty()) {
    std::fflush(stdout);
    std::cerr << report;
    return 2;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Checking

class Checker {
 public:
  // Keeps a reference, so the file set must outlive the checker. The passes add to members that
  // later passes and Run read, which makes one checker good for one Run.
  explicit Checker(const FileSet& files) : files_(files) {}
  int Run();

 private:
  struct Header {
    std::int64_t record;
    std::int32_t firstNumber;
    std::int32_t secondNumber;
  };

  // Counts towards exit status 1, whereas a warning leaves it at 0.
  void Problem(const std::string& file, const std::string& text) {
    ++problems_;
    std::cout << Escaped(file) << ": " << Escaped(text) << "\n";
  }
  // A report from the program's readers is printed in their own words, without a file prefix, and
  // counts as one problem however many features went unread.
  void Report(const std::string& report) {
    ++problems_;
    std::cout << Trimmed(report) << "\n";
  }
  void Warning(const std::string& file, const std::string& text) {
    ++warnings_;
    std::cout << "warning: " << Escaped(file) << ": " << Escaped(text) << "\n";
  }

  void CheckPoints(const std::string& name, const FeatureRead& feature);
  void CheckMap();
  void CheckSearch();
  void CheckIndex();

  const FileSet& files_;
  std::size_t problems_ = 0;
  std::size_t warnings_ = 0;
  std::size_t mapFeatures_ = 0;
  struct MapCode {
    std::int64_t ordinal;  // the first feature with the code
    std::int32_t firstNumber;
    std::int32_t secondNumber;
  };
  // Kept by area key, so the warnings about codes missing from the search file come out in key
  // order and once a key.
  std::map<std::int32_t, MapCode> mapCodes_;
  std::vector<Header> searchHeaders_;
  // The positions in searchHeaders_ are added in file order, which makes front() the area's first
  // feature and back() its last.
  std::map<std::int32_t, std::vector<std::size_t>> searchAreas_;  // key -> headers
  std::size_t indexEntries_ = 0;
};

// A point that is no place on the earth (written by another tool, or by hand) is drawn nowhere
// or across the screen.
void Checker::CheckPoints(const std::string& name, const FeatureRead& feature) {
  for (std::size_t i = 0; i < feature.latitudes.size(); ++i) {
    // One message a feature is enough: the return keeps an outline with thousands of wrong points
    // from filling the output. Points are counted from 1.
    if (!OnTheEarth(feature.latitudes[i], feature.longitudes[i])) {
      Problem(name, Place(feature) + ": point " + std::to_string(i + 1) + ": " +
                        PointProblem(feature.latitudes[i], feature.longitudes[i]));
      return;
    }
  }
}

void Checker::CheckMap() {
  const std::string name = Name(files_.map);
  std::optional<std::int64_t> firstLine;
  std::int32_t lineFirst = 0, lineSecond = 0;
  // Counts the areas that stand after the first line, while the messages stop at 20: with 27 such
  // areas there are 20 messages and one that says 7 more.
  std::size_t misplaced = 0;
  std::string report = ReadFeatures(files_.map, files_.mapKind, [&](const FeatureRead& feature) {
    ++mapFeatures_;
    CheckPoints(name, feature);
    // emplace leaves an existing entry alone, so the ordinal stays that of the first feature with
    // the code.
    mapCodes_.emplace(AreaKeyOf(feature.firstNumber, feature.secondNumber),
                      MapCode{feature.ordinal, feature.firstNumber, feature.secondNumber});
    if (feature.firstNumber >= kFirstLineNumber) {
      if (!firstLine) {
        firstLine = feature.ordinal;
        lineFirst = feature.firstNumber;
        lineSecond = feature.secondNumber;
      }
    } else if (firstLine && ++misplaced <= 20) {
      Problem(name, "feature " + std::to_string(feature.ordinal) + ": area " +
                        CodeText(feature.firstNumber, feature.secondNumber) +
                        " stands after the line " + CodeText(lineFirst, lineSecond) +
                        " of feature " + std::to_string(*firstLine) +
                        "; the map pass stops there when lines and marked features are off");
    }
  });
  if (misplaced > 20) {
    Problem(name, std::to_string(misplaced - 20) + " more areas stand after a line");
  }
  // A file that breaks off half way still has the features before the break checked, and the
  // report comes after their messages.
  if (!report.empty()) Report(report);
}

void Checker::CheckSearch() {
  std::string report =
      ReadFeatures(files_.search, files_.searchKind, [&](const FeatureRead& feature) {
        CheckPoints(Name(files_.search), feature);
        // Taken before the header is added below, so size() is the position the header is about to
        // get; the other order would be off by one.
        searchAreas_[AreaKeyOf(feature.firstNumber, feature.secondNumber)].push_back(
            searchHeaders_.size());
        searchHeaders_.push_back({feature.record, feature.firstNumber, feature.secondNumber});
      });
  if (!report.empty()) Report(report);
  if (files_.searchKind == DataFile::kFixedSearch) {
    // The program never reads a part record, but one at the end means the file was cut.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(files_.search, error);
    // A file of 1003 bytes has 125 whole records, so the message names byte 1000 and 3 bytes after
    // it. When the size cannot be had, the check is left out.
    if (!error && size % 8 != 0) {
      Problem(Name(files_.search), "byte " + std::to_string(size - size % 8) + ": " +
                                       std::to_string(size % 8) +
                                       " bytes after the last whole record of 8 bytes");
    }
  }
}

void Checker::CheckIndex() {
  // Compares the index with the headers that CheckSearch collected, so it must run after it. Each
  // entry goes through tests that build on each other, and failing an early one ends the work on
  // that entry, because the later ones would look up headers that are not there or say the same
  // thing again. Codes of the search file without an entry come last.
  const std::string name = Name(files_.index);
  const std::string searchName = Name(files_.search);
  std::vector<IndexRecord> entries;
  std::string report = ReadIndex(files_.index, entries);
  if (!report.empty()) Report(report);
  indexEntries_ = entries.size();

  std::map<std::int64_t, std::size_t> headerAt;  // record -> header
  for (std::size_t i = 0; i < searchHeaders_.size(); ++i) headerAt[searchHeaders_[i].record] = i;
  auto codeAt = [&](std::int64_t record) {
    // at() throws for a record that starts no feature, so callers first make sure with
    // headerAt.count.
    const Header& header = searchHeaders_[headerAt.at(record)];
    return CodeText(header.firstNumber, header.secondNumber);
  };

  std::set<std::int32_t> indexed;
  std::optional<std::size_t> largest;  // the entry with the largest key so far
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexRecord& entry = entries[i];
    const std::string where = "entry " + std::to_string(i + 1);
    // An equal key fails too. With keys 7001, 24003, 9002, 30000 the third is reported and largest
    // stays on the second, so the fourth is measured against 24003 and passes. The skipped key is
    // not put into indexed: a code that has only this entry is reported once more below as not in
    // the index.
    if (largest && entry.areaKey <= entries[*largest].areaKey) {
      Problem(name, where + ": key " + std::to_string(entry.areaKey) + " stands after the key " +
                        std::to_string(entries[*largest].areaKey) + " of entry " +
                        std::to_string(*largest + 1) +
                        "; the entries must be in ascending key order, and the lookup never "
                        "reaches this one");
      continue;
    }
    largest = i;
    // Noted before the tests of the records, so a code whose entry has wrong records is not also
    // reported as missing from the index.
    indexed.insert(entry.areaKey);
    auto area = searchAreas_.find(entry.areaKey);
    if (area == searchAreas_.end()) {
      Problem(name, where + ": key " + std::to_string(entry.areaKey) + " has no feature in " +
                        searchName);
      continue;
    }
    const Header& firstHeader = searchHeaders_[area->second.front()];
    const Header& lastHeader = searchHeaders_[area->second.back()];
    const std::string code = CodeText(firstHeader.firstNumber, firstHeader.secondNumber);
    const std::string range = " (code " + code + ", records " + std::to_string(entry.firstRecord) +
                              " to " + std::to_string(entry.lastRecord) + ")";
    if (entry.firstRecord > entry.lastRecord) {
      Problem(name, where + range + ": FirstRecord is above LastRecord; the search reads nothing");
      continue;
    }
    // This test has to come before the next one, whose message looks up the record's code with
    // codeAt.
    if (headerAt.count(entry.firstRecord) == 0) {
      Problem(name, where + range + ": FirstRecord " + std::to_string(entry.firstRecord) +
                        " is not the record of a feature header in " + searchName +
                        " (the code's first header is at record " +
                        std::to_string(firstHeader.record) + ")");
      continue;
    }
    // A FirstRecord on a later header of the same code fails as well, since the search would start
    // past the features before it.
    if (entry.firstRecord != firstHeader.record) {
      Problem(name, where + range + ": FirstRecord " + std::to_string(entry.firstRecord) +
                        " holds code " + codeAt(entry.firstRecord) +
                        ", not the code's first feature at record " +
                        std::to_string(firstHeader.record));
      continue;
    }
    // The search as the program makes it over this range.
    std::vector<SearchHit> hits;
    std::string failure =
        SearchRange(files_.search, firstHeader.firstNumber, firstHeader.secondNumber,
                    entry.firstRecord, entry.lastRecord, hits);
    if (!failure.empty()) {
      Problem(name, where + range + ": the search fails: " + Trimmed(failure));
      continue;
    }
    std::set<std::int64_t> found;
    for (const SearchHit& hit : hits) {
      if (hit.wanted) found.insert(hit.record);
    }
    // A code with headers at 1, 40 and 90 but an entry of 1 to 40 gets a message for record 90.
    for (std::size_t h : area->second) {
      if (found.count(searchHeaders_[h].record) == 0) {
        Problem(name, where + range + ": the search does not reach the code's feature at record " +
                          std::to_string(searchHeaders_[h].record));
      }
    }
    // The opposite case, a LastRecord too far on: with the code's last header at 90 and an entry
    // up to 120, a header at 120 is read although it belongs to another code. The count test
    // guards codeAt, which needs a known header.
    if (!hits.empty() && hits.back().record != lastHeader.record &&
        headerAt.count(hits.back().record) != 0 && hits.back().record > lastHeader.record) {
      Problem(name, where + range + ": LastRecord " + std::to_string(entry.lastRecord) +
                        " reads on to the feature of code " + codeAt(hits.back().record) +
                        " at record " + std::to_string(hits.back().record) +
                        " (the code's last header is at record " +
                        std::to_string(lastHeader.record) + ")");
    }
  }
  for (const auto& [key, headers] : searchAreas_) {
    if (indexed.count(key) == 0) {
      const Header& header = searchHeaders_[headers.front()];
      Problem(searchName, "record " + std::to_string(header.record) + ": code " +
                              CodeText(header.firstNumber, header.secondNumber) + " is not in " +
                              name + "; a search for it finds nothing");
    }
  }
}

// Runs the passes in the order their data needs: the map and search passes fill the members that
// the index pass and the comparison below read. Codes that are in the map file but not in the
// search file are warnings and leave the status at 0; whatever was counted as a problem gives
// status 1, a file that could not be read included.
int Checker::Run() {
  CheckMap();
  CheckSearch();
  if (!files_.index.empty()) CheckIndex();
  std::size_t missing = 0;
  for (const auto& [key, code] : mapCodes_) {
    if (searchAreas_.count(key) != 0) continue;
    if (++missing > 20) continue;
    Warning(Name(files_.map), "feature " + std::to_string(code.ordinal) + ": code " +
                                  CodeText(code.firstNumber, code.secondNumber) + " is not in " +
                                  Name(files_.search) + "; a search for it finds nothing");
  }
  if (missing > 20) {
    Warning(Name(files_.map), std::to_string(missing - 20) + " more codes not in the search file");
  }
  if (problems_ > 0) {
    std::cout << problems_ << (problems_ == 1 ? " problem" : " problems") << "\n";
    return 1;
  }
  std::cout << "ok: " << Name(files_.map) << " " << mapFeatures_ << " features, "
            << Name(files_.search) << " " << searchHeaders_.size() << " features";
  if (!files_.index.empty())
    std::cout << ", " << Name(files_.index) << " " << indexEntries_ << " entries";
  if (warnings_ > 0) std::cout << ", " << warnings_ << (warnings_ == 1 ? " warning" : " warnings");
  std::cout << "\n";
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Export

class Exporter {
 public:
  Exporter(const Options& options, const FileSet& files) : options_(options), files_(files) {}
  int Run();

 private:
  // One layer a kind (shapefiles, formats of several layers) or one for all.
  bool LayerAKind() const { return oneKindPerLayer_ || (!options_.raw && severalLayers_); }
  OGRLayer* LayerFor(Kind kind);
  std::string LayerName(Kind kind) const;
  // Opens an existing file that holds several layers to replace only the export's layers in it;
  // false when the format holds one layer a file (the file is then replaced).
  bool OpenToReplaceLayers(GDALDriver* driver, const std::string& copy);
  bool Write(OGRLayer* layer, OGRFeature& out, const std::string& what);
  std::vector<std::unique_ptr<OutputFile>> CopyOut(
      const std::string& staging, const std::vector<std::filesystem::path>& outputs);
  bool Add(const FeatureRead& feature, std::string_view source);
  bool Add(GatheredFeature& feature);
  // The map file and the search file read whole and gathered; the report of a broken file.
  std::string Gather();

  const Options& options_;
  const FileSet& files_;
  std::string driverName_;
  bool oneKindPerLayer_ = false;
  bool severalLayers_ = false;
  std::filesystem::path datasetName_;
  std::unique_ptr<GDALDataset> dataset_;
  std::unique_ptr<OGRSpatialReference> degrees_ = Wgs84Degrees();
  // Indexed by kind, or slot 0 alone when one layer takes every kind. A layer is made when the
  // first feature needs it, so a kind without features gets none. The dataset owns the layers:
  // once dataset_ is closed these pointers are dead.
  OGRLayer* layers_[3] = {nullptr, nullptr, nullptr};
  // What went wrong with the output; empty means go on. Reports about broken input files travel as
  // return values instead.
  std::string failure_;
  std::size_t counts_[3] = {0, 0, 0};
  std::vector<GatheredFeature> gathered_;
  AreaNames names_;                        // gathered: the areas' names, when the folder has them
  bool kinds_[3] = {false, false, false};  // gathered: the kinds there are
  bool multi_[3] = {false, false, false};  // gathered: a kind with a multi-part feature
};

std::string Exporter::LayerName(Kind kind) const {
  // A shapefile holds one kind of geometry: FILE.shp becomes FILE_areas.shp, FILE_lines.shp and
  // FILE_sites.shp beside each other (FILE_area.shp ... with --raw).
  const std::string kinds = std::string(KindName(kind)) + (options_.raw ? "" : "s");
  // Returns before -nln is looked at, since a shapefile's layer name is also its file name and Run
  // derives the outputs from it.
  if (oneKindPerLayer_) return options_.exportFile.stem().string() + "_" + kinds;
  // -nln names the one layer, or goes before the kind of each.
  if (!LayerAKind()) return options_.layerName.empty() ? "korvep" : options_.layerName;
  return options_.layerName.empty() ? kinds : options_.layerName + "_" + kinds;
}

bool Exporter::OpenToReplaceLayers(GDALDriver* driver, const std::string& copy) {
  const char* drivers[] = {driver->GetDescription(), nullptr};
  CPLErrorReset();
  {
    // Opened read-only first and closed at the end of the block, to learn whether this driver can
    // read the file and holds several layers before anything is copied. The driver list keeps GDAL
    // from opening a file of another format.
    std::unique_ptr<GDALDataset> existing(GDALDataset::Open(
        options_.exportFile.string().c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr));
    if (!existing || !driver->GetMetadataItem(GDAL_DCAP_MULTIPLE_VECTOR_LAYERS)) return false;
  }
  // The file is changed as a copy in memory, which then replaces it whole.
  if (CPLCopyFile(copy.c_str(), options_.exportFile.string().c_str()) != 0) return false;
  std::unique_ptr<GDALDataset> existing(
      GDALDataset::Open(copy.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr));
  // Replacing a layer means deleting the old one and making a new one, so the copy must allow
  // both.
  if (!existing || !existing->TestCapability(ODsCCreateLayer) ||
      !existing->TestCapability(ODsCDeleteLayer)) {
    return false;
  }
  dataset_ = std::move(existing);
  return true;
}

OGRLayer* Exporter::LayerFor(Kind kind) {
  const int slot = LayerAKind() ? static_cast<int>(kind) : 0;
  if (layers_[slot]) return layers_[slot];
  const std::string name = LayerName(kind);
  // Stays unknown for a layer that may take several kinds, where each feature brings its own
  // geometry type. When a single-layer format gets a gathered export of lines alone, the kinds sum
  // to 1 and the layer still gets a line type.
  OGRwkbGeometryType type = wkbUnknown;
  // The raw form keeps one outline a polygon; gathered, a kind is multi when any feature is.
  const bool onlyKind = LayerAKind() || (!options_.raw && kinds_[0] + kinds_[1] + kinds_[2] == 1);
  if (onlyKind) {
    // In the raw form multi_ stays false, as Gather does not run, so a single type is chosen.
    const bool multi = multi_[static_cast<int>(kind)];
    type = kind == Kind::kArea   ? (multi ? wkbMultiPolygon : wkbPolygon)
           : kind == Kind::kLine ? (multi ? wkbMultiLineString : wkbLineString)
                                 : (multi ? wkbMultiPoint : wkbPoint);
  }
  CPLStringList layerOptions;
  if (driverName_ == "CSV") layerOptions.SetNameValue("GEOMETRY", "AS_WKT");
  // The features keep the order of the files (a spatial index would sort them).
  if (driverName_ == "FlatGeobuf") layerOptions.SetNameValue("SPATIAL_INDEX", "NO");
  for (const std::string& option : options_.layerOptions) layerOptions.AddString(option.c_str());
  CPLErrorReset();
  OGRLayer* layer = dataset_->CreateLayer(name.c_str(), degrees_.get(), type, layerOptions.List());
  if (!layer) {
    failure_ = Escaped(options_.exportFile.string()) + ": cannot make the layer " + name + ": " +
               LastGdalError();
    return nullptr;
  }
  for (const char* field : {"first", "second", "mark"}) {
    OGRFieldDefn definition(field, OFTInteger);
    layer->CreateField(&definition);
  }
  for (const char* field : {"kind", "source"}) {
    OGRFieldDefn definition(field, OFTString);
    definition.SetWidth(6);
    layer->CreateField(&definition);
  }
  // Names are loaded by Gather alone, so a raw export has no such column, and neither has one
  // without a names file.
  if (!names_.names().empty()) {
    OGRFieldDefn definition("name", OFTString);
    layer->CreateField(&definition);
  }
  layers_[slot] = layer;
  return layer;
}

bool Exporter::Write(OGRLayer* layer, OGRFeature& out, const std::string& what) {
  // Clears any older message, so that the reason given below belongs to this feature.
  CPLErrorReset();
  if (layer->CreateFeature(&out) != OGRERR_NONE) {
    failure_ =
        Escaped(options_.exportFile.string()) + ": cannot write " + what + ": " + LastGdalError();
    return false;
  }
  return true;
}

// Writes one record as it stands, for --raw: a point, an open line or a polygon of one ring. It is
// called from within the reading, so it leaves the reason of a failure in failure_. x is longitude
// and y latitude throughout, the order Wgs84Degrees sets for the layer.
bool Exporter::Add(const FeatureRead& feature, std::string_view source) {
  const Kind kind = KindOf(feature.firstNumber, feature.latitudes.size());
  OGRLayer* layer = LayerFor(kind);
  if (!layer) return false;
  OGRFeature out(layer->GetLayerDefn());
  out.SetField("first", feature.firstNumber);
  out.SetField("second", feature.secondNumber);
  out.SetField("mark", feature.markFlag);
  out.SetField("kind", std::string(KindName(kind)).c_str());
  out.SetField("source", std::string(source).c_str());
  const std::size_t count = feature.latitudes.size();
  if (kind == Kind::kSite) {
    out.SetGeometryDirectly(new OGRPoint(feature.longitudes[0], feature.latitudes[0]));
  } else if (kind == Kind::kLine) {
    auto* line = new OGRLineString;
    line->setNumPoints(static_cast<int>(count), FALSE);
    for (std::size_t i = 0; i < count; ++i) {
      line->setPoint(static_cast<int>(i), feature.longitudes[i], feature.latitudes[i]);
    }
    out.SetGeometryDirectly(line);
  } else {
    // The outline is drawn closed through its last point back to its first, so the ring
    // repeats the first point at its end, always: packing leaves exactly that point out again.
    auto* ring = new OGRLinearRing;
    // An outline of 3 points becomes a ring of 4: points 0, 1, 2 and 0 again.
    ring->setNumPoints(static_cast<int>(count + 1), FALSE);
    for (std::size_t i = 0; i <= count; ++i) {
      const std::size_t at = i == count ? 0 : i;
      ring->setPoint(static_cast<int>(i), feature.longitudes[at], feature.latitudes[at]);
    }
    auto* polygon = new OGRPolygon;
    // The Directly calls hand over ownership: the ring goes to the polygon, the polygon to the
    // feature, and out deletes them at its end.
    polygon->addRingDirectly(ring);
    out.SetGeometryDirectly(polygon);
  }
  if (!Write(layer, out,
             "the feature " + Place(feature) + " of the " + std::string(source) + " file")) {
    return false;
  }
  ++counts_[static_cast<int>(kind)];
  return true;
}

// Writes one gathered feature. Its geometry is moved out and not copied, so a feature can be added
// only once and is left without a geometry.
bool Exporter::Add(GatheredFeature& feature) {
  OGRLayer* layer = LayerFor(feature.kind);
  if (!layer) return false;
  OGRFeature out(layer->GetLayerDefn());
  out.SetField("first", feature.firstNumber);
  out.SetField("second", feature.secondNumber);
  out.SetField("mark", feature.markFlag);
  out.SetField("kind", std::string(KindName(feature.kind)).c_str());
  out.SetField("source", feature.source.c_str());
  if (const AreaName* name = names_.Of(feature.firstNumber, feature.secondNumber)) {
    out.SetField("name", name->name.c_str());
  }
  std::unique_ptr<OGRGeometry> geometry = std::move(feature.geometry);
  // A layer of multi-parts holds its single parts as multi-parts of one.
  if (multi_[static_cast<int>(feature.kind)] && !feature.multi) {
    // If one area of the export has several parts, the areas' type is multi-polygon, and a lone
    // polygon is wrapped into a multi-polygon of one. forceTo takes over the geometry it is given
    // and returns the one to keep, hence release and reset.
    const OGRwkbGeometryType collection = OGR_GT_GetCollection(geometry->getGeometryType());
    geometry.reset(OGRGeometryFactory::forceTo(geometry.release(), collection));
  }
  out.SetGeometryDirectly(geometry.release());
  if (!Write(layer, out,
             "the " + std::string(KindName(feature.kind)) + " " +
                 CodeText(feature.firstNumber, feature.secondNumber))) {
    return false;
  }
  ++counts_[static_cast<int>(feature.kind)];
  return true;
}

// Reads both files completely and merges them before any layer is made: a layer's geometry type is
// chosen when it is created, so kinds_ and multi_ must be known by then. It also means that a
// broken file is reported before the output is touched.
std::string Exporter::Gather() {
  std::vector<FeatureRead> map, search;
  for (auto& [path, kind, features] : {std::tuple{files_.map, files_.mapKind, &map},
                                       std::tuple{files_.search, files_.searchKind, &search}}) {
    std::vector<FeatureRead>* into = features;  // a lambda may not capture a structured binding
    std::string report = ReadFeatures(path, kind, [&](const FeatureRead& feature) {
      if (!feature.latitudes.empty()) into->push_back(feature);
    });
    if (!report.empty()) return report;
  }
  gathered_ = GatherFeatures(map, search);
  names_ = NamesOf(files_);
  for (const GatheredFeature& feature : gathered_) {
    kinds_[static_cast<int>(feature.kind)] = true;
    multi_[static_cast<int>(feature.kind)] |= feature.multi;
  }
  return "";
}

// Writes every file that GDAL made in `staging` beside the first output, then puts them all in
// place once all are whole; on failure nothing is put in place and failure_ says why.
std::vector<std::unique_ptr<OutputFile>> Exporter::CopyOut(
    const std::string& staging, const std::vector<std::filesystem::path>& outputs) {
  const std::filesystem::path folder =
      outputs.front().has_parent_path() ? outputs.front().parent_path() : ".";
  std::vector<std::unique_ptr<OutputFile>> files;
  char** names = VSIReadDir(staging.c_str());
  // GDAL may make several files for one export, such as .shx and .dbf beside a .shp, so the folder
  // is listed instead of going by the expected names. A null list ends the loop at once.
  for (char** name = names; name != nullptr && *name != nullptr; ++name) {
    const std::string source = staging + "/" + *name;
    vsi_l_offset size = 0;
    // FALSE leaves the bytes with GDAL's memory file, so the staging folder must stay until they
    // are copied; Run removes it after this call.
    GByte* bytes = VSIGetMemFileBuffer(source.c_str(), &size, FALSE);
    auto& out = files.emplace_back(std::make_unique<OutputFile>(folder / *name));
    if (bytes != nullptr) out->Write(bytes, static_cast<std::size_t>(size));
    // A failed file ends the copying; the loop below finds it and takes its reason.
    if (!out->Close()) break;
  }
  CSLDestroy(names);
  // The files are judged before the first rename, so a disk that fills up at the last file leaves
  // the earlier ones unrenamed.
  for (const auto& out : files) {
    if (!out->good()) {
      failure_ = Escaped(out->target().string()) + ": " + out->problem() + " (writing the export)";
      return {};
    }
  }
  for (const auto& out : files) {
    if (!out->Commit()) {
      failure_ = Escaped(out->target().string()) + ": " + out->problem() + " (writing the export)";
      return {};
    }
  }
  return files;
}

// Makes the export in stages, and a failure in one of them ends it with status 2: choose the
// driver, gather the features unless --raw, check the output names, build the dataset in memory,
// close it, and copy the files into the folder. Nothing is written to the folder before the
// copying, and the dataset must be closed by then, because some formats are complete only after
// that.
int Exporter::Run() {
  driverName_ = options_.format.empty() ? DriverForFile(options_.exportFile) : options_.format;
  const std::string file = options_.exportFile.string();
  if (driverName_.empty()) {
    std::cerr << "korvep-dump: " << Escaped(file)
              << ": the extension names no format; give one with -f (GPKG, GeoJSON, ...)\n";
    return 2;
  }
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName_.c_str());
  if (!driver || !driver->GetMetadataItem(GDAL_DCAP_VECTOR) ||
      !driver->GetMetadataItem(GDAL_DCAP_CREATE)) {
    std::cerr << "korvep-dump: " << Escaped(file) << ": GDAL has no driver \""
              << Escaped(driverName_) << "\" that writes vector data\n";
    return 2;
  }
  oneKindPerLayer_ = driverName_ == "ESRI Shapefile";
  severalLayers_ = driver->GetMetadataItem(GDAL_DCAP_MULTIPLE_VECTOR_LAYERS) != nullptr;
  if (!options_.raw) {
    const std::string report = Gather();
    if (!report.empty()) {
      std::cerr << report;
      return 2;
    }
  }
  datasetName_ = options_.exportFile;
  std::vector<std::filesystem::path> outputs{datasetName_};
  // FILE.shp stands for up to three shapefiles in its folder: data/roads.shp gives data as the
  // dataset name and roads_areas.shp, roads_lines.shp and roads_sites.shp as outputs. All three
  // names are checked below, whichever kinds turn up.
  if (oneKindPerLayer_ && options_.exportFile.has_extension()) {
    datasetName_ = options_.exportFile.has_parent_path() ? options_.exportFile.parent_path()
                                                         : std::filesystem::path(".");
    outputs.clear();
    for (Kind kind : {Kind::kArea, Kind::kLine, Kind::kSite}) {
      outputs.push_back(datasetName_ / (LayerName(kind) + ".shp"));
    }
  }
  bool exists = false;
  for (const std::filesystem::path& output : outputs) {
    const std::string why = WhyNotReplaceable(output);
    if (!why.empty()) {
      std::cerr << "korvep-dump: " << Escaped(output.string())
                << ": cannot write the export: " << why << "\n";
      return 2;
    }
    std::error_code ignored;
    if (std::filesystem::exists(output, ignored)) {
      if (!options_.overwrite) {
        std::cerr << "korvep-dump: " << Escaped(output.string())
                  << ": exists already (give --overwrite to replace it)\n";
        return 2;
      }
      exists = true;
    }
  }
  // GDAL writes the export in memory; it reaches the folder through OutputFile, each file whole
  // or not at all, so that a full disk or a signal leaves the old export as it was.
  const std::string staging = "/vsimem/korvep-dump-" + std::to_string(::getpid());
  VSIMkdir(staging.c_str(), 0755);
  CPLErrorReset();
  const std::string name = staging + "/" + options_.exportFile.filename().string();
  // In a file of several layers only the export's own are replaced.
  const bool updating = exists && !oneKindPerLayer_ && OpenToReplaceLayers(driver, name);
  if (updating) {
    // The other layers of the file stay; ours are made anew.
  } else if (oneKindPerLayer_ && options_.exportFile.has_extension()) {
    // The staging folder itself is the dataset, so each layer becomes a set of files in it. Sizes
    // of 0 and an unknown pixel type ask the driver for vector data.
    dataset_.reset(driver->Create(staging.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  } else {
    dataset_.reset(driver->Create(name.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  }
  if (!dataset_) {
    std::cerr << "korvep-dump: " << Escaped(file) << ": cannot be made: " << LastGdalError()
              << "\n";
    VSIRmdirRecursive(staging.c_str());
    return 2;
  }
  // A shapefile's writer turns rings round to its own winding, which would change the order of
  // an outline's points; in the raw form every outline is a polygon of its own, so the winding
  // says nothing and is kept.
  std::optional<CPLConfigOptionSetter> keepWinding;
  // keepWinding lasts until Run returns, past the closing of the dataset, and then puts the old
  // setting back.
  if (options_.raw) keepWinding.emplace("SHAPE_REWIND_ON_WRITE", "NO", true);
  // A driver without transactions answers with an error; the features are then written without one
  // and the commit below is skipped.
  const bool transaction = dataset_->StartTransaction() == OGRERR_NONE;
  if (updating) {
    for (Kind kind : {Kind::kArea, Kind::kLine, Kind::kSite}) {
      const std::string layer = LayerName(kind);
      // Counted down, because deleting a layer moves the later ones one place forward: going up,
      // the layer after a deleted one would be skipped. The names of all three kinds are tried, so
      // a kind without features this time does not keep its old layer.
      for (int i = dataset_->GetLayerCount() - 1; i >= 0; --i) {
        if (layer == dataset_->GetLayer(i)->GetName()) dataset_->DeleteLayer(i);
      }
    }
  }
  std::string report;
  if (options_.raw) {
    for (const auto& [path, kind, source] :
         {std::tuple{files_.map, files_.mapKind, "map"},
          std::tuple{files_.search, files_.searchKind, "search"}}) {
      const std::string_view origin = source;  // a lambda may not capture a structured binding
      report = ReadFeatures(path, kind, [&](const FeatureRead& feature) {
        // The reading cannot be stopped from here, so after a failure the rest of the file is read
        // and passed over.
        if (failure_.empty()) Add(feature, origin);
      });
      if (!report.empty() || !failure_.empty()) break;
    }
  } else {
    for (GatheredFeature& feature : gathered_) {
      if (!Add(feature)) break;
    }
  }
  if (transaction && dataset_->CommitTransaction() != OGRERR_NONE && failure_.empty()) {
    failure_ = Escaped(file) + ": cannot write: " + LastGdalError();
  }
  // Closing returns no result, so errors are cleared first and looked up afterwards. Warnings rank
  // below CE_Failure and do not stop the export.
  CPLErrorReset();
  dataset_->FlushCache();
  dataset_.reset();
  if (failure_.empty() && CPLGetLastErrorType() >= CE_Failure) {
    failure_ = Escaped(file) + ": cannot write: " + LastGdalError();
  }
  std::vector<std::unique_ptr<OutputFile>> written;
  if (report.empty() && failure_.empty()) written = CopyOut(staging, outputs);
  VSIRmdirRecursive(staging.c_str());
  if (!report.empty() || !failure_.empty()) {
    if (!report.empty()) std::cerr << report;
    if (!failure_.empty()) std::cerr << "korvep-dump: " << failure_ << "\n";
    return 2;
  }
  std::cout << "korvep-dump: " << cli::Counted(counts_[0] + counts_[1] + counts_[2], "feature")
            << " (" << cli::Counted(counts_[0], "area") << ", " << cli::Counted(counts_[1], "line")
            << ", " << cli::Counted(counts_[2], "site") << ") written to";
  for (const std::filesystem::path& output : outputs) {
    std::error_code ignored;
    if (std::filesystem::exists(output, ignored)) std::cout << " " << output.string();
  }
  std::cout << "\n";
  return 0;
}

// The default world window on the default 1024 x 768 screen: the size of a pixel in degrees.
constexpr double kPixelLon = (61.0 - -25.0) / 1023;
// The 1024 pixels across have 1023 steps between the first and the last, so a step is 86 / 1023,
// about 0.084 degrees, and down it is 41 / 767, about 0.053. The reach of 3 pixels for a line is
// then about 0.25 by 0.16 degrees.
constexpr double kPixelLat = (73.0 - 32.0) / 767;

// The code at a point, " line" for a line within reach, and the area's name when it has one.
std::string Answer(const AreaFound& found, const AreaNames& names) {
  if (!found.found) return "none";
  return CodeText(found.firstNumber, found.secondNumber) + (found.line ? " line" : "") +
         NameOf(names, found.firstNumber, found.secondNumber);
}

// Answers a single --at: status 2 with the report when the file cannot be read, 1 with "none", 0
// with a code. The names are read only once an area is found.
int PickPoint(const FileSet& files, double lon, double lat) {
  AreaFound found;
  const std::string report =
      PickAt(files.search, files.searchKind, lon, lat, kPixelLon, kPixelLat, found);
  if (!report.empty()) {
    std::cerr << report;
    return 2;
  }
  if (!found.found) {
    std::cout << "none\n";
    return 1;
  }
  std::cout << Answer(found, NamesOf(files)) << "\n";
  return 0;
}

// Standard input a line at a time, read in pieces as they come: before each wait for more, the
// answers so far go out, so that a program that writes a point and waits for its answer gets it.
class InputLines {
 public:
  // Gives the next line without its line end, or false when the input is used up. It serves lines
  // from the buffer and reads on only when no whole line is left there.
  bool Next(std::string& line) {
    for (;;) {
      const std::size_t end = buffer_.find('\n', at_);
      // The second half lets a last line without a line end through: if the input stops right
      // after "3,4", the end of input makes that a line. An empty rest is no line.
      if (end != std::string::npos || (ended_ && at_ < buffer_.size())) {
        const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
        line.assign(buffer_, at_, stop - at_);
        at_ = stop + 1;
        return true;
      }
      if (ended_) return false;
      // Used lines are dropped only before a read, once a piece; doing it once a line would move
      // the rest of the buffer each time.
      buffer_.erase(0, at_);
      at_ = 0;
      std::cout.flush();
      char piece[1 << 16];
      const ssize_t got = ::read(STDIN_FILENO, piece, sizeof piece);
      if (got < 0 && errno == EINTR) continue;
      // An error counts as the end of input, so what was already read still gets its answers; the
      // caller asks error() afterwards.
      if (got < 0) error_ = errno;
      if (got <= 0) {
        ended_ = true;
        continue;
      }
      buffer_.append(piece, static_cast<std::size_t>(got));
    }
  }
  int error() const { return error_; }

 private:
  std::string buffer_;
  // Where the next line starts in buffer_; it can stand one past the end, after a last line
  // without a line end.
  std::size_t at_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

// --at -: one answer a line, in the order of the points.
int PickPoints(const FileSet& files) {
  InputLines input;
  std::size_t lineNumber = 0;
  // Optional, since a blank line is wrong too and in a plain string would look like no bad line at
  // all.
  std::optional<std::string> bad;
  const auto next = [&](double& lon, double& lat) {
    std::string line;
    if (!input.Next(line)) return false;
    ++lineNumber;
    // ParsePoint wants the number to reach the end of the text, so the carriage return of a
    // Windows line end or a trailing space would make it refuse the point.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    const std::optional<std::pair<double, double>> point = ParsePoint(line);
    if (!point) {
      // Returning false ends the picking just as the end of input does; bad tells the two apart
      // afterwards. The points before the wrong line have had their answers.
      bad = line;
      return false;
    }
    lon = point->first;
    lat = point->second;
    return true;
  };
  const AreaNames names = NamesOf(files);
  const auto answer = [&](const AreaFound& found) { std::cout << Answer(found, names) << '\n'; };
  const std::string report =
      PickEach(files.search, files.searchKind, kPixelLon, kPixelLat, next, answer);
  std::cout.flush();
  if (!report.empty()) {
    std::cerr << report;
    return 2;
  }
  if (bad) {
    std::cerr << "korvep-dump: standard input: line " << lineNumber << ": \"" << Escaped(*bad)
              << "\" is not LON,LAT in degrees, e.g. 12.48,41.9 (reading the points of --at -)\n";
    return 2;
  }
  if (input.error() != 0) {
    std::cerr << "korvep-dump: standard input: " << std::strerror(input.error())
              << " (reading the points of --at -)\n";
    return 2;
  }
  // Points answered with none do not change the status, unlike a single --at.
  return 0;
}

}  // namespace

// ParseOptions has let through at most one action, so the order of these tests decides nothing;
// with none of them the files are listed. The status is that of the action: 1 for problems found
// by --check or no area at a single point, 2 for other actions that cannot read or write a file.
int main(int argc, char** argv) {
  korvep::InstallBusErrorHandler();
  Options options = ParseOptions(argc, argv);
  FileSet files = FilesOf(options);
  if (options.check) return Checker(files).Run();
  if (options.at) return PickPoint(files, options.at->first, options.at->second);
  if (options.atInput) return PickPoints(files);
  if (options.index) return ListIndex(files);
  if (!options.exportFile.empty()) {
    // No export may land on a file it is made from, under any name.
    for (const std::filesystem::path& input : {files.map, files.search, files.index}) {
      if (!input.empty()) NoteInput(input);
    }
    // The drivers must be registered before Run looks one up; the other actions do without this.
    InitGdal();
    return Exporter(options, files).Run();
  }
  return List(files);
}
