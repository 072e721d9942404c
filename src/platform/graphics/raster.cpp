#include "platform/graphics/raster.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvep {
namespace {

using Wide = __int128;  // products of two or four coordinates and their differences

Wide FloorDiv(Wide a, Wide b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
Wide CeilDiv(Wide a, Wide b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// `count` bytes (at least one) of `colour` from `at`: a span of a few pixels, such as a dot's
// row, in two overlapping stores instead of a call.
inline void FillSpan(std::uint8_t* at, std::size_t count, std::uint8_t colour) {
  if (count > 16) {
    std::memset(at, colour, count);
    return;
  }
  const std::uint64_t eight = 0x0101010101010101ull * colour;
  if (count >= 8) {
    std::memcpy(at, &eight, 8);
    std::memcpy(at + count - 8, &eight, 8);
  } else if (count >= 4) {
    std::memcpy(at, &eight, 4);
    std::memcpy(at + count - 4, &eight, 4);
  } else {
    at[0] = colour;
    at[count / 2] = colour;
    at[count - 1] = colour;
  }
}

void FillRow(Screen& screen, int y, int x0, int x1, std::uint8_t colour) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, screen.width() - 1);
  if (y < screen.top() || y >= screen.bottom() || x0 > x1) return;
  FillSpan(screen.row(y) + x0, static_cast<std::size_t>(x1 - x0 + 1), colour);
}

void FillColumn(Screen& screen, int x, int y0, int y1, std::uint8_t colour) {
  y0 = std::max(y0, screen.top());
  y1 = std::min(y1, screen.bottom() - 1);
  if (x < 0 || x >= screen.width() || y0 > y1) return;
  std::uint8_t* pixel = screen.row(y0) + x;
  for (int y = y0; y <= y1; ++y, pixel += screen.pitch()) *pixel = colour;
}

void Order(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

// The largest |X| of the ellipse's row Y, in doubled coordinates about the box centre (X runs
// in steps of 2 with the parity of width - 1); below the smallest |X| when the row is empty.
// width and height are the box's sizes in pixels.
long long HalfSpan(long long width, long long height, long long y) {
  long long parity = (width - 1) & 1;
  if (y < -(height - 1) || y > height - 1) return parity - 2;  // outside the box
  // Every row of the box reaches its centre, and the middle row(s) the whole width.
  if (y == ((height - 1) & 1) || y == -((height - 1) & 1)) return width - 1;
  // X^2 * height^2 + Y^2 * width^2 <= width^2 * height^2
  Wide w2 = static_cast<Wide>(width) * width;
  Wide h2 = static_cast<Wide>(height) * height;
  Wide bound = w2 * (h2 - static_cast<Wide>(y) * y);
  long double estimate = std::sqrt(static_cast<long double>(bound) / static_cast<long double>(h2));
  long long h = static_cast<long long>(estimate);
  while (h > 0 && static_cast<Wide>(h) * h * h2 > bound) --h;
  while (static_cast<Wide>(h + 1) * (h + 1) * h2 <= bound) ++h;
  if (((h - parity) & 1) != 0) --h;
  return std::max(h, parity);
}

// Draws, in row y of an ellipse box, the pixels whose doubled offset X from the centre has
// from <= |X| <= to.
void EllipseSpans(Screen& screen, int y, long long centre2, long long from, long long to,
                  std::uint8_t colour) {
  if (from > to) return;
  auto pixel = [&](long long x2) { return static_cast<int>((centre2 + x2) / 2); };
  if (from <= 0) {
    FillRow(screen, y, pixel(-to), pixel(to), colour);
  } else {
    FillRow(screen, y, pixel(-to), pixel(-from), colour);
    FillRow(screen, y, pixel(from), pixel(to), colour);
  }
}

// The spans of one ellipse box size, filled or border only: for each row of the box, the
// doubled offsets from <= |X| <= to of its pixels. A run's dots all have one size (two, where
// rounding moves a corner), so the shape is worked out once and kept, a few sizes to a thread.
// A row of a kept shape: its pixels from the box's left column, one span or two (the second
// empty when second > secondEnd; both empty for a row with no pixel).
struct ShapeRow {
  int first, firstEnd, second, secondEnd;
};
struct EllipseShape {
  long long width = 0;
  long long height = 0;
  bool fill = false;
  std::vector<ShapeRow> rows;
  ShapeStores stores;
};

void MakeStores(EllipseShape& shape, std::ptrdiff_t pitch) {
  ShapeStores& stores = shape.stores;
  stores = {};
  stores.pitch = pitch;
  auto add = [&](std::ptrdiff_t at, int first, int end) {
    if (first > end) return;
    const auto count = static_cast<std::ptrdiff_t>(end - first + 1);
    at += first;
    if (count > 16) {
      stores.longer.emplace_back(at, static_cast<std::size_t>(count));
      return;
    }
    // The widest store that fits, at the span's first pixel and, where it does not reach the
    // last, again ending there.
    const std::ptrdiff_t bytes = count >= 8 ? 8 : count >= 4 ? 4 : count >= 2 ? 2 : 1;
    std::vector<std::ptrdiff_t>& kind = bytes == 8   ? stores.eights
                                        : bytes == 4 ? stores.fours
                                        : bytes == 2 ? stores.twos
                                                     : stores.ones;
    kind.push_back(at);
    if (count > bytes) kind.push_back(at + count - bytes);
  };
  std::ptrdiff_t rowAt = 0;
  for (const ShapeRow& row : shape.rows) {
    add(rowAt, row.first, row.firstEnd);
    add(rowAt, row.second, row.secondEnd);
    rowAt += pitch;
  }
  // Each kind to a whole number of ShapeStores::kGroup stores, its first store made again: the
  // few sizes of a run of dots then take the same turns of FillStores's loops, which the
  // processor foresees.
  for (std::vector<std::ptrdiff_t>* kind :
       {&stores.eights, &stores.fours, &stores.twos, &stores.ones}) {
    if (kind->empty()) continue;
    const std::ptrdiff_t first = kind->front();
    while (kind->size() % ShapeStores::kGroup != 0) kind->push_back(first);
  }
}

std::pair<long long, long long> EllipseRow(long long width, long long height, long long row,
                                           bool fill) {
  long long span = HalfSpan(width, height, row);
  long long from = 0;
  if (!fill) {
    long long inner =
        std::min({span - 2, HalfSpan(width, height, row - 2), HalfSpan(width, height, row + 2)});
    from = inner + 2;
  }
  return {from, span};
}

// Works the shape of a box size out into `shape`.
[[gnu::noinline]] void MakeShape(EllipseShape& shape, long long width, long long height,
                                 bool fill) {
  shape.width = width;
  shape.height = height;
  shape.fill = fill;
  shape.rows.resize(static_cast<std::size_t>(height));
  shape.stores = {};
  for (long long r = 0; r < height; ++r) {
    const auto [from, to] = EllipseRow(width, height, 2 * r - (height - 1), fill);
    // Doubled offsets about the centre have the parity of width - 1: the halves are exact.
    auto column = [&](long long x2) { return static_cast<int>((width - 1 + x2) / 2); };
    ShapeRow& row = shape.rows[static_cast<std::size_t>(r)];
    if (from > to) {
      row = {0, -1, 0, -1};
    } else if (from <= 0) {
      row = {column(-to), column(to), 0, -1};
    } else {
      row = {column(-to), column(-from), column(from), column(to)};
    }
  }
}

EllipseShape& KeptShape(long long width, long long height, bool fill) {
  constexpr std::size_t kKept = 4;
  thread_local EllipseShape kept[kKept];
  thread_local std::size_t next = 0;
  thread_local EllipseShape* last = &kept[0];  // the size asked for last: asked again next
  if (last->width == width && last->height == height && last->fill == fill) return *last;
  for (EllipseShape& shape : kept) {
    if (shape.width == width && shape.height == height && shape.fill == fill) {
      last = &shape;
      return shape;
    }
  }
  EllipseShape& shape = kept[next];
  last = &shape;
  next = (next + 1) % kKept;
  MakeShape(shape, width, height, fill);
  return shape;
}

const ShapeStores& KeptStores(long long width, long long height, bool fill, std::ptrdiff_t pitch) {
  EllipseShape& shape = KeptShape(width, height, fill);
  if (shape.stores.pitch != pitch) MakeStores(shape, pitch);
  return shape.stores;
}

// The rows of an ellipse box not wholly on the screen, or not kept, clipped to the screen.
[[gnu::noinline]] void EllipseRows(Screen& screen, int x0, int y0, int x1, int y1, int top,
                                   int bottom, std::uint8_t colour, bool fill, bool keptShape) {
  long long width = static_cast<long long>(x1) - x0 + 1;
  long long height = static_cast<long long>(y1) - y0 + 1;
  long long centreX2 = static_cast<long long>(x0) + x1;
  if (keptShape && height <= kKeptShapeRows) {
    const EllipseShape& shape = KeptShape(width, height, fill);
    for (int y = top; y <= bottom; ++y) {
      const ShapeRow& row = shape.rows[static_cast<std::size_t>(y - y0)];
      if (row.first <= row.firstEnd) FillRow(screen, y, x0 + row.first, x0 + row.firstEnd, colour);
      if (row.second <= row.secondEnd) {
        FillRow(screen, y, x0 + row.second, x0 + row.secondEnd, colour);
      }
    }
    return;
  }
  long long centreY2 = static_cast<long long>(y0) + y1;
  for (int y = top; y <= bottom; ++y) {
    const auto [from, to] = EllipseRow(width, height, 2LL * y - centreY2, fill);
    EllipseSpans(screen, y, centreX2, from, to, colour);
  }
}

void Ellipse(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour, bool fill,
             bool keptShape) {
  Order(x0, x1);
  Order(y0, y1);
  assert(x0 >= -kRasterLimit && x1 <= kRasterLimit && y0 >= -kRasterLimit && y1 <= kRasterLimit);
  int top = std::max(y0, screen.top());
  int bottom = std::min(y1, screen.bottom() - 1);
  if (top > bottom || x1 < 0 || x0 >= screen.width()) return;
  screen.Touch(std::max(x0, 0), top, std::min(x1, screen.width() - 1), bottom);
  const long long height = static_cast<long long>(y1) - y0 + 1;
  if (keptShape && height <= kKeptShapeRows && x0 >= 0 && x1 < screen.width() && y0 == top &&
      y1 == bottom) {
    // Wholly on the screen (a dot nearly always is): its rows need no clipping.
    FillStores(screen.row(y0) + x0,
               KeptStores(static_cast<long long>(x1) - x0 + 1, height, fill, screen.pitch()),
               colour);
    return;
  }
  EllipseRows(screen, x0, y0, x1, y1, top, bottom, colour, fill, keptShape);
}

}  // namespace

void DrawLine(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  const int width = screen.width();
  const int top = screen.top();
  const int bottom = screen.bottom();
  if (x0 >= 0 && x1 >= 0 && y0 >= top && y1 >= top && x0 < width && x1 < width && y0 < bottom &&
      y1 < bottom) {
    DrawLineInside(screen, x0, y0, x1, y1, colour);
    return;
  }
  long long dx = static_cast<long long>(x1) - x0;
  long long dy = static_cast<long long>(y1) - y0;
  bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // Run along the major axis forwards: major coordinate a, minor coordinate b.
  if ((xMajor && dx < 0) || (!xMajor && dy < 0)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dx = -dx;
    dy = -dy;
  }
  long long a0 = xMajor ? x0 : y0;
  long long b0 = xMajor ? y0 : x0;
  long long major = xMajor ? dx : dy;
  long long minorSigned = xMajor ? dy : dx;
  long long minor = std::llabs(minorSigned);
  int sign = minorSigned < 0 ? -1 : 1;
  // The rows drawn (top to bottom - 1) and every column, along each axis.
  long long majorFirst = xMajor ? 0 : top;
  long long majorLimit = (xMajor ? width : bottom) - 1;
  long long minorFirst = xMajor ? top : 0;
  long long minorLimit = (xMajor ? bottom : width) - 1;

  // Pixel k of the line (k = 0..major) lies at a0 + k, b0 + sign * n(k), where
  // n(k) = ceil((2 minor k - major) / (2 major)): the ideal offset rounded, halves down.
  auto stepsAt = [&](Wide k) { return CeilDiv(2 * Wide{minor} * k - major, 2 * Wide{major}); };
  Wide first = std::max<Wide>(0, majorFirst - a0);
  Wide last = std::min<Wide>(major, majorLimit - a0);
  // The minor coordinate stays on the screen while low <= n(k) <= high.
  Wide low = sign > 0 ? minorFirst - b0 : b0 - minorLimit;
  Wide high = sign > 0 ? minorLimit - b0 : b0 - minorFirst;
  if (high < 0 || first > last) return;
  if (minor == 0) {
    if (low > 0) return;
  } else {
    // n(k) >= m exactly when 2 minor k > 2 major (m - 1) + major; n(k) <= M when
    // 2 minor k <= 2 major M + major.
    if (low > 0)
      first = std::max(first, FloorDiv(2 * Wide{major} * (low - 1) + major, 2 * Wide{minor}) + 1);
    last = std::min(last, FloorDiv(2 * Wide{major} * high + major, 2 * Wide{minor}));
  }
  if (first > last) return;
  Wide steps = stepsAt(first);
  Wide lastSteps = stepsAt(last);
  auto a = static_cast<int>(a0 + first);
  auto b = static_cast<int>(b0 + sign * steps);
  auto aEnd = static_cast<int>(a0 + last);
  auto bEnd = static_cast<int>(b0 + sign * lastSteps);
  if (xMajor) {
    screen.Touch(a, b, aEnd, bEnd);
  } else {
    screen.Touch(b, a, bEnd, aEnd);
  }
  auto decision =
      static_cast<long long>(2 * Wide{minor} * (first + 1) - 2 * Wide{major} * steps - major);
  const std::ptrdiff_t pitch = screen.pitch();
  std::ptrdiff_t offset = xMajor ? b * pitch + a : a * pitch + b;
  std::ptrdiff_t majorStep = xMajor ? 1 : pitch;
  std::ptrdiff_t minorStep = (xMajor ? pitch : 1) * sign;
  WalkLine<long long>(screen.pixels(), offset, aEnd - a + 1, majorStep, minorStep, decision,
                      2 * minor, 2 * major, colour);
}

// Aligned, so that its pixel walk lies where it lands whatever comes before it in the program
// (placed 16 bytes further on, it cost a third more: bench/HISTORY.md, "Lines across the screen").
[[gnu::aligned(64)]] void DrawFarLineInside(Screen& screen, const ShortLines& lines, int x0, int y0,
                                            int x1, int y1, std::uint8_t colour) {
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  if (!ShortLines::Covers(dx, dy)) {
    DrawLineInside(screen, x0, y0, x1, y1, colour);
    return;
  }
  screen.Touch(x0, y0, x1, y1);
  std::uint8_t* start = screen.pixels() + y0 * static_cast<std::ptrdiff_t>(screen.pitch()) + x0;
  const std::int32_t* offsets = lines.Offsets(dx, dy);
  for (int i = 0; i < ShortLines::kPixels; ++i) start[offsets[i]] = colour;
}

ShortLines::ShortLines(std::ptrdiff_t pitch)
    : offsets_(static_cast<std::size_t>(kSide) * kSide * kPixels) {
  assert(pitch >= 1 && pitch * kReach < INT32_MAX);
  // The lines are drawn on a scratch picture with the screen's walk, then read back from their
  // box and wiped.
  const int side = 2 * kReach + 1;
  Screen scratch(side, side);
  for (int dy = -kReach; dy <= kReach; ++dy) {
    for (int dx = -kReach; dx <= kReach; ++dx) {
      DrawLineInside(scratch, kReach, kReach, kReach + dx, kReach + dy, 1);
      std::int32_t* out = offsets_.data() + ((dy + kReach) * kSide + (dx + kReach)) * kPixels;
      int count = 0;
      for (int y = kReach + std::min(dy, 0); y <= kReach + std::max(dy, 0); ++y) {
        std::uint8_t* row = scratch.row(y);
        for (int x = kReach + std::min(dx, 0); x <= kReach + std::max(dx, 0); ++x) {
          if (row[x] == 0) continue;
          out[count++] = static_cast<std::int32_t>((y - kReach) * pitch + (x - kReach));
          row[x] = 0;
        }
      }
      assert(count >= 1 && count <= kPixels);
      for (int i = count; i < kPixels; ++i) out[i] = out[count - 1];
    }
  }
  if (pitch * kNearReach + kNearReach > INT16_MAX) return;
  // A near line has at most kNearPixels pixels: the first ones of its entry hold them all.
  near_.resize(static_cast<std::size_t>(kNearSide) * kNearRow);
  for (int dy = -kNearReach; dy <= kNearReach; ++dy) {
    for (int dx = -kNearReach; dx <= kNearReach; ++dx) {
      const std::int32_t* in = Offsets(dx, dy);
      NearLine& line = near_[static_cast<std::size_t>(NearEntry(dx, dy))];
      for (int i = 0; i < kNearPixels; ++i) line.pixels[i] = static_cast<std::int16_t>(in[i]);
      line.step = dy * pitch + dx;
    }
  }
}

void FillRectangle(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  Order(x0, x1);
  Order(y0, y1);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, screen.top());
  x1 = std::min(x1, screen.width() - 1);
  y1 = std::min(y1, screen.bottom() - 1);
  if (x0 > x1 || y0 > y1) return;
  screen.Touch(x0, y0, x1, y1);
  for (int y = y0; y <= y1; ++y) {
    std::memset(screen.row(y) + x0, colour, static_cast<std::size_t>(x1 - x0 + 1));
  }
}

