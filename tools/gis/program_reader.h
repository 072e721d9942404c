#pragma once
// The map data files read by the program's own routines (the header reader, the point reader,
// the record skipping and the data channel they share), so that the tools see a file exactly as
// a run of korvep does and give its report word for word when a file is broken. This is the only
// place where the tools call those routines; everything else goes through the functions below.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mapdata/area_at.h"

namespace korvep::gis {

enum class DataFile {
  kFramedMap,    // korvep.map: framed, numbered points
  kFixedSearch,  // korvep.dat: 8-byte records, plain points
  kTextMap,      // text, numbered points
  kTextSearch,   // text, plain points
};

struct FeatureRead {
  std::int64_t ordinal = 0;  // 1 for the first feature of the file
  std::int64_t record = 0;   // korvep.dat: the header's record number; 0 in the other files
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  std::int32_t markFlag = 0;
  std::vector<float> latitudes;
  std::vector<float> longitudes;
};

// Reads every feature of `file` from its start to its end, as the map pass reads the map file
// (korvep.dat: header by header in record-number mode over the whole file), and hands each to
// `visit`. The report of the first read that fails, as the program writes it, or "".
std::string ReadFeatures(const std::filesystem::path& file, DataFile kind,
                         const std::function<void(const FeatureRead&)>& visit);

struct IndexRecord {
  std::int32_t areaKey = 0;
  std::int32_t firstRecord = 0;
  std::int32_t lastRecord = 0;
  bool operator==(const IndexRecord&) const = default;
};

// Every entry of an index file, read as the area lookup reads them; the report of the read that
// fails, or "".
std::string ReadIndex(const std::filesystem::path& file, std::vector<IndexRecord>& entries);

struct SearchHit {
  std::int64_t record = 0;  // the header's record number
  bool wanted = false;      // the header holds the wanted area code
};

// The search of korvep.dat for one area over an index entry's record range, as the program
// makes it once the lookup has found the entry, without drawing: every header read, in order.
// The report of the read that fails, or "".
std::string SearchRange(const std::filesystem::path& file, std::int32_t firstNumber,
                        std::int32_t secondNumber, std::int32_t firstRecord,
                        std::int32_t lastRecord, std::vector<SearchHit>& hits);

// The area at longitude `lon`, latitude `lat` of the search file `file` (korvep.dat or a text
// search file), as a run's window picks it; a pixel measures `pixelLon` by `pixelLat` degrees.
// The report of the read that fails, or "".
std::string PickAt(const std::filesystem::path& file, DataFile kind, double lon, double lat,
                   double pixelLon, double pixelLat, AreaFound& found);

// PickAt for each point that `next` gives (false: no more), over one reading of the file: each
// answer goes to `answer` in turn. The report of the read that fails, or "".
std::string PickEach(const std::filesystem::path& file, DataFile kind, double pixelLon,
                     double pixelLat, const std::function<bool(double&, double&)>& next,
                     const std::function<void(const AreaFound&)>& answer);

}  // namespace korvep::gis
