#include <cassert>
#include <string>

#include "mapdata/area_code.h"
#include "mapdata/byte_order.h"
#include "mapdata/map_data_channel.h"
#include "mapdata/map_routines.h"
#include "platform/checked.h"
#include "platform/error_report.h"

namespace korvep {
namespace {

constexpr std::string_view kOperation = "reading a feature header";

bool DecodeNumber(std::string_view part, std::size_t first, std::int32_t& value,
                  AreaCodeFault& fault) {
  bool negative = false;
  bool signed_ = false;
  bool digits = false;
  std::size_t signAt = 0;
  std::int32_t number = 0;
  for (std::size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    if (c == ' ' || c == '_') continue;
    if (c == '+' || c == '-') {
      if (signed_ || digits) {
        fault = {first + i, "is a sign that does not stand before the digits"};
        return false;
      }
      signed_ = true;
      negative = c == '-';
      signAt = first + i;
      continue;
    }
    if (c < '0' || c > '9') {
      fault = {first + i, "is not a digit, a sign, a blank or an underscore"};
      return false;
    }
    number = number * 10 + (c - '0');
    digits = true;
  }
  if (signed_ && !digits) {
    fault = {signAt, "is a sign without digits"};
    return false;
  }
  value = negative ? -number : number;
  return true;
}

// Where a header starts, kept as numbers so that no text is made unless a report needs it.
struct HeaderPlace {
  MapLayout layout = MapLayout::kNone;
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

}  // namespace

bool DecodeAreaCode(std::string_view field, std::int32_t& firstNumber, std::int32_t& secondNumber,
                    AreaCodeFault& fault) {
  assert(field.size() == 6);
  std::int32_t first = 0;
  std::int32_t second = 0;
  if (!DecodeNumber(field.substr(0, 3), 1, first, fault) ||
      !DecodeNumber(field.substr(3, 3), 4, second, fault)) {
    return false;
  }
  firstNumber = first;
  secondNumber = second;
  return true;
}

void ReadFeatureHeader(std::int32_t& firstNumber, std::int32_t& secondNumber,
                       std::int32_t& pointCount, bool& endFlag, const bool& binaryVariant,
                       std::int32_t& markFlag, std::int32_t& recordNumber,
                       const std::int32_t& lastRecordNumber, const bool& recordNumberMode) {
  char code[6];
  std::int32_t mark;
  std::int32_t count;
  HeaderPlace place;
  const std::string* file;
  if (!binaryVariant) {
    TextMapFile& text = OpenTextFile();
    if (!text.ReadCodeField(code, kOperation)) {
      endFlag = true;
      return;
    }
    place = {MapLayout::kText, text.lineNumber(), 0};
    file = &text.name();
    DecodeCodeField(code, *file, place, firstNumber, secondNumber);
    mark = text.ReadInteger(kOperation);
    text.SkipLine(kOperation);
    count = text.ReadInteger(kOperation);
  } else if (recordNumberMode) {
    if (recordNumber > lastRecordNumber) {
      endFlag = true;
      return;
    }
    FixedRecordFile& fixed = OpenFixedFile();
    place = {MapLayout::kFixed, recordNumber, 0};
    file = &fixed.name();
    std::uint8_t bytes[6];
    fixed.ReadRecord(recordNumber, bytes, sizeof bytes, kOperation);
    for (std::size_t i = 0; i < sizeof code; ++i) code[i] = static_cast<char>(bytes[i]);
    DecodeCodeField(code, *file, place, firstNumber, secondNumber);
    fixed.ReadNext(bytes, 4, kOperation);
    mark = LoadInt32(bytes);
    fixed.ReadNext(bytes, 4, kOperation);  // SpareValue, never used
    fixed.ReadNext(bytes, 4, kOperation);
    count = LoadInt32(bytes);
  } else {
    FramedSequentialFile& framed = OpenFramedFile();
    place = {MapLayout::kFramed, framed.recordsRead() + 1,
             static_cast<std::int64_t>(framed.nextOffset())};
    file = &framed.name();
    std::uint8_t bytes[6];
    if (!framed.ReadRecord(bytes, sizeof bytes, kOperation, true)) {
      endFlag = true;
      return;
    }
    for (std::size_t i = 0; i < sizeof code; ++i) code[i] = static_cast<char>(bytes[i]);
    DecodeCodeField(code, *file, place, firstNumber, secondNumber);
    framed.ReadRecord(bytes, 4, kOperation);
    mark = LoadInt32(bytes);
    framed.ReadRecord(bytes, 4, kOperation);  // SpareValue, never used
    framed.ReadRecord(bytes, 4, kOperation);
    count = LoadInt32(bytes);
  }
  CheckPointCount(count, *file, place);
  endFlag = false;
  markFlag = mark;
  pointCount = count;
  if (binaryVariant && recordNumberMode) {
    recordNumber = CheckedAdd(CheckedAdd(recordNumber, count, "advancing the record number"), 4,
                              "advancing the record number");
  }
}

}  // namespace korvep
