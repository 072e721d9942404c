/*
 * Gathers features whose points stand in two shared arrays and writes them out as a binary or a
 * text set of files. A feature is added after its points, checked, and kept as a range into the
 * arrays, or refused and its points cut off again. Both writers ask the set for the order of a
 * file, turn one feature at a time into the layout writer's form and collect the bytes in a buffer
 * that the staged file empties. Write errors are not looked at along the way: Commit checks the
 * files once they are closed and then renames them.
 */
#include "gis/feature_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>

#include "gis/gis_common.h"
#include "gis/staged_file.h"
#include "writers/layout_writer.h"

namespace korvep::gis {
namespace {

constexpr std::string_view kBinaryOperation = "writing the binary files";
constexpr std::string_view kTextOperation = "writing the text files";

// Copies one feature's points into the layout writer's form. The label goes up before each point
// takes it and belongs to the caller, so it can run on over a file: after a first feature of 3
// points the next one starts at 4.
WrittenFeature Written(const FeatureSet& set, const SetFeature& feature, std::int32_t& label) {
  std::vector<WrittenPoint> points(feature.count);
  for (std::uint32_t i = 0; i < feature.count; ++i) {
    points[i].latitude = set.latitude(feature.start + i);
    points[i].longitude = set.longitude(feature.start + i);
    points[i].label = ++label;
  }
  return MakeFeature(feature.firstNumber, feature.secondNumber, std::move(points),
                     feature.markFlag);
}

// The callback may be left out, and calling an empty std::function would throw.
void Step(const WriteStep& written) {
  if (written) written();
}

// The first file of the set that cannot be written, or "": every file is checked before any is
// written, so that a name that cannot take its file (a folder, a device, an input) leaves the
// folder as it was.
bool Refused(std::initializer_list<StagedFile*> files, SetWritten& result,
             std::string_view operation) {
  for (StagedFile* file : files) {
    if (!file->good()) {
      result.failure = file->failure() + " (" + std::string(operation) + ")";
      return true;
    }
  }
  return false;
}

// Renames the written files into place, in order, once all are whole; the first that cannot be
// ends the writing.
void Commit(std::initializer_list<StagedFile*> files, SetWritten& result,
            std::string_view operation) {
  // Write errors during Take and Close come to light here, since the writers do not look at their
  // results. A rename that fails leaves good false, with the names already in place listed in
  // files.
  if (Refused(files, result, operation)) return;
  for (StagedFile* file : files) {
    if (!file->Commit()) {
      result.failure = file->failure() + " (" + std::string(operation) + ")";
      return;
    }
    result.files.push_back(file->target().filename().string());
  }
  result.good = true;
}

}  // namespace

bool OnTheEarth(double latitude, double longitude) {
  return std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180;  // false for NaN too
}

std::string PointProblem(double latitude, double longitude) {
  const auto shown = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return std::string(text);
  };
  const std::string point =
      "latitude " + shown(latitude) + ", longitude " + shown(longitude) + ": ";
  // This test comes first because NaN would pass the two range tests below and infinity would be
  // reported as a mere range error.
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
    return point + "not a finite number of degrees";
  }
  if (std::fabs(latitude) > 90) return point + "the latitude is outside -90..90";
  if (std::fabs(longitude) > 180) return point + "the longitude is outside -180..180";
  return "";
}

std::string FeatureSet::AddFeature(std::int32_t firstNumber, std::int32_t secondNumber,
                                   std::int32_t markFlag, std::uint8_t files, std::uint64_t start) {
  // The caller passes as start the pointCount() from before the feature's first point; the
  // difference is unsigned, so start may not be larger than the size.
  const std::uint64_t count = latitudes_.size() - start;
  std::string problem;
  for (std::int32_t number : {firstNumber, secondNumber}) {
    if (number < kCodeMin || number > kCodeMax) {
      problem =
          "number " + std::to_string(number) + " is outside -99..999, what the code field holds";
    }
  }
  if (count == 0) problem = "no point";
  // The checks overwrite each other's text, so the last one that applies is reported. badPoint_
  // counts over the whole set: with start 100, a bad point at 102 is named point 3.
  if (badPoint_ != kNoBadPoint) {
    problem = "point " + std::to_string(badPoint_ - start + 1) + ": " +
              PointProblem(badLatitude_, badLongitude_);
    // AddPoint notes a point only while none is noted, so without this reset the next feature
    // would be refused for a point of this one.
    badPoint_ = kNoBadPoint;
  }
  // Four header records and the points must stay countable by a 32-bit record number.
  if (count > INT32_MAX / 2) {
    problem = "a part of " + std::to_string(count) + " points is more than a feature holds";
  }
  if (!problem.empty()) {
    latitudes_.resize(start);
    longitudes_.resize(start);
    return problem;
  }
  // The casts lose nothing: both numbers are within -99..999 and the count is at most 1073741823.
  features_.push_back({static_cast<std::int16_t>(firstNumber),
                       static_cast<std::int16_t>(secondNumber), files, markFlag, start,
                       static_cast<std::uint32_t>(count)});
  return "";
}

