#pragma once
// Writes map data files in the three layouts the program reads (text, framed sequential, fixed
// record) and index files, from features held in memory. The program itself never writes its
// data files; the tests, the benchmarks and the converter tools make theirs with this writer.
// Besides whole files it offers the pieces (one framed block with any length bytes, the start
// and end bytes, a feature appended to a buffer) so that broken files can be put together and
// large files written a piece at a time.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/framed_bytes.h"

namespace korvep {

struct WrittenPoint {
  float latitude = 0;
  float longitude = 0;
  std::int32_t label = 0;  // numbered form only
};

struct WrittenFeature {
  std::string areaCode;  // the field as it stands in the file; cut or blank-filled to 6
  std::int32_t markFlag = 0;
  std::int32_t spareValue = 0;
  std::vector<WrittenPoint> points;
  std::optional<std::int32_t> pointCount;  // written instead of points.size() when set
};

// (7, 12) -> "  7 12": each number right-justified in three characters.
std::string AreaCodeText(std::int32_t firstNumber, std::int32_t secondNumber);
WrittenFeature MakeFeature(std::int32_t firstNumber, std::int32_t secondNumber,
                           std::vector<WrittenPoint> points, std::int32_t markFlag = 0);

// Text variant: numbered points (map file) carry their label, plain ones (search file) not.
void AppendTextFeature(std::string& out, const WrittenFeature& feature, bool numbered);
// The point lines alone, for a feature written a piece at a time (its pointCount set).
void AppendTextPoints(std::string& out, const std::vector<WrittenPoint>& points, bool numbered);
std::string TextMapFileBytes(const std::vector<WrittenFeature>& features, bool numbered);

// Framed sequential layout.
// The start and end bytes as characters of a file's bytes.
inline constexpr char kFramedStartByte = static_cast<char>(kFramedStart);
inline constexpr char kFramedEndByte = static_cast<char>(kFramedEnd);
std::string Int32Bytes(std::int32_t value);
std::string RealBytes(float value);
// One block with the length bytes given, whatever the data.
std::string FramedBlock(std::uint8_t lead, std::string_view data, std::uint8_t trail);
// One logical record: blocks of 128 bytes marked 129, then the last block.
std::string FramedRecord(std::string_view data);
// A header (four records) and numbered point records.
void AppendFramedFeature(std::string& out, const WrittenFeature& feature);
// The point blocks alone, for a feature written a piece at a time (its pointCount set).
void AppendFramedPoints(std::string& out, const std::vector<WrittenPoint>& points);
std::string FramedMapFileBytes(const std::vector<WrittenFeature>& features, bool endByte = true);

// Fixed-record layout (8-byte records, plain points). Appending to `out` puts the header at
// record out.size() / 8 + 1, which is returned.
std::int32_t AppendFixedFeature(std::string& out, const WrittenFeature& feature);
struct FixedRecordLayout {
  std::string bytes;
  std::vector<std::int32_t> headerRecords;  // one per feature
};
FixedRecordLayout FixedSearchFileBytes(const std::vector<WrittenFeature>& features);

// Index file: framed records of three int32.
struct IndexEntry {
  std::int32_t AreaKey = 0;
  std::int32_t FirstRecord = 0;
  std::int32_t LastRecord = 0;
};
// One entry per run of consecutive features with the same area code, in ascending key order;
// LastRecord is the header record of the run's last feature.
std::vector<IndexEntry> IndexOfSearchFile(const std::vector<WrittenFeature>& features,
                                          const std::vector<std::int32_t>& headerRecords);
void AppendIndexEntry(std::string& out, const IndexEntry& entry);
std::string IndexFileBytes(const std::vector<IndexEntry>& entries, bool endByte = true);

// Writes bytes to a file, replacing it; a failure ends the run with a report.
void WriteDataFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace korvep
