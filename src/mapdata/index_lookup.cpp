#include "mapdata/index_lookup.h"

#include <string>
#include <variant>

#include "mapdata/byte_order.h"
#include "mapdata/map_data_channel.h"
#include "platform/run/checked.h"

namespace korvep {

// The index is read linearly from its first entry: the entries stand in ascending order of
// AreaKey, so the scan stops at the first key that is not smaller than the wanted one.
void LookUpArea(std::string_view indexFileName, const std::int32_t& firstNumber,
                const std::int32_t& secondNumber, std::int32_t& firstRecord,
                std::int32_t& lastRecord, bool& found) {
  const std::string operation =
      "looking up area " + std::to_string(firstNumber) + " " + std::to_string(secondNumber);
  MapDataScope scope(MapLayout::kFramed, indexFileName, operation);
  FramedSequentialFile& index = std::get<FramedSequentialFile>(OpenMapFile());
  const std::int32_t wantedKey =
      CheckedAdd(CheckedMul(firstNumber, 1000, operation), secondNumber, operation);
  for (;;) {
    if (index.AtEnd()) {
      found = false;
      return;
    }
    std::uint8_t entry[12];
    index.ReadBlockRecord(entry, operation);
    const std::int32_t areaKey = LoadInt32(entry);
    firstRecord = LoadInt32(entry + 4);
    lastRecord = LoadInt32(entry + 8);
    if (areaKey == wantedKey) {
      found = true;
      return;
    }
    if (areaKey > wantedKey) {
      found = false;
      return;
    }
  }
}

}  // namespace korvep