void DrawRectangle(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  Order(x0, x1);
  Order(y0, y1);
  if (x1 < 0 || y1 < screen.top() || x0 >= screen.width() || y0 >= screen.bottom()) return;
  screen.Touch(std::max(x0, 0), std::max(y0, screen.top()), std::min(x1, screen.width() - 1),
               std::min(y1, screen.bottom() - 1));
  FillRow(screen, y0, x0, x1, colour);
  FillRow(screen, y1, x0, x1, colour);
  if (static_cast<long long>(y1) - y0 >= 2) {
    FillColumn(screen, x0, y0 + 1, y1 - 1, colour);
    FillColumn(screen, x1, y0 + 1, y1 - 1, colour);
  }
}

[[gnu::noinline]] void FilledEllipses::Make(Kept& kept, int width, int height) {
  assert(width >= 1 && height >= 1 && height <= kKeptShapeRows);
  EllipseShape shape;
  MakeShape(shape, width, height, true);
  MakeStores(shape, pitch_);
  kept.width = width;
  kept.height = height;
  kept.stores = std::move(shape.stores);
}

void FillEllipse(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  Ellipse(screen, x0, y0, x1, y1, colour, true, true);
}

void DrawEllipse(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  Ellipse(screen, x0, y0, x1, y1, colour, false, true);
}

void WorkedOutEllipse(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t colour,
                      bool fill) {
  Ellipse(screen, x0, y0, x1, y1, colour, fill, false);
}

}  // namespace korvep
