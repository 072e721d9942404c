#pragma once
// Pointing at the map: the window's title names the point under the pointer and the area there,
// and a click at the prompt types the area's two numbers. The answers come from the search file
// (mapdata/area_at.h), read at the first use while the program waits at the prompt.

#include <memory>
#include <string>
#include <string_view>

#include "mapdata/area_at.h"
#include "platform/devices/pointer_answers.h"

namespace korvep {

// "12.48 E 41.90 N": degrees to 0.01, west and south without a sign.
std::string PlaceText(double lon, double lat);

class AreaPickAnswers final : public PointerAnswers {
 public:
  AreaPickAnswers(bool binaryVariant, std::string_view searchFileName);
  bool Prepare() override;
  // "korvep - 12.48 E 41.90 N - area 3 380", typing "3 380".
  PointerAnswer At(double wx, double wy, double pixelX, double pixelY) override;

 private:
  AreaPicker picker_;
  std::string name_;
};

// Installs the answers the run's window asks; nothing is read before it asks.
void InstallAreaPick(bool binaryVariant, std::string_view searchFileName);

}  // namespace korvep
