#pragma once
// The text variant of the map file and the search file: lines ended by LF or CRLF, numbers in
// free format (blanks or a comma between values, the rest of a line after the last value read is
// ignored).
//
//   line    content
//   1       AreaCode in characters 1..6 (a shorter line is blank-filled); the rest ignored
//   2       MarkFlag: an integer, the first value of the line
//   3       the SpareValue line: anything; read past
//   4       PointCount: an integer
//   5..     one point per line: label, latitude, longitude (map file: numbered) or
//           latitude, longitude (search file: plain)
//
// The end of the file is an ordinary end only where line 1 of a header would start.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mapdata/point_lines.h"
#include "platform/files/free_format.h"
#include "platform/files/input_file.h"

namespace korvep {

class TextMapFile {
 public:
  TextMapFile(std::string_view name, std::string_view operation);
  // The same layout from bytes in memory (which must outlive the reader), named `name`.
  TextMapFile(std::string_view name, std::string_view bytes, std::string_view operation);
  TextMapFile(const TextMapFile&) = delete;
  TextMapFile& operator=(const TextMapFile&) = delete;

  const std::string& name() const { return file_.name(); }
  // Where the next line starts: its byte offset and the lines before it. A reader that closed
  // the file opens it again and reads on from there.
  struct Place {
    std::size_t offset = 0;
    long long line = 0;
  };
  Place place() const { return {lines_.offset(file_.text()), reader_.lineNumber()}; }
  void ReadOnFrom(const Place& place) {
    lines_ = TextLines(file_.text().substr(std::min(place.offset, file_.text().size())));
    reader_.Restart(place.line);
  }
  // Lines consumed so far; the line just read when a read fails.
  long long lineNumber() const { return reader_.lineNumber(); }

  // The next line as the 6-character code field; false at the end of the file.
  bool ReadCodeField(char (&field)[6], std::string_view operation);
  std::int32_t ReadInteger(std::string_view operation);
  void SkipLine(std::string_view operation) { reader_.SkipLine(operation); }
  void SkipPoint(std::string_view operation) { SkipLine(operation); }
  void ReadPoint(bool numbered, float& latitude, float& longitude, std::string_view operation);
  // Up to `count` points as ReadPoint reads them, as long as each line is one of plain values;
  // stops before any other line, which ReadPoint then takes. The number read.
  std::int32_t ReadPoints(bool numbered, float* latitudes, float* longitudes, std::int32_t count);
  // All the next `count` points as ReadPoints reads them, or none: false, with nothing read,
  // where ReadPoints would stop before the last (a line for ReadPoint, or the end).
  bool TakePoints(bool numbered, float* latitudes, float* longitudes, std::int32_t count);
  // The bytes not read yet.
  std::size_t bytesLeft() const { return lines_.rest().size(); }

 private:
  InputFile file_;
  TextLines lines_;
  FreeFormatReader reader_;
  std::int32_t ReadRun(bool numbered, float* latitudes, float* longitudes, std::int32_t count);
  // The first run of points starts the reading ahead: a map's point lines are all of one kind.
  void StartReadingAhead(bool numbered) {
    if (!readingAhead_) readingAhead_ = points_.ReadAhead(numbered);
  }

  PointLines points_;
  bool readingAhead_ = false;
};

}  // namespace korvep
