/*
 * Reads the text map layout from a file or from bytes in memory through one cursor, lines_, which
 * the free-format reader and the quick point reader share. Header fields and single points go
 * through the free-format reader, while runs switch between the two. Before each code field and
 * after a run, the file is told how far the cursor has come.
 */
#include "mapdata/text_map_file.h"

namespace korvep {

// Members are built in declaration order, each from those before it, so the order in the class
// matters.
TextMapFile::TextMapFile(std::string_view name, std::string_view operation)
    : file_(name, operation),
      lines_(file_.text(), file_.descriptor()),
      reader_(lines_, file_.name()),
      points_(lines_, reader_, &file_) {
  reader_.RefuseEmptyValues();
}

TextMapFile::TextMapFile(std::string_view name, std::string_view bytes, std::string_view operation)
    : file_(name, bytes, operation),
      lines_(file_.text()),
      reader_(lines_, file_.name()),
      points_(lines_, reader_) {
  reader_.RefuseEmptyValues();
}

bool TextMapFile::ReadCodeField(char (&field)[6], std::string_view operation) {
  file_.Passed(lines_.offset(file_.text()));
  if (reader_.ReadField(field, sizeof field, operation, true) == ReadResult::kRead) return true;
  file_.CheckWhole(operation);
  return false;
}

std::int32_t TextMapFile::ReadInteger(std::string_view operation) {
  std::int32_t value = 0;
  const ValueSlot slots[] = {IntegerSlot(value)};
  reader_.Read(slots, operation);
  return value;
}

void TextMapFile::ReadPoint(bool numbered, float& latitude, float& longitude,
                            std::string_view operation) {
  if (numbered) {
    std::int32_t label = 0;
    const ValueSlot slots[] = {IntegerSlot(label), RealSlot(latitude), RealSlot(longitude)};
    reader_.Read(slots, operation);
  } else {
    const ValueSlot slots[] = {RealSlot(latitude), RealSlot(longitude)};
    reader_.Read(slots, operation);
  }
}

std::int32_t TextMapFile::ReadPoints(bool numbered, float* latitudes, float* longitudes,
                                     std::int32_t count) {
  const std::int32_t read = ReadRun(numbered, latitudes, longitudes, count);
  // A feature may be the whole file: its pages go back as the runs pass them, not only between
  // features.
  file_.Passed(lines_.offset(file_.text()));
  return read;
}

bool TextMapFile::TakePoints(bool numbered, float* latitudes, float* longitudes,
                             std::int32_t count) {
  // The snapshot below covers only the cursor and the line number, so a line still held by the
  // reader could not be put back.
  if (count < 1 || reader_.holdsLine()) return false;
  const TextLines before = lines_;
  const long long line = reader_.lineNumber();
  if (ReadRun(numbered, latitudes, longitudes, count) == count) {
    // Told only once the run is complete, because a rewind reads the same lines again. On failure
    // the arrays may already hold some points.
    file_.Passed(lines_.offset(file_.text()));
    return true;
  }
  // As it was: the lines are read again by ReadPoint (those the threads read ahead and the
  // reader took are then read by the reader itself).
  lines_ = before;
  reader_.Restart(line);
  return false;
}

std::int32_t TextMapFile::ReadRun(bool numbered, float* latitudes, float* longitudes,
                                  std::int32_t count) {
  std::int32_t label = 0;
  float latitude = 0.0f, longitude = 0.0f;
  const ValueSlot numberedSlots[] = {IntegerSlot(label), RealSlot(latitude), RealSlot(longitude)};
  const ValueSlot plainSlots[] = {RealSlot(latitude), RealSlot(longitude)};
  const std::span<const ValueSlot> slots =
      numbered ? std::span<const ValueSlot>(numberedSlots) : std::span<const ValueSlot>(plainSlots);
  StartReadingAhead(numbered);
  std::int32_t read = 0;
  while (read < count) {
    // With count 10, if this takes 6 points and the reader takes the seventh, the next pass asks
    // for 3 more at index 7.
    read += static_cast<std::int32_t>(points_.ReadMany(
        numbered, latitudes + read, longitudes + read, static_cast<std::size_t>(count - read)));
    if (read == count) break;
    if (!reader_.ReadPlainLineIfAny(slots)) break;
    // The slots fill the locals, so a point is stored only after its whole line was taken; the
    // label is dropped.
    latitudes[read] = latitude;
    longitudes[read] = longitude;
    ++read;
  }
  return read;
}

}  // namespace korvep
