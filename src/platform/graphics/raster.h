#pragma once
// The rasteriser: lines, rectangles and ellipses in one colour on the screen's pixels. Every
// primitive clips to the screen (to its rows drawn, where they are limited) and reports the box
// it may have changed to Screen::Touch.
// Integer coordinates only; no widths, patterns or blending.
//
// Lines are Bresenham's, both end pixels drawn, and run from the end with the smaller major
// coordinate, so a line and its reverse cover the same pixels; where the ideal line passes
// exactly half-way between two pixels the one nearer that start is taken. Clipping keeps the
// pixels of the whole line: a clipped line draws what the unclipped one draws on the screen.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/graphics/screen.h"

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
// Both ellipses take the rows of a box size from its shape, worked out once and kept; this one
// works out every row again, the reference the kept shapes are held against.
void WorkedOutEllipse(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour,
                      bool fill);

// Boxes up to this many rows have their shape kept; a larger one is worked out row by row, on
// the screen's rows only.
inline constexpr long long kKeptShapeRows = 1024;

// The pixels of a kept shape as the stores that fill them on a screen of one pitch, for a box
// wholly on it: offsets from the box's top left pixel, by the stores each span takes (a span of
// 9 to 15 pixels two overlapping stores of 8 bytes, one of 8 pixels one store, and so on). The
// spans do not overlap, so the order of the stores makes no difference.
struct ShapeStores {
  // Each kind's stores come in whole groups of this many, the last group filled up by its first
  // store made again.
  static constexpr std::size_t kGroup = 4;
  std::ptrdiff_t pitch = 0;            // 0: not made yet
  std::vector<std::ptrdiff_t> eights;  // 8 to 16 pixels: 8 bytes at each of two offsets (one at 8)
  std::vector<std::ptrdiff_t> fours;   // 4 to 7: likewise, 4 bytes each
  std::vector<std::ptrdiff_t> twos;    // 2 or 3: likewise, 2 bytes each
  std::vector<std::ptrdiff_t> ones;    // 1: its byte
  std::vector<std::pair<std::ptrdiff_t, std::size_t>> longer;  // more than 16
};

// FillEllipse's shapes of a few box sizes as the stores that fill them on a screen of one pitch,
// for drawing many boxes of those sizes wholly on it: the dots of a map, whose boxes have one
// size in the world and two or three on the screen. A size is worked out when first asked, in
// the place of one asked before.
class FilledEllipses {
 public:
  explicit FilledEllipses(std::ptrdiff_t pitch) : pitch_(pitch) {}

  // The stores of a box of width x height pixels, height at most kKeptShapeRows.
  const ShapeStores& Of(int width, int height) {
    Kept& kept = kept_[static_cast<std::size_t>((width & 3) << 2 | (height & 3))];
    if (kept.width != width || kept.height != height) [[unlikely]]
      Make(kept, width, height);
    return kept.stores;
  }

 private:
  struct Kept {
    int width = 0;
    int height = 0;
    ShapeStores stores;
  };
  void Make(Kept& kept, int width, int height);

  std::ptrdiff_t pitch_;
  Kept kept_[16];
};

// Stores of `kBytes` bytes of `value` at the offsets from `at`, a group at a time.
template <std::size_t kBytes>
inline void StoreGroups(std::uint8_t* at, const std::vector<std::ptrdiff_t>& offsets,
                        std::uint64_t value) {
  const std::ptrdiff_t* offset = offsets.data();
  for (const std::ptrdiff_t* end = offset + offsets.size(); offset != end;
       offset += ShapeStores::kGroup) {
    for (std::size_t k = 0; k < ShapeStores::kGroup; ++k) {
      std::memcpy(at + offset[k], &value, kBytes);
    }
  }
}

// The shape's pixels with their top left pixel at `at`.
inline void FillStores(std::uint8_t* at, const ShapeStores& stores, std::uint8_t colour) {
  const std::uint64_t eight = 0x0101010101010101ull * colour;
  StoreGroups<8>(at, stores.eights, eight);
  StoreGroups<4>(at, stores.fours, eight);
  StoreGroups<2>(at, stores.twos, eight);
  StoreGroups<1>(at, stores.ones, eight);
  for (const auto& [from, count] : stores.longer) std::memset(at + from, colour, count);
}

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
  // One walk for every octant, set up without branches: the directions of short segments are
  // as good as random.
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  const int adx = dx < 0 ? -dx : dx;
  const int ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const int major = xMajor ? adx : ady;
  const int minor = xMajor ? ady : adx;
  // Run from the end with the smaller major coordinate.
  const bool reverse = xMajor ? dx < 0 : dy < 0;
  const int startX = reverse ? x1 : x0;
  const int startY = reverse ? y1 : y0;
  const std::ptrdiff_t stepX = (dx < 0) != reverse ? -1 : 1;
  const std::ptrdiff_t stepY = (dy < 0) != reverse ? -pitch : pitch;
  WalkLine<int>(pixels, startY * pitch + startX, major + 1, xMajor ? stepX : stepY,
                xMajor ? stepY : stepX, 2 * minor - major, 2 * minor, 2 * major, colour);
}

