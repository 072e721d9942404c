/*
 * Prepares the screen for a picture: video mode, coordinate window, painted background and Courier
 * font, in that order, ending the run through FatalStop at the first failed call.
 */
#include "draw/display.h"

#include <cstdint>

#include "draw/messages.h"
#include "draw/shared_records.h"
#include "platform/graphics/graphics.h"
#include "platform/run/checked.h"

namespace korvep {

void SetUpDisplay(const float& LatMin, const float& LatMax, const float& LonMin,
                  const float& LonMax) {
  if (setvideomode(kHighestResolutionMode) == 0) FatalStop("setvideomode error");
  // y grows upward; the library orders each pair of limits itself.
  if (setwindow(1, LonMin, LatMax, LonMax, LatMin) == 0) FatalStop("setwindow error");
  const std::int16_t background =
      Narrow16(MapSettings.BackgroundColour, "setting the background colour");
  // The filled rectangle is painted in the current colour, so this comes first; callers must set
  // their own colour before drawing.
  if (setcolor(background) == -1) FatalStop("setcolor failed");
  if (rectangle(kFillInterior, LonMin, LatMax, LonMax, LatMin) == 0) FatalStop("rectangle failed");
  const std::int32_t fontsRegistered = loadfonts("*.FON");
  if (fontsRegistered < 0) FatalStop("need courb.fon file");
  const std::int32_t fontSelected = selectfont("t'courier'h30w24b");
  if (fontSelected < 0) FatalStop("cannot set courier font");
}

}  // namespace korvep
