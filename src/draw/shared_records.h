#pragma once
// The records shared by the whole run. They are set by the main program (and the settings
// reader) and read by the drawing and the map data routines, so they live with the drawing,
// below both.

#include <array>
#include <cstdint>

namespace korvep {

struct WorldWindowRecord {
  float LatMin;  // bottom edge
  float LatMax;  // top edge
  float LonMin;  // left edge
  float LonMax;  // right edge
};

// The window the main program stores at start-up, never changed afterwards.
inline constexpr WorldWindowRecord kDefaultWorldWindow{32.0f, 73.0f, -25.0f, 61.0f};

inline constexpr int kHighlightTableSize = 16;

struct MapSettingsRecord {
  std::int32_t GridOn = 0;
  std::int32_t LinesOn = 0;
  std::int32_t MarkedOn = 0;
  std::int32_t BackgroundColour = 0;
  std::int32_t GridColour = 0;
  std::int32_t TenDegreeColour = 0;
  std::int32_t AreaColour = 0;
  std::int32_t LineColour = 0;
  std::int32_t MarkedColour = 0;
  std::int32_t HighlightCount = 0;
  std::array<std::int32_t, kHighlightTableSize> HighlightColours{};  // entries 1..16 at [0..15]
};

extern WorldWindowRecord WorldWindow;
extern MapSettingsRecord MapSettings;
extern std::int32_t CurrentColour;
extern bool LogEnabled;

// Area codes of 142 and up are line features; below, area outlines.
inline constexpr std::int32_t FirstLineNumber = 142;

// Puts every shared record back to its state before a run (the window: the default one).
void ResetSharedRecords();

}  // namespace korvep
