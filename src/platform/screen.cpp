// Unfinished: the framebuffer without palette or cell tracking.
#include "platform/screen.h"

namespace korvep {

const std::array<Rgb, 256>& DefaultPalette() {
  static const std::array<Rgb, 256> palette{};
  return palette;
}

Screen::Screen(int width, int height)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      palette_(DefaultPalette()) {}

// Plots only inside the screen. Both coordinates are tested before row(y) is used, since row
// checks nothing: on a screen 1024 wide, x = 1024 would otherwise land on the first pixel of the
// next row.
void Screen::Plot(int x, int y, std::uint8_t colour) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) row(y)[x] = colour;
}
void Screen::Touch(int, int, int, int) {}
bool Screen::CellHolds(int, int, std::uint8_t, std::uint8_t) const { return false; }
void Screen::SetCell(int, int, std::uint8_t, std::uint8_t) {}

}  // namespace korvep
