/*
 * Reads point coordinates from whichever map data file is open, trying framed, then fixed-record,
 * then text. One routine takes a single point from any of the three. The other takes a run and
 * returns how many points it stored, so a count below the one asked leaves the remainder to single
 * reads.
 */
#include <cassert>

#include "mapdata/map_data_channel.h"
#include "mapdata/map_routines.h"

namespace korvep {

void ReadPoint(bool numberedPoints, bool binaryVariant, float& latitude, float& longitude) {
  static constexpr std::string_view kOperation = "reading a point";
  if (FramedSequentialFile* framed = openMapFiles.framed) {
    assert(binaryVariant);
    if (numberedPoints) {
      framed->ReadNumberedPoint(latitude, longitude, kOperation);
    } else {
      std::uint8_t bytes[8];
      framed->ReadRecord(bytes, sizeof bytes, kOperation);
      // An unlabelled record is 8 bytes: latitude in bytes 0 to 3, longitude in bytes 4 to 7.
      latitude = LoadReal(bytes);
      longitude = LoadReal(bytes + 4);
    }
  } else if (FixedRecordFile* fixed = openMapFiles.fixed) {
    assert(binaryVariant);
    if (numberedPoints) {
      // The label does not fit an 8-byte record: this read fails as a record too short.
      std::uint8_t bytes[12];
      fixed->ReadNext(bytes, sizeof bytes, kOperation);
    }
    fixed->ReadPlainPoint(latitude, longitude, kOperation);
  } else {
    assert(openMapFiles.text != nullptr && "no map data file is open");
    assert(!binaryVariant);
    openMapFiles.text->ReadPoint(numberedPoints, latitude, longitude, kOperation);
  }
  (void)binaryVariant;
}

std::int32_t ReadPoints(bool numberedPoints, bool binaryVariant, float* latitudes,
                        float* longitudes, std::int32_t count) {
  if (FramedSequentialFile* framed = openMapFiles.framed) {
    assert(binaryVariant);
    return framed->ReadPoints(numberedPoints, latitudes, longitudes, count);
  }
  if (TextMapFile* text = openMapFiles.text) {
    assert(!binaryVariant);
    return text->ReadPoints(numberedPoints, latitudes, longitudes, count);
  }
  (void)binaryVariant;
  // A fixed-record file has no run reading here, so it stores nothing and its points go through
  // ReadPoint.
  return 0;
}

}  // namespace korvep
