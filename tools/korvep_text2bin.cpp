// korvep-text2bin MAP.txt SEARCH.txt FOLDER
// Turns a map file and a search file of the text layout into the binary variant: FOLDER/korvep.map
// (framed), FOLDER/korvep.dat (8-byte records) and FOLDER/korvep.ndx (the index by area key).
// The text files are read by the program's own readers, so a broken one is refused with the
// report a run of korvep gives for it, and then nothing is written. The files are written by the
// writer of korvep-pack, in the orders the program relies on:
// - areas that stand after a line in the map file are moved before the lines, each named in a
//   warning (the map pass stops at the first line when lines and marked features are off; the
//   move changes which feature is drawn over which);
// - the features of one area that stand apart in the search file are gathered to the area's
//   first feature, keeping their order, and the areas are put in ascending key order, so that
//   the index has one entry per area and a search draws every feature of it.
// The SpareValue lines are not carried over (nothing reads them); the labels are numbered afresh.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "gis/feature_set.h"
#include "gis/gis_common.h"
#include "gis/program_reader.h"
#include "platform/files/input_file.h"
#include "platform/files/output_file.h"
#include "platform/run/error_report.h"

namespace {

using namespace korvep;
using namespace korvep::gis;

constexpr std::string_view kTool = "korvep-text2bin: ";
constexpr std::size_t kNamed = 20;  // places named of each kind before they are only counted

using cli::Counted;

// A feature's place in a text file: its number and the line of its header.
struct Place {
  std::int64_t ordinal = 0;
  std::int64_t line = 0;
  std::string text() const {
    return "feature " + std::to_string(ordinal) + " (line " + std::to_string(line) + ")";
  }
};

// The program's report names the file as a run in its folder does; the tool names it as given.
std::string AsGiven(std::string report, const std::filesystem::path& file) {
  while (!report.empty() && report.back() == '\n') report.pop_back();
  const std::string program = "korvep: " + file.filename().string() + ": ";
  if (report.compare(0, program.size(), program) == 0) {
    return std::string(kTool) + file.string() + ": " + report.substr(program.size());
  }
  return std::string(kTool) + report;
}

class Converter {
 public:
  bool Read(const std::filesystem::path& mapFile, const std::filesystem::path& searchFile);
  bool Write(const std::filesystem::path& folder);

 private:
  bool ReadFile(const std::filesystem::path& file, DataFile kind,
                const std::function<void(const FeatureRead&, const Place&)>& visit);
  void Named(std::size_t& count, const std::string& message) {
    if (++count <= kNamed) std::cerr << kTool << Escaped(message) << "\n";
  }

