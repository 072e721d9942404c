#pragma once
// The program's settings file "korvep.cfg".

namespace korvep {

// Fills MapSettings from korvep.cfg in the run's folder.
void ReadSettings();

}  // namespace korvep