// The pixels of every line whose ends lie at most kReach apart in x and in y, as offsets from
// its first end for one pitch, kPixels to a line: a short line is drawn by kPixels stores with
// no decision left, the last pixel repeated to fill the set. The pixels are DrawLine's.
//
// Lines of at most kNearReach, most segments of a map, have a second table when the pitch lets
// their offsets fit 16 bits: an entry of 32 bytes holds the kNearPixels offsets and the step
// from the line's first end to its last, so that a near line costs a load and a store per pixel
// and no arithmetic (bench/HISTORY.md, "Near lines from packed offsets" and "Near lines of one
// entry", says why).
class ShortLines {
 public:
  static constexpr int kReach = 15;
  static constexpr int kPixels = kReach + 1;
  static constexpr int kNearReach = 7;
  static constexpr int kNearPixels = kNearReach + 1;
  static_assert(kNearPixels == 8, "two words of four offsets");

  explicit ShortLines(std::ptrdiff_t pitch);

  static bool Covers(int dx, int dy) {
    return static_cast<unsigned>(dx + kReach) <= 2u * kReach &&
           static_cast<unsigned>(dy + kReach) <= 2u * kReach;
  }
  static bool Near(int dx, int dy) {
    return static_cast<unsigned>(dx + kNearReach) <= 2u * kNearReach &&
           static_cast<unsigned>(dy + kNearReach) <= 2u * kNearReach;
  }
  const std::int32_t* Offsets(int dx, int dy) const {
    return offsets_.data() +
           ((dy + kReach) * kSide + (dx + kReach)) * static_cast<std::ptrdiff_t>(kPixels);
  }
  // A near line: its pixels as offsets from its first end (the last one repeated to fill the
  // set), and the offset of its last end.
  struct alignas(32) NearLine {
    std::int16_t pixels[kNearPixels];
    std::int64_t step;
  };
  // False when the pitch is too wide for the near table: every line goes to the other.
  bool hasNear() const { return !near_.empty(); }
  // The near lines, NearEntry(dx, dy) from the table's start.
  const NearLine* NearTable() const { return near_.data(); }
  static std::ptrdiff_t NearEntry(int dx, int dy) {
    return (dy + kNearReach) * kNearRow + (dx + kNearReach);
  }
  const NearLine& NearLineAt(int dx, int dy) const {
    return near_[static_cast<std::size_t>(NearEntry(dx, dy))];
  }

 private:
  static constexpr int kSide = 2 * kReach + 1;
  static constexpr int kNearSide = 2 * kNearReach + 1;
  static constexpr int kNearRow = 16;  // entries to a row of the near table: a shift, not a product
  std::vector<std::int32_t> offsets_;
  std::vector<NearLine> near_;
};

// The pixels of a near line from `start`, its first end. The table is never written while a
// line is drawn: with that said (restrict), each offset is read right before its store.
inline void DrawNearLine(std::uint8_t* __restrict start,
                         const ShortLines::NearLine& __restrict line, std::uint8_t colour) {
  // Unrolled even where it is inlined into a large loop: eight loads and stores, no counter.
#pragma GCC unroll 8
  for (int i = 0; i < ShortLines::kNearPixels; ++i) start[line.pixels[i]] = colour;
}

// DrawLineInside through the table for lines beyond kNearReach, kept out of line so that the
// near lines' path stays small.
void DrawFarLineInside(Screen& screen, const ShortLines& lines, int x0, int y0, int x1, int y1,
                       std::uint8_t colour);

// DrawLineInside through the tables, for any line; callers have clipped already.
inline void DrawLineInside(Screen& screen, const ShortLines& lines, int x0, int y0, int x1, int y1,
                           std::uint8_t colour) {
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  if (!ShortLines::Near(dx, dy) || !lines.hasNear()) [[unlikely]] {
    DrawFarLineInside(screen, lines, x0, y0, x1, y1, colour);
    return;
  }
  screen.Touch(x0, y0, x1, y1);
  std::uint8_t* start = screen.pixels() + y0 * static_cast<std::ptrdiff_t>(screen.pitch()) + x0;
  DrawNearLine(start, lines.NearLineAt(dx, dy), colour);
}

}  // namespace korvep
