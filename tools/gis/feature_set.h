#pragma once
// The features of a set of map data files, held in memory until they are written, and the one
// writer of korvep-pack and korvep-text2bin. The writer gives each file the order the program
// relies on: in the map file every area (first number below 142) before every line, each kind in
// the order it was added; in the search file each area's features together in the order they were
// added, the areas in ascending key order, so that one index entry per area covers all of its
// features. The index is built from the search file as it is written. Every file is written under
// a temporary name and renamed into place only when all of them are whole. Needs no GDAL.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvep::gis {

// Which files a feature goes into.
inline constexpr std::uint8_t kMapFile = 1;
inline constexpr std::uint8_t kSearchFile = 2;

// One feature to write: its code and where its points stand in the point arrays.
struct SetFeature {
  std::int16_t firstNumber;
  std::int16_t secondNumber;
  std::uint8_t files;  // kMapFile | kSearchFile
  std::int32_t markFlag;
  std::uint64_t start;
  std::uint32_t count;
};

// A latitude and longitude in degrees that name a place: finite, latitude within -90..90 and
// longitude within -180..180.
bool OnTheEarth(double latitude, double longitude);
// Why a point is no place, e.g. "latitude inf is not a finite number", or "".
std::string PointProblem(double latitude, double longitude);

class FeatureSet {
 public:
  // The points of the next feature are appended first, then the feature is added.
  // A point that is no place on the earth (not finite, |latitude| above 90 or |longitude| above
  // 180) makes AddFeature refuse the feature, naming the point.
  void AddPoint(double latitude, double longitude) {
    if (badPoint_ == kNoBadPoint && !OnTheEarth(latitude, longitude)) {
      badPoint_ = latitudes_.size();
      badLatitude_ = latitude;
      badLongitude_ = longitude;
    }
    latitudes_.push_back(static_cast<float>(latitude));
    longitudes_.push_back(static_cast<float>(longitude));
  }
  std::uint64_t pointCount() const { return latitudes_.size(); }
  // Adds the feature made of the points appended since `start`. "" or the reason it cannot be
  // written (a number outside what the code field holds, no point, more points than a feature
  // holds); a refused feature's points are dropped.
  std::string AddFeature(std::int32_t firstNumber, std::int32_t secondNumber, std::int32_t markFlag,
                         std::uint8_t files, std::uint64_t start);

  const std::vector<SetFeature>& features() const { return features_; }
  float latitude(std::uint64_t point) const { return latitudes_[point]; }
  float longitude(std::uint64_t point) const { return longitudes_[point]; }

  // The features of each file, as positions in features(), in the order they are written.
  std::vector<std::uint32_t> MapOrder() const;
  std::vector<std::uint32_t> SearchOrder() const;

 private:
  std::vector<SetFeature> features_;
  std::vector<float> latitudes_;
  std::vector<float> longitudes_;
  static constexpr std::uint64_t kNoBadPoint = UINT64_MAX;
  std::uint64_t badPoint_ = kNoBadPoint;  // the first point of the next feature that is no place
  double badLatitude_ = 0, badLongitude_ = 0;
};

struct SetWritten {
  bool good = false;
  std::string failure;             // when not good: what failed, naming the file
  std::vector<std::string> files;  // the names renamed into place, in order
  std::size_t mapFeatures = 0;     // features written into the map file
  std::size_t searchFeatures = 0;  // features written into the search file
  std::size_t indexEntries = 0;    // binary variant: entries of korvep.ndx
};

// `written` is called once for each feature written into a file (for a progress display).
using WriteStep = std::function<void()>;

// korvep.map, korvep.dat and korvep.ndx in `folder`, which exists.
SetWritten WriteBinaryFiles(const FeatureSet& set, const std::filesystem::path& folder,
                            const WriteStep& written = {});
// korvep-map.txt, korvep-search.txt and a vasko.cfg naming them, in `folder`, which exists.
SetWritten WriteTextFiles(const FeatureSet& set, const std::filesystem::path& folder,
                          const WriteStep& written = {});

}  // namespace korvep::gis
