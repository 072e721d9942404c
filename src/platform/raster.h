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
// whenever the decision term is positive. Written without a branch on the decision: on the short
// segments of a map the minor steps come at random, and a branch there is mispredicted about
// every other pixel.
template <typename T>
inline void WalkLine(std::uint8_t* pixels, std::ptrdiff_t offset, int count,
                     std::ptrdiff_t majorStep, std::ptrdiff_t minorStep, T decision, T twoMinor,
                     T twoMajor, std::uint8_t colour) {
  for (int i = 0; i < count; ++i) {
    pixels[offset] = colour;
    const T minor = -static_cast<T>(decision > 0);  // all ones or zero
    offset += majorStep + (minorStep & static_cast<std::ptrdiff_t>(minor));
    decision += twoMinor - (twoMajor & minor);
  }
}

// DrawLine for two end points on the screen; callers have clipped already. The map's segments
// are a few pixels long and point every way, so the octant is chosen by selects rather than
// branches (a horizontal or vertical line is the walk with no minor steps).
inline void DrawLineInside(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  screen.Touch(x0, y0, x1, y1);
  const std::ptrdiff_t pitch = screen.pitch();
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  const int adx = dx < 0 ? -dx : dx;
  const int ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  // Start at the end with the smaller major coordinate; the minor step then goes the way the
  // minor coordinate grows from there.
  const bool reverse = xMajor ? dx < 0 : dy < 0;
  const int startX = reverse ? x1 : x0;
  const int startY = reverse ? y1 : y0;
  const int minorDelta = xMajor ? dy : dx;
  const bool minorDown = reverse ? minorDelta > 0 : minorDelta < 0;
  const std::ptrdiff_t minorUnit = xMajor ? pitch : 1;
  const int major = xMajor ? adx : ady;
  const int minor = xMajor ? ady : adx;
  WalkLine<int>(screen.pixels(), startY * pitch + startX, major + 1, xMajor ? 1 : pitch,
                minorDown ? -minorUnit : minorUnit, 2 * minor - major, 2 * minor, 2 * major,
                colour);
}

}  // namespace korvep
