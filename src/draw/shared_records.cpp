/*
 * Holds the single definitions of the shared records; the initial values here and those of the
 * reset must agree.
 */
#include "draw/shared_records.h"

namespace korvep {

WorldWindowRecord WorldWindow = kDefaultWorldWindow;
MapSettingsRecord MapSettings;
std::int32_t CurrentColour = 0;
bool LogEnabled = false;

void ResetSharedRecords() {
  WorldWindow = kDefaultWorldWindow;
  MapSettings = MapSettingsRecord{};
  CurrentColour = 0;
  LogEnabled = false;
}

}  // namespace korvep
