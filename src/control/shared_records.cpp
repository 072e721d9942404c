/*
 * Holds the state that settings, display set-up and drawing share, and restores its initial values
 * on request.
 */
#include "control/shared_records.h"

namespace korvep {

WorldWindowRecord WorldWindow;
MapSettingsRecord MapSettings;
std::int32_t CurrentColour = 0;
bool LogEnabled = false;

void ResetSharedRecords() {
  WorldWindow = WorldWindowRecord{};
  MapSettings = MapSettingsRecord{};
  CurrentColour = 0;
  LogEnabled = false;
}

}  // namespace korvep
