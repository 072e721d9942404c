/*
 * Turns a point on the map into a window title and a typed answer, and a typed area name into the
 * two numbers the prompt reads. Prepare has to bring the picker to completion before At can give
 * an area; until then At gives only the place and a reading note. Pointing and typing share one
 * name table and write a code the same way, first number, space, second number.
 */
#include "control/area_pick.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "control/screen_views.h"
#include "platform/devices/typed_lines.h"
#include "platform/files/free_format.h"
#include "platform/run/error_report.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

// A piece of the first reading: points between looks at the clock, and the time a piece may
// take before the window goes on.
constexpr std::int64_t kPointsPerLook = 50'000;
constexpr auto kPieceTime = std::chrono::milliseconds(15);

std::string Degrees(double value, char positive, char negative) {
  // The sign is carried by the letter alone: -12.484 with E and W gives "12.48 W".
  char text[48];
  std::snprintf(text, sizeof text, "%.2f %c", std::abs(value), value < 0 ? negative : positive);
  return text;
}

}  // namespace

std::string PlaceText(double lon, double lat) {
  // -0.001 prints as 0.00 and is no more west than east.
  if (std::abs(lon) < 0.005) lon = 0;
  // 0.005 is half the last printed digit: -0.004 becomes 0 and reads "0.00 N", while -0.006 stays
  // "0.01 S".
  if (std::abs(lat) < 0.005) lat = 0;
  return Degrees(lon, 'E', 'W') + " " + Degrees(lat, 'N', 'S');
}

std::string CodeText(const AreaNames& names, std::int32_t firstNumber, std::int32_t secondNumber) {
  std::string text = std::to_string(firstNumber) + " " + std::to_string(secondNumber);
  if (const AreaName* area = names.Of(firstNumber, secondNumber)) text += " " + Escaped(area->name);
  return text;
}

bool TakesAsAnswer(const AreaNames& names, std::string& line, std::string& why) {
  // An empty result lets the line through unchanged, without checking that the two numbers belong
  // to a known area.
  const std::string refused = RefusedInteger(line, 2);
  if (refused.empty()) return true;
  const std::string typed = TypedLines::Utf8(line);
  const std::vector<const AreaName*> areas = names.Matching(typed);
  if (areas.size() == 1) {
    line = std::to_string(areas[0]->firstNumber) + " " + std::to_string(areas[0]->secondNumber);
    return true;
  }
  if (areas.empty()) {
    why = "not an area code: " + Escaped(TypedLines::Utf8(refused));
    return false;
  }
  why = Escaped(AreaNames::Folded(typed)) + " is more than one area:";
  // At most four candidates are listed; a fifth match adds only the dots.
  for (std::size_t i = 0; i < areas.size() && i < 4; ++i) {
    why += (i == 0 ? " " : ", ") + CodeText(names, areas[i]->firstNumber, areas[i]->secondNumber);
  }
  if (areas.size() > 4) why += ", ...";
  return false;
}

AreaPickAnswers::AreaPickAnswers(bool binaryVariant, std::string_view searchFileName,
                                 std::shared_ptr<const AreaNames> names)
    : picker_(binaryVariant, searchFileName),
      name_(TrimName(searchFileName)),
      names_(std::move(names)) {}

bool AreaPickAnswers::Takes(std::string& line, std::string& why) {
  return TakesAsAnswer(*names_, line, why);
}

bool AreaPickAnswers::Prepare() {
  const auto start = std::chrono::steady_clock::now();
  // The clock is read only between steps, so a call does at least one step and may overrun the
  // limit by part of one. False means call again; the picker keeps its progress.
  while (!picker_.Step(kPointsPerLook)) {
    if (std::chrono::steady_clock::now() - start >= kPieceTime) return false;
  }
  return true;
}

PointerAnswer AreaPickAnswers::At(double wx, double wy, double pixelX, double pixelY) {
  PointerAnswer answer;
  answer.title = PlaceText(wx, wy);
  if (!picker_.complete()) {
    answer.title += " - reading " + name_ + ViewTitle();
    return answer;
  }
  const AreaFound found = picker_.At(wx, wy, pixelX, pixelY);
  // Tested before the result is used, so a problem leaves the typed answer empty and nothing is
  // entered.
  if (!picker_.problem().empty()) {
    answer.title += " - no pick: " + BareReport(picker_.problem()) + ViewTitle();
    return answer;
  }
  if (found.found) {
    answer.typed = std::to_string(found.firstNumber) + " " + std::to_string(found.secondNumber);
    answer.title += (found.line ? " - line " : " - area ") +
                    CodeText(*names_, found.firstNumber, found.secondNumber);
  }
  answer.title += ViewTitle();
  return answer;
}

void InstallAreaPick(bool binaryVariant, std::string_view searchFileName,
                     std::shared_ptr<const AreaNames> names) {
  InstallPointerAnswers(
      std::make_unique<AreaPickAnswers>(binaryVariant, searchFileName, std::move(names)));
}

}  // namespace korvep
