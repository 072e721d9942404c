/*
 * Turns map features into the bytes of three layouts, text, framed records and fixed 8-byte
 * records, and builds the index over the fixed one. The builders only append to strings;
 * WriteDataFile alone touches the disk. For an index, FixedSearchFileBytes comes first: its header
 * record numbers go to IndexOfSearchFile with the same features in the same order, and the entries
 * from there to IndexFileBytes.
 */
#include "writers/layout_writer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "mapdata/area_code.h"
#include "platform/run/error_report.h"

namespace korvep {
namespace {

// Cuts or pads the code to exactly six characters, the width that the fixed layout's 8-byte code
// record counts on.
std::string CodeField(const WrittenFeature& feature) {
  std::string field = feature.areaCode.substr(0, 6);
  field.resize(6, ' ');
  return field;
}

// A given pointCount wins over the real number of points, so a header can state a count that
// differs from the points written after it.
std::int32_t CountOf(const WrittenFeature& feature) {
  return feature.pointCount ? *feature.pointCount
                            : static_cast<std::int32_t>(feature.points.size());
}

// Shifting the value out low byte first gives little-endian output whatever the byte order of the
// host.
void AppendUint32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

template <typename T>
void AppendNumber(std::string& out, T value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  assert(error == std::errc());
  // to_chars writes no terminating zero, so the text is taken up to the end it returned.
  out.append(text, end);
}

}  // namespace

std::string AreaCodeText(std::int32_t firstNumber, std::int32_t secondNumber) {
  // The range keeps each number within its three columns, sign included, so the text is exactly
  // six characters: 7 and 42 give "  7 42".
  assert(firstNumber >= -99 && firstNumber <= 999 && secondNumber >= -99 && secondNumber <= 999);
  char text[8];
  std::snprintf(text, sizeof text, "%3d%3d", static_cast<int>(firstNumber),
                static_cast<int>(secondNumber));
  return std::string(text, 6);
}

WrittenFeature MakeFeature(std::int32_t firstNumber, std::int32_t secondNumber,
                           std::vector<WrittenPoint> points, std::int32_t markFlag) {
  WrittenFeature feature;
  feature.areaCode = AreaCodeText(firstNumber, secondNumber);
  feature.markFlag = markFlag;
  feature.points = std::move(points);
  return feature;
}

void AppendTextFeature(std::string& out, const WrittenFeature& feature, bool numbered) {
  out += CodeField(feature);
  out += '\n';
  AppendNumber(out, feature.markFlag);
  out += '\n';
  AppendNumber(out, feature.spareValue);
  out += '\n';
  AppendNumber(out, CountOf(feature));
  out += '\n';
  AppendTextPoints(out, feature.points, numbered);
}

void AppendTextPoints(std::string& out, const std::vector<WrittenPoint>& points, bool numbered) {
  for (const WrittenPoint& point : points) {
    if (numbered) {
      AppendNumber(out, point.label);
      out += ' ';
    }
    // The shortest text that reads back as the same single-precision value.
    AppendNumber(out, point.latitude);
    out += ' ';
    AppendNumber(out, point.longitude);
    out += '\n';
  }
}

std::string TextMapFileBytes(const std::vector<WrittenFeature>& features, bool numbered) {
  std::string out;
  for (const WrittenFeature& feature : features) AppendTextFeature(out, feature, numbered);
  return out;
}

std::string Int32Bytes(std::int32_t value) {
  std::string out;
  AppendUint32(out, static_cast<std::uint32_t>(value));
  return out;
}

std::string RealBytes(float value) {
  std::string out;
  // The bit pattern is copied, not the value converted: 1.0f becomes the bytes 00 00 80 3F.
  AppendUint32(out, std::bit_cast<std::uint32_t>(value));
  return out;
}

std::string FramedBlock(std::uint8_t lead, std::string_view data, std::uint8_t trail) {
  std::string out;
  out += static_cast<char>(lead);
  out.append(data);
  out += static_cast<char>(trail);
  return out;
}

std::string FramedRecord(std::string_view data) {
  std::string out;
  // Data longer than 128 bytes is split: 300 bytes become two blocks of 128 framed by 129, then
  // one of 44 framed by 44. Exactly 128 bytes stay one block framed by 128, so 129 always means
  // that more follows. Empty data gives two zero bytes.
  while (data.size() > 128) {
    out += FramedBlock(129, data.substr(0, 128), 129);
    data.remove_prefix(128);
  }
  auto length = static_cast<std::uint8_t>(data.size());
  out += FramedBlock(length, data, length);
  return out;
}

void AppendFramedFeature(std::string& out, const WrittenFeature& feature) {
  out += FramedRecord(CodeField(feature));
  out += FramedRecord(Int32Bytes(feature.markFlag));
  out += FramedRecord(Int32Bytes(feature.spareValue));
  out += FramedRecord(Int32Bytes(CountOf(feature)));
  AppendFramedPoints(out, feature.points);
}

void AppendFramedPoints(std::string& out, const std::vector<WrittenPoint>& points) {
  for (const WrittenPoint& point : points) {
    // 12 is the length of the three 4-byte values, so this is the frame FramedRecord would put
    // around them.
    out += '\x0c';
    AppendUint32(out, static_cast<std::uint32_t>(point.label));
    AppendUint32(out, std::bit_cast<std::uint32_t>(point.latitude));
    AppendUint32(out, std::bit_cast<std::uint32_t>(point.longitude));
    out += '\x0c';
  }
}

std::string FramedMapFileBytes(const std::vector<WrittenFeature>& features, bool endByte) {
  std::string out(1, kFramedStartByte);
  for (const WrittenFeature& feature : features) AppendFramedFeature(out, feature);
  if (endByte) out += kFramedEndByte;
  return out;
}

std::int32_t AppendFixedFeature(std::string& out, const WrittenFeature& feature) {
  // Record numbers are counted from the length of out, so it must hold whole 8-byte records on
  // entry. A feature takes four records and one per point: with three points the first header is
  // record 1 and the next feature's is 8.
  assert(out.size() % 8 == 0);
  auto header = static_cast<std::int32_t>(out.size() / 8 + 1);
  std::string code = CodeField(feature);
  out += code;
  out.append(2, ' ');
  for (std::int32_t value : {feature.markFlag, feature.spareValue, CountOf(feature)}) {
    AppendUint32(out, static_cast<std::uint32_t>(value));
    // Four zero bytes fill each header value up to a whole record.
    AppendUint32(out, 0);
  }
  // A point is exactly one record here, which leaves no room for its label.
  for (const WrittenPoint& point : feature.points) {
    AppendUint32(out, std::bit_cast<std::uint32_t>(point.latitude));
    AppendUint32(out, std::bit_cast<std::uint32_t>(point.longitude));
  }
  return header;
}

FixedRecordLayout FixedSearchFileBytes(const std::vector<WrittenFeature>& features) {
  FixedRecordLayout layout;
  for (const WrittenFeature& feature : features) {
    layout.headerRecords.push_back(AppendFixedFeature(layout.bytes, feature));
  }
  return layout;
}

std::vector<IndexEntry> IndexOfSearchFile(const std::vector<WrittenFeature>& features,
                                          const std::vector<std::int32_t>& headerRecords) {
  assert(features.size() == headerRecords.size());
  std::vector<IndexEntry> entries;
  for (std::size_t i = 0; i < features.size(); ++i) {
    std::string code = CodeField(features[i]);
    // Underscores count as blanks for the key only; this is a copy, and the search file keeps
    // them.
    for (char& c : code) {
      if (c == '_') c = ' ';
    }
    std::int32_t first = 0;
    std::int32_t second = 0;
    AreaCodeFault fault;
    // Decoded outside the assert, so that first and second are still set when asserts are compiled
    // out.
    [[maybe_unused]] bool decoded = DecodeAreaCode(code, first, second, fault);
    assert(decoded && "an indexed feature needs a readable area code");
    std::int32_t key = first * 1000 + second;
    // Only neighbours with the same key share an entry. Keys 5, 5, 3, 5 with headers 1, 8, 15, 22
    // give 5 (1 to 8), 3 (15 to 15) and a second entry 5 (22 to 22), as a range across the gap
    // would take in the feature of key 3.
    if (!entries.empty() && entries.back().AreaKey == key) {
      entries.back().LastRecord = headerRecords[i];
    } else {
      entries.push_back({key, headerRecords[i], headerRecords[i]});
    }
  }
  // Stable, so that entries with equal keys stay in file order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return a.AreaKey < b.AreaKey; });
  return entries;
}

void AppendIndexEntry(std::string& out, const IndexEntry& entry) {
  out += '\x0c';
  AppendUint32(out, static_cast<std::uint32_t>(entry.AreaKey));
  AppendUint32(out, static_cast<std::uint32_t>(entry.FirstRecord));
  AppendUint32(out, static_cast<std::uint32_t>(entry.LastRecord));
  out += '\x0c';
}

std::string IndexFileBytes(const std::vector<IndexEntry>& entries, bool endByte) {
  std::string out(1, kFramedStartByte);
  for (const IndexEntry& entry : entries) AppendIndexEntry(out, entry);
  if (endByte) out += kFramedEndByte;
  return out;
}

void WriteDataFile(const std::filesystem::path& path, std::string_view bytes) {
  // Closed by its owner on every way out; the close after the writing is made here, as it
  // flushes and can fail.
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
  bool written =
      file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Saved before fclose can change errno; it is used only if the writing failed.
  int error = errno;
  // release() gives up ownership first, so that Closer does not close the file a second time. A
  // failed close counts only after a good write; otherwise the earlier error is the one reported.
  if (file != nullptr && std::fclose(file.release()) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    ReportError(path.string(), "", std::string("cannot write: ") + std::strerror(error),
                "writing a map data file");
  }
}

}  // namespace korvep
