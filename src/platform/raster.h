#pragma once
// The rasteriser: lines, rectangles and ellipses in one colour on the screen's pixels. Every
// primitive clips to the screen and reports the box it may have changed to Screen::Touch.
// Integer coordinates only; no widths, patterns or blending.
//
// Lines are Bresenham's, both end pixels drawn, and run from the end with the smaller major
// coordinate, so a line and its reverse cover the same pixels; where the ideal line passes
// exactly half-way between two pixels the one nearer that start is taken. Clipping keeps the
// pixels of the whole line: a clipped line draws what the unclipped one draws on the screen.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/screen.h"

namespace korvep {

// Box corners of rectangles and ellipses may be given in either order. Ellipse boxes must lie
// within +-kRasterLimit; lines and rectangles take any int.
inline constexpr int kRasterLimit = 1 << 28;

void DrawLine(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour);
void FillRectangle(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour);
void DrawRectangle(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour);
// The ellipse inscribed in the box: pixel centres inside the ellipse that touches the box's
// outer edges, every row and column of the box reached.
void FillEllipse(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour);
// The pixels of the filled ellipse that have a neighbour (left, right, up or down) outside it.
void DrawEllipse(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour);

// The Bresenham walk: `count` pixels from `offset`, `majorStep` each pixel and `minorStep`
// whenever the decision term is positive.
template <typename T>
inline void WalkLine(std::uint8_t* pixels, std::ptrdiff_t offset, int count,
                     std::ptrdiff_t majorStep, std::ptrdiff_t minorStep, T decision, T twoMinor,
                     T twoMajor, std::uint8_t colour) {
  for (int i = 0; i < count; ++i) {
    pixels[offset] = colour;
    if (decision > 0) {
      offset += minorStep;
      decision -= twoMajor;
    }
    decision += twoMinor;
    offset += majorStep;
  }
}

// DrawLine for two end points on the screen; callers have clipped already.
inline void DrawLineInside(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  screen.Touch(x0, y0, x1, y1);
  const std::ptrdiff_t pitch = screen.pitch();
  std::uint8_t* pixels = screen.pixels();
  if (y0 == y1) {
    if (x0 > x1) std::swap(x0, x1);
    std::uint8_t* run = pixels + y0 * pitch + x0;
    for (int x = x0; x <= x1; ++x) *run++ = colour;
    return;
  }
  if (x0 == x1) {
    if (y0 > y1) std::swap(y0, y1);
    std::uint8_t* run = pixels + y0 * pitch + x0;
    for (int y = y0; y <= y1; ++y, run += pitch) *run = colour;
    return;
  }
  int dx = x1 - x0;
  int dy = y1 - y0;
  int adx = dx < 0 ? -dx : dx;
  int ady = dy < 0 ? -dy : dy;
  if (adx >= ady) {
    if (dx < 0) {
      x0 = x1;
      y0 = y1;
      dy = -dy;
    }
    WalkLine<int>(pixels, y0 * pitch + x0, adx + 1, 1, dy < 0 ? -pitch : pitch, 2 * ady - adx,
                  2 * ady, 2 * adx, colour);
  } else {
    if (dy < 0) {
      x0 = x1;
      y0 = y1;
      dx = -dx;
    }
    WalkLine<int>(pixels, y0 * pitch + x0, ady + 1, pitch, dx < 0 ? -1 : 1, 2 * adx - ady, 2 * adx,
                  2 * ady, colour);
  }
}

}  // namespace korvep
