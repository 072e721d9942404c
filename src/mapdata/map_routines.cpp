// Unfinished: no map data is read; the map pass draws nothing and every search finds nothing.
#include "mapdata/map_routines.h"

#include "control/messages.h"

namespace korvep {

void ReadFeatureHeader(std::int32_t&, std::int32_t&, std::int32_t&, bool& endFlag, const bool&,
                       std::int32_t&, std::int32_t&, const std::int32_t&, const bool&) {
  endFlag = true;
}
void DrawMap(std::string_view, const bool&) {}
void SkipPoints(const std::int32_t&, const bool&) {}
void LookUpArea(std::string_view, const std::int32_t&, const std::int32_t&, std::int32_t&,
                std::int32_t&, bool& found) {
  found = false;
}
void FindArea(const std::int32_t&, const std::int32_t&, const bool&, std::string_view,
              std::string_view) {
  ShowMessage("cannot find it");
}
void ReadPoint(bool, bool, float& latitude, float& longitude) { latitude = longitude = 0; }

}  // namespace korvep
