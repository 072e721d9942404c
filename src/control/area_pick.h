#pragma once
// Pointing at the map: the window's title names the point under the pointer and the area there,
// and a click at the prompt types the area's two numbers. The answers come from the search file
// (mapdata/area_at.h), read at the first use while the program waits at the prompt.

#include <memory>
#include <string>
#include <string_view>

#include "mapdata/area_at.h"
#include "mapdata/area_names.h"
#include "platform/devices/pointer_answers.h"

namespace korvep {

// "12.48 E 41.90 N": degrees to 0.01, west and south without a sign.
std::string PlaceText(double lon, double lat);

// "3 380 Italy", or "3 380" for an area without a name.
std::string CodeText(const AreaNames& names, std::int32_t firstNumber, std::int32_t secondNumber);

// A typed line judged as the answer to the prompt: true when the keyboard is to read it, a name
// replaced by its code; false, with why, for a line that is neither two numbers as the keyboard
// reads them nor the name of one area.
bool TakesAsAnswer(const AreaNames& names, std::string& line, std::string& why);

class AreaPickAnswers final : public PointerAnswers {
 public:
  AreaPickAnswers(bool binaryVariant, std::string_view searchFileName,
                  std::shared_ptr<const AreaNames> names);
  bool Prepare() override;
  // "12.48 E 41.90 N - area 3 380 Italy", typing "3 380".
  PointerAnswer At(double wx, double wy, double pixelX, double pixelY) override;
  bool Takes(std::string& line, std::string& why) override;

 private:
  AreaPicker picker_;
  std::string name_;
  std::shared_ptr<const AreaNames> names_;
};

// Installs the answers the run's window asks; nothing is read before it asks.
void InstallAreaPick(bool binaryVariant, std::string_view searchFileName,
                     std::shared_ptr<const AreaNames> names);

}  // namespace korvep
