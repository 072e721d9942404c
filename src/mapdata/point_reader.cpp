#include <cassert>

#include "mapdata/map_data_channel.h"
#include "mapdata/map_routines.h"

namespace korvep {

void ReadPoint(bool numberedPoints, bool binaryVariant, float& latitude, float& longitude) {
  static constexpr std::string_view kOperation = "reading a point";
  switch (OpenMapLayout()) {
    case MapLayout::kFramed:
      assert(binaryVariant);
      if (numberedPoints) {
        OpenFramedFile().ReadNumberedPoint(latitude, longitude, kOperation);
      } else {
        std::uint8_t bytes[8];
        OpenFramedFile().ReadRecord(bytes, sizeof bytes, kOperation);
        latitude = LoadReal(bytes);
        longitude = LoadReal(bytes + 4);
      }
      return;
    case MapLayout::kFixed:
      assert(binaryVariant);
      if (numberedPoints) {
        // The label does not fit an 8-byte record: this read fails as a record too short.
        std::uint8_t bytes[12];
        OpenFixedFile().ReadNext(bytes, sizeof bytes, kOperation);
      }
      OpenFixedFile().ReadPlainPoint(latitude, longitude, kOperation);
      return;
    case MapLayout::kText:
      assert(!binaryVariant);
      OpenTextFile().ReadPoint(numberedPoints, latitude, longitude, kOperation);
      return;
    case MapLayout::kNone:
      break;
  }
  (void)binaryVariant;
  assert(false && "no map data file is open");
}

}  // namespace korvep