std::vector<std::uint32_t> FeatureSet::MapOrder() const {
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < features_.size(); ++i) {
    if (features_[i].files & kMapFile) order.push_back(i);
  }
  // Areas before lines: the map pass stops at the first line when it draws no lines.
  std::stable_partition(order.begin(), order.end(), [&](std::uint32_t i) {
    // First numbers 150, 24, 142, 7 come out as 24, 7, 150, 142.
    return features_[i].firstNumber < kFirstLineNumber;
  });
  return order;
}

std::vector<std::uint32_t> FeatureSet::SearchOrder() const {
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < features_.size(); ++i) {
    if (features_[i].files & kSearchFile) order.push_back(i);
  }
  // Each area's features together, the areas in ascending key order, as the index needs.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    // Codes 24 3, 7 1 and 24 3 at positions 0, 1 and 2 have the keys 24003, 7001 and 24003, which
    // gives the order 1, 0, 2.
    return AreaKeyOf(features_[a].firstNumber, features_[a].secondNumber) <
           AreaKeyOf(features_[b].firstNumber, features_[b].secondNumber);
  });
  return order;
}

SetWritten WriteBinaryFiles(const FeatureSet& set, const std::filesystem::path& folder,
                            const WriteStep& written) {
  SetWritten result;
  StagedFile map(folder / "korvep.map");
  StagedFile search(folder / "korvep.dat");
  StagedFile index(folder / "korvep.ndx");
  if (Refused({&map, &search, &index}, result, kBinaryOperation)) return result;
  std::string buffer(1, kFramedStartByte);
  std::int32_t label = 0;

  for (std::uint32_t i : set.MapOrder()) {
    AppendFramedFeature(buffer, Written(set, set.features()[i], label));
    map.Take(buffer);
    ++result.mapFeatures;
    Step(written);
  }
  buffer += kFramedEndByte;
  // Close empties the buffer, so the search file starts from nothing although it uses the same
  // one.
  map.Close(buffer);

  std::string indexBytes;
  std::int64_t recordsWritten = 0;
  // The index entry of the area being written, held back until the key changes because its
  // LastRecord still grows: headers at 1, 40 and 90 give one entry of 1 to 90.
  std::optional<IndexEntry> entry;
  for (std::uint32_t i : set.SearchOrder()) {
    Step(written);
    const SetFeature& feature = set.features()[i];
    std::int32_t unused = 0;
    // The call counts within the buffer, so the records already handed over are added.
    const std::int64_t header =
        recordsWritten + AppendFixedFeature(buffer, Written(set, feature, unused));
    if (header > INT32_MAX) {
      result.failure =
          search.target().string() + ": more records than a 32-bit record number counts";
      return result;
    }
    ++result.searchFeatures;
    const std::int32_t key = AreaKeyOf(feature.firstNumber, feature.secondNumber);
    if (entry && entry->AreaKey == key) {
      entry->LastRecord = static_cast<std::int32_t>(header);
    } else {
      if (entry) {
        AppendIndexEntry(indexBytes, *entry);
        ++result.indexEntries;
      }
      entry = IndexEntry{key, static_cast<std::int32_t>(header), static_cast<std::int32_t>(header)};
    }
    // Emptied here with force instead of by Take's own limit, so that recordsWritten and the
    // buffer change together: 1048640 bytes add 131080 records of 8.
    if (buffer.size() >= (std::size_t{1} << 20)) {
      recordsWritten += static_cast<std::int64_t>(buffer.size() / 8);
      search.Take(buffer, true);
    }
  }
  // The loop adds an entry only when the next key arrives, so the last one is still open here.
  if (entry) {
    AppendIndexEntry(indexBytes, *entry);
    ++result.indexEntries;
  }
  search.Close(buffer);
  std::string indexFile(1, kFramedStartByte);
  indexFile += indexBytes;
  indexFile += kFramedEndByte;
  index.Close(indexFile);
  Commit({&map, &search, &index}, result, kBinaryOperation);
  return result;
}

SetWritten WriteTextFiles(const FeatureSet& set, const std::filesystem::path& folder,
                          const WriteStep& written) {
  SetWritten result;
  StagedFile map(folder / "korvep-map.txt");
  StagedFile search(folder / "korvep-search.txt");
  StagedFile sibling(folder / "vasko.cfg");
  if (Refused({&map, &search, &sibling}, result, kTextOperation)) return result;
  std::string buffer;
  std::int32_t label = 0;

  for (std::uint32_t i : set.MapOrder()) {
    AppendTextFeature(buffer, Written(set, set.features()[i], label), /*numbered=*/true);
    map.Take(buffer);
    ++result.mapFeatures;
    Step(written);
  }
  map.Close(buffer);
  for (std::uint32_t i : set.SearchOrder()) {
    Step(written);
    std::int32_t unused = 0;
    AppendTextFeature(buffer, Written(set, set.features()[i], unused), /*numbered=*/false);
    search.Take(buffer);
    ++result.searchFeatures;
  }
  search.Close(buffer);
  // korvep reads only lines 16 (the search file) and 18 (the map file) of the sibling program's
  // configuration; the other lines are that program's own.
  std::string lines;
  for (int line = 1; line <= 18; ++line) {
    lines += line == 16 ? "korvep-search.txt" : line == 18 ? "korvep-map.txt" : "-";
    lines += '\n';
  }
  sibling.Close(lines);
  Commit({&map, &search, &sibling}, result, kTextOperation);
  return result;
}

}  // namespace korvep::gis
