#include "mapdata/feature_header.h"

#include <cassert>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>

#include "mapdata/area_code.h"
#include "mapdata/byte_order.h"
#include "mapdata/map_data_channel.h"
#include "platform/run/checked.h"
#include "platform/run/error_report.h"

namespace korvep {
namespace {

constexpr std::string_view kOperation = "reading a feature header";

// Where a header starts, kept as numbers so that no text is made unless a report needs it.
struct HeaderPlace {
  MapLayout layout = MapLayout::kText;
  std::int64_t record = 0;
  std::int64_t byte = 0;

  std::string Where() const {
    switch (layout) {
      case MapLayout::kFramed:
        return RecordWhere(record) + " at " + ByteWhere(byte);
      case MapLayout::kFixed:
        return RecordWhere(record);
      default:
        return LineWhere(record);
    }
  }
};

void DecodeCodeField(const char (&code)[6], const std::string& file, const HeaderPlace& place,
                     std::int32_t& firstNumber, std::int32_t& secondNumber) {
  AreaCodeFault fault;
  if (!DecodeAreaCode(std::string_view(code, sizeof code), firstNumber, secondNumber, fault)) {
    ReportError(file, place.Where(),
                "area code " + Quoted(std::string_view(code, sizeof code)) + ": character " +
                    std::to_string(fault.position) + " " +
                    Quoted(std::string_view(code + fault.position - 1, 1)) + " " +
                    std::string(fault.what),
                kOperation);
  }
}

// A count below 1 would read the file out of step (and, in record-number mode, a count of -4
// would read the same header for ever), so such a header is refused.
void CheckPointCount(std::int32_t pointCount, const std::string& file, const HeaderPlace& place) {
  if (pointCount < 1) {
    ReportError(file, place.Where(),
                "point count " + std::to_string(pointCount) + " of the header is below 1",
                kOperation);
  }
}

// What a header holds, and where it starts.
struct Header {
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  std::int32_t mark = 0;
  std::int32_t count = 0;
  HeaderPlace place;
  const std::string* file = nullptr;
};

// The binary header after its place is known: the code field's six bytes (decoded at once),
// then the mark, the spare value (never used) and the point count, four bytes each, each read
// by `readNext`.
template <typename ReadNext>
void DecodeBinaryHeader(const std::uint8_t (&bytes)[6], Header& header, ReadNext readNext) {
  char code[6];
  for (std::size_t i = 0; i < sizeof code; ++i) code[i] = static_cast<char>(bytes[i]);
  DecodeCodeField(code, *header.file, header.place, header.firstNumber, header.secondNumber);
  std::uint8_t value[4];
  readNext(value);
  header.mark = LoadInt32(value);
  readNext(value);  // SpareValue, never used
  readNext(value);
  header.count = LoadInt32(value);
}

// The header reading of each layout; false at the end of the data. The code field is decoded
// as soon as it is read, so that a broken code is reported before anything after it.
bool ReadHeaderOf(TextMapFile& text, Header& header, std::int32_t&, const std::int32_t&) {
  char code[6];
  if (!text.ReadCodeField(code, kOperation)) return false;
  header.place = {MapLayout::kText, text.lineNumber(), 0};
  header.file = &text.name();
  DecodeCodeField(code, *header.file, header.place, header.firstNumber, header.secondNumber);
  header.mark = text.ReadInteger(kOperation);
  text.SkipLine(kOperation);
  header.count = text.ReadInteger(kOperation);
  return true;
}

bool ReadHeaderOf(FixedRecordFile& fixed, Header& header, std::int32_t& recordNumber,
                  const std::int32_t& lastRecordNumber) {
  if (recordNumber > lastRecordNumber) return false;
  header.place = {MapLayout::kFixed, recordNumber, 0};
  header.file = &fixed.name();
  std::uint8_t bytes[6];
  fixed.ReadRecord(recordNumber, bytes, sizeof bytes, kOperation);
  DecodeBinaryHeader(bytes, header,
                     [&](std::uint8_t(&value)[4]) { fixed.ReadNext(value, 4, kOperation); });
  return true;
}

bool ReadHeaderOf(FramedSequentialFile& framed, Header& header, std::int32_t&,
                  const std::int32_t&) {
  header.place = {MapLayout::kFramed, framed.recordsRead() + 1,
                  static_cast<std::int64_t>(framed.nextOffset())};
  header.file = &framed.name();
  std::uint8_t bytes[6];
  std::uint8_t values[3][4];
  if (framed.ReadPlainHeader(bytes, values)) {
    std::size_t next = 0;
    DecodeBinaryHeader(bytes, header,
                       [&](std::uint8_t(&value)[4]) { std::memcpy(value, values[next++], 4); });
    return true;
  }
  if (!framed.ReadRecord(bytes, sizeof bytes, kOperation, true)) return false;
  DecodeBinaryHeader(bytes, header,
                     [&](std::uint8_t(&value)[4]) { framed.ReadRecord(value, 4, kOperation); });
  return true;
}

}  // namespace

bool ReadSoundHeader(FramedSequentialFile& file, std::int32_t& firstNumber,
                     std::int32_t& secondNumber, std::int32_t& pointCount, std::int32_t& markFlag) {
  const std::uint8_t* at = file.PlainHeader();
  if (at == nullptr || !DecodeSoundHeader(at, firstNumber, secondNumber, pointCount, markFlag)) {
    return false;
  }
  // Last: passing the header may give its page back, which a read after would map again.
  file.PassPlainHeader();
  return true;
}

void ReadFeatureHeader(std::int32_t& firstNumber, std::int32_t& secondNumber,
                       std::int32_t& pointCount, bool& endFlag, const bool& binaryVariant,
                       std::int32_t& markFlag, std::int32_t& recordNumber,
                       const std::int32_t& lastRecordNumber, const bool& recordNumberMode) {
  Header header;
  const bool read = std::visit(
      [&](auto& file) {
        if constexpr (std::is_same_v<decltype(file), std::monostate&>) {
          assert(false && "no map data file is open");
          return false;
        } else {
          return ReadHeaderOf(file, header, recordNumber, lastRecordNumber);
        }
      },
      OpenMapFile());
  // The variant and the mode name the layout that is open.
  assert(binaryVariant == !std::holds_alternative<TextMapFile>(OpenMapFile()));
  assert((binaryVariant && recordNumberMode) ==
         std::holds_alternative<FixedRecordFile>(OpenMapFile()));
  if (!read) {
    endFlag = true;
    return;
  }
  firstNumber = header.firstNumber;
  secondNumber = header.secondNumber;
  CheckPointCount(header.count, *header.file, header.place);
  endFlag = false;
  markFlag = header.mark;
  pointCount = header.count;
  if (binaryVariant && recordNumberMode) {
    // The header's count is the file's: a count that takes the next header past the last
    // record number is that header's fault, named with its place.
    std::int32_t next = 0;
    if (__builtin_add_overflow(recordNumber, header.count, &next) ||
        __builtin_add_overflow(next, 4, &next)) {
      ReportError(*header.file, header.place.Where(),
                  "integer overflow: point count " + std::to_string(header.count) +
                      " of the header puts the next header past record 2147483647",
                  "advancing the record number");
    }
    recordNumber = next;
  }
}

}  // namespace korvep