  FeatureSet set_;
  std::uint64_t mapPoints_ = 0;
  std::size_t movedAreas_ = 0;      // map areas that stood after a line
  std::size_t gathered_ = 0;        // search features that stood apart from their area
  std::size_t gatheredRuns_ = 0;    // the runs of them, each named
  std::size_t reorderedAreas_ = 0;  // search areas that came after a larger key
};

bool Converter::ReadFile(const std::filesystem::path& file, DataFile kind,
                         const std::function<void(const FeatureRead&, const Place&)>& visit) {
  const std::uint8_t target = kind == DataFile::kTextMap ? kMapFile : kSearchFile;
  std::int64_t nextLine = 1;
  std::string refusal;
  const std::string report = ReadFeatures(file, kind, [&](const FeatureRead& feature) {
    const Place place{feature.ordinal, nextLine};
    nextLine += 4 + static_cast<std::int64_t>(feature.latitudes.size());
    if (!refusal.empty()) return;
    const std::uint64_t start = set_.pointCount();
    for (std::size_t i = 0; i < feature.latitudes.size(); ++i) {
      set_.AddPoint(feature.latitudes[i], feature.longitudes[i]);
    }
    std::string problem =
        set_.AddFeature(feature.firstNumber, feature.secondNumber, feature.markFlag, target, start);
    if (!problem.empty()) {
      refusal = std::string(kTool) + file.string() + ": " + place.text() + ": " + problem;
      return;
    }
    visit(feature, place);
  });
  if (!report.empty()) {
    std::cerr << Escaped(AsGiven(report, file)) << "\n";
    return false;
  }
  if (!refusal.empty()) {
    std::cerr << Escaped(refusal) << "\n";
    return false;
  }
  return true;
}

bool Converter::Read(const std::filesystem::path& mapFile,
                     const std::filesystem::path& searchFile) {
  std::optional<std::pair<Place, std::string>> firstLine;
  if (!ReadFile(mapFile, DataFile::kTextMap, [&](const FeatureRead& feature, const Place& place) {
        const std::string code = CodeText(feature.firstNumber, feature.secondNumber);
        if (feature.firstNumber >= kFirstLineNumber) {
          if (!firstLine) firstLine.emplace(place, code);
        } else if (firstLine) {
          Named(movedAreas_, "warning: " + mapFile.string() + ": " + place.text() + ": area " +
                                 code + " stands after the line " + firstLine->second + " of " +
                                 firstLine->first.text() +
                                 "; moved before the lines, where the map pass needs it when "
                                 "lines and marked features are off");
        }
      })) {
    return false;
  }
  mapPoints_ = set_.pointCount();

  // The place of each area's first feature; the key of the run of features being read.
  std::map<std::int32_t, Place> areas;
  std::optional<std::int32_t> runKey;
  std::optional<std::int32_t> largestKey;
  bool straying = false;
  return ReadFile(
      searchFile, DataFile::kTextSearch, [&](const FeatureRead& feature, const Place& place) {
        const std::int32_t key = AreaKeyOf(feature.firstNumber, feature.secondNumber);
        if (runKey != key) {
          runKey = key;
          auto [area, first] = areas.emplace(key, place);
          straying = !first;
          if (straying) {
            Named(gatheredRuns_, "note: " + searchFile.string() + ": " + place.text() + ": area " +
                                     CodeText(feature.firstNumber, feature.secondNumber) +
                                     " stands apart from its " + area->second.text() +
                                     "; gathered to it");
          } else if (largestKey && key < *largestKey) {
            ++reorderedAreas_;
          }
          if (!largestKey || key > *largestKey) largestKey = key;
        }
        if (straying) ++gathered_;
      });
}

bool Converter::Write(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::cerr << kTool << Escaped(folder.string())
              << ": cannot make the folder: " << error.message() << "\n";
    return false;
  }
  const SetWritten written = WriteBinaryFiles(set_, folder);
  if (!written.good) {
    std::cerr << kTool << Escaped(written.failure) << "\n";
    return false;
  }
  if (movedAreas_ > kNamed) {
    std::cerr << kTool << movedAreas_ - kNamed << " more areas moved before the lines\n";
  }
  if (gatheredRuns_ > kNamed) {
    std::cerr << kTool << gatheredRuns_ - kNamed << " more places where an area was gathered\n";
  }
  std::cout << kTool << "map: " << Counted(written.mapFeatures, "feature") << ", "
            << Counted(mapPoints_, "point")
            << "; search: " << Counted(written.searchFeatures, "feature") << ", "
            << Counted(set_.pointCount() - mapPoints_, "point") << "; " << written.indexEntries
            << (written.indexEntries == 1 ? " index entry" : " index entries");
  if (movedAreas_ > 0)
    std::cout << "; " << Counted(movedAreas_, "area") << " moved before the lines";
  if (gathered_ > 0) {
    std::cout << "; " << Counted(gathered_, "feature") << " gathered to "
              << (gathered_ == 1 ? "its area" : "their areas");
  }
  if (reorderedAreas_ > 0) {
    std::cout << "; " << Counted(reorderedAreas_, "area") << " put in ascending key order";
  }
  std::cout << "; wrote";
  for (const std::string& name : written.files) std::cout << " " << name;
  std::cout << " in " << folder.string() << "\n";
  return true;
}

constexpr std::string_view kUsage =
    "usage: korvep-text2bin MAP.txt SEARCH.txt FOLDER | --help | --version\n"
    "Writes korvep.map, korvep.dat and korvep.ndx into FOLDER (made when missing) from a map file\n"
    "and a search file of the text layout.\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

}  // namespace

int main(int argc, char** argv) {
  korvep::InstallBusErrorHandler();
  const korvep::cli::Arguments arguments("korvep-text2bin", kUsage);
  const std::vector<std::string> words = arguments.Parse(argc, argv);
  if (words.size() != 3) arguments.Fail("want three arguments, MAP.txt SEARCH.txt FOLDER");
  // Neither input may be written over, under any name.
  korvep::NoteInput(words[0]);
  korvep::NoteInput(words[1]);
  Converter converter;
  if (!converter.Read(words[0], words[1])) return 2;
  if (!converter.Write(words[2])) return 2;
  return 0;
}
