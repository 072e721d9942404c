#include "control/area_pick.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "control/screen_views.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

// A piece of the first reading: points between looks at the clock, and the time a piece may
// take before the window goes on.
constexpr std::int64_t kPointsPerLook = 50'000;
constexpr auto kPieceTime = std::chrono::milliseconds(15);

std::string Degrees(double value, char positive, char negative) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f %c", std::abs(value), value < 0 ? negative : positive);
  return text;
}

}  // namespace

std::string PlaceText(double lon, double lat) {
  // -0.001 prints as 0.00 and is no more west than east.
  if (std::abs(lon) < 0.005) lon = 0;
  if (std::abs(lat) < 0.005) lat = 0;
  return Degrees(lon, 'E', 'W') + " " + Degrees(lat, 'N', 'S');
}

AreaPickAnswers::AreaPickAnswers(bool binaryVariant, std::string_view searchFileName)
    : picker_(binaryVariant, searchFileName), name_(TrimName(searchFileName)) {}

bool AreaPickAnswers::Prepare() {
  const auto start = std::chrono::steady_clock::now();
  while (!picker_.Step(kPointsPerLook)) {
    if (std::chrono::steady_clock::now() - start >= kPieceTime) return false;
  }
  return true;
}

PointerAnswer AreaPickAnswers::At(double wx, double wy, double pixelX, double pixelY) {
  PointerAnswer answer;
  answer.title = "korvep - " + PlaceText(wx, wy);
  if (!picker_.complete()) {
    answer.title += " - reading " + name_ + ViewTitle();
    return answer;
  }
  const AreaFound found = picker_.At(wx, wy, pixelX, pixelY);
  if (!picker_.problem().empty()) {
    std::string_view problem = picker_.problem();
    if (problem.starts_with("korvep: ")) problem.remove_prefix(8);
    answer.title += " - no pick: " + std::string(problem) + ViewTitle();
    return answer;
  }
  if (found.found) {
    answer.typed = std::to_string(found.firstNumber) + " " + std::to_string(found.secondNumber);
    answer.title += (found.line ? " - line " : " - area ") + answer.typed;
  }
  answer.title += ViewTitle();
  return answer;
}

void InstallAreaPick(bool binaryVariant, std::string_view searchFileName) {
  InstallPointerAnswers(std::make_unique<AreaPickAnswers>(binaryVariant, searchFileName));
}

}  // namespace korvep
