#include "draw/grid.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "draw/messages.h"
#include "draw/shared_records.h"
#include "platform/graphics/graphics.h"
#include "platform/run/checked.h"
#include "platform/run/error_report.h"

namespace korvep {
namespace {

constexpr float GridStep = 1.0f;

// A real that does not fit a 32-bit integer is an integer overflow, as in any conversion.
std::int32_t ToInteger(float value, std::string_view operation) {
  if (!(value > -2147483904.0f && value < 2147483648.0f)) {
    ReportError("integer overflow: " + std::to_string(value) + " does not fit in 32 bits",
                operation);
  }
  return static_cast<std::int32_t>(value);
}

// Halves away from zero.
std::int32_t Rounded(float value) {
  return ToInteger(std::round(value), "rounding a grid line's degree value");
}

// The value as an I3 field without its leading blanks; "***" when it needs more room.
std::string Label(std::int32_t value) {
  if (value < -99 || value > 999) return "***";
  char field[4];
  std::snprintf(field, sizeof field, "%3d", static_cast<int>(value));
  const std::string_view text(field, 3);
  return std::string(text.substr(text.find_first_not_of(' ')));
}

void SetLineColour(const std::int32_t& colour, std::string_view operation) {
  if (setcolor(Narrow16(colour, operation)) == -1) FatalStop("setcolor failed");
}

// Sets the colour of one grid line and, on a ten-degree line, draws its label at (x, y).
void StartLine(float degree, float x, float y) {
  const std::int32_t rounded = Rounded(degree);
  if (rounded % 10 == 0) {
    SetLineColour(MapSettings.TenDegreeColour, "setting the ten-degree colour");
    setpos_w(x, y);
    putfonttext(Label(rounded));
  } else {
    SetLineColour(MapSettings.GridColour, "setting the grid colour");
  }
}

}  // namespace

void DrawGrid(const float& LatMin, const float& LatMax, const float& LonMin, const float& LonMax) {
  std::int32_t lines = ToInteger(LatMax - LatMin + GridStep, "counting the parallels");
  float degree = LatMin;
  while (lines > 0) {
    StartLine(degree, LonMin, degree);
    setpos_w(LonMin, degree);
    if (lineto_w(LonMax, degree) == 0) FatalStop("lineto_w 3 failed");
    degree = degree + GridStep;
    lines = lines - 1;
  }

  lines = ToInteger(LonMax - LonMin + GridStep, "counting the meridians");
  degree = LonMin;
  while (lines > 0) {
    StartLine(degree, degree, LatMax);
    setpos_w(degree, LatMin);
    if (lineto_w(degree, LatMax) == 0) FatalStop("lineto_w 4 failed");
    degree = degree + GridStep;
    lines = lines - 1;
  }
}

}  // namespace korvep
