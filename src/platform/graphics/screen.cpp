#include "platform/graphics/screen.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace korvep {
namespace {

constexpr std::uint8_t Scale6(int level) {
  // The DAC holds 6 bits per primary; 63 is full intensity.
  return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

std::array<Rgb, 256> MakeDefaultPalette() {
  std::array<Rgb, 256> palette{};
  auto set = [&](int index, int r, int g, int b) {
    palette[static_cast<std::size_t>(index)] = {Scale6(r), Scale6(g), Scale6(b)};
  };
  // 0..15: the sixteen text colours (brown has its green halved).
  for (int i = 0; i < 16; ++i) {
    int bright = (i & 8) != 0 ? 21 : 0;
    int r = ((i & 4) != 0 ? 42 : 0) + bright;
    int g = ((i & 2) != 0 ? 42 : 0) + bright;
    int b = ((i & 1) != 0 ? 42 : 0) + bright;
    if (i == 6) g = 21;
    set(i, r, g, b);
  }
  // 16..31: the grey ramp.
  static constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) set(16 + i, kGreys[i], kGreys[i], kGreys[i]);
  // 32..247: the colour wheel, nine blocks of 24 hues: three intensities (full, 28, 16), each
  // at three saturations. A block has five levels from its floor to its intensity; the wheel
  // runs blue, magenta, red, yellow, green, cyan and back, one primary changing at a time in
  // four steps.
  static constexpr int kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  int index = 32;
  for (const auto& level : kLevels) {
    for (int hue = 0; hue < 24; ++hue) {
      int segment = hue / 4;
      int up = level[hue % 4];        // the changing primary on its way up
      int down = level[4 - hue % 4];  // ... and on its way down
      int low = level[0];
      int high = level[4];
      switch (segment) {
        case 0:
          set(index, up, low, high);
          break;  // blue to magenta
        case 1:
          set(index, high, low, down);
          break;  // magenta to red
        case 2:
          set(index, high, up, low);
          break;  // red to yellow
        case 3:
          set(index, down, high, low);
          break;  // yellow to green
        case 4:
          set(index, low, high, up);
          break;  // green to cyan
        default:
          set(index, low, down, high);
          break;  // cyan to blue
      }
      ++index;
    }
  }
  assert(index == 248);  // 248..255 stay black
  return palette;
}

// Zeroed pixels, their pages mapped at once.
std::uint8_t* MapPixels(std::size_t bytes) {
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(pages);
}

}  // namespace

const std::array<Rgb, 256>& DefaultPalette() {
  static const std::array<Rgb, 256> palette = MakeDefaultPalette();
  return palette;
}

void Screen::Unmap::operator()(std::uint8_t* pixels) const {
  if (bytes != 0) ::munmap(pixels, bytes);
}

Screen::Screen(int width, int height)
    : width_(width),
      height_(height),
      pitch_(PitchFor(width)),
      bottom_(height),
      pixels_(MapPixels(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height)),
              Unmap{static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height)}),
      palette_(DefaultPalette()),
      cells_(static_cast<std::size_t>(width / kCellWidth) *
             static_cast<std::size_t>(height / kCellHeight)),
      textRight_(static_cast<std::size_t>(height / kCellHeight + 1)) {
  assert(width > 0 && height > 0);
}

Screen::Screen(Screen& of, int first, int end)
    : width_(of.width_),
      height_(of.height_),
      pitch_(of.pitch_),
      bottom_(of.height_),
      pixels_(of.pixels(), Unmap{0}),
      palette_(of.palette_),
      textRight_(1) {
  LimitRows(first, end);
}

void Screen::LimitRows(int first, int end) {
  top_ = std::clamp(first, 0, height_);
  bottom_ = std::clamp(end, top_, height_);
}

void Screen::Plot(int x, int y, std::uint8_t colour) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) row(y)[x] = colour;
  Touch(x, y, x, y);
}

void Screen::Clear() {
  Fill(0);
}

void Screen::Fill(std::uint8_t colour) {
  std::fill_n(pixels_.get(), pixels_.get_deleter().bytes, colour);
  std::fill(cells_.begin(), cells_.end(), 0u);
  std::fill(textRight_.begin(), textRight_.end(), 0);
  ++cellChanges_;
  lowestTextRow_ = 0;
  intactBottom_ = 0;
}

void Screen::TouchCells(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // Cells from 0 here; the box may reach far beyond the screen.
  int firstRow = std::max(y0, 0) / kCellHeight;
  int lastRow = std::min(y1 / kCellHeight, lowestTextRow_ - 1);
  int firstColumn = std::max(x0, 0) / kCellWidth;
  int lastColumn = std::min(x1 / kCellWidth, columns() - 1);
  if (y1 < 0 || x1 < 0 || firstRow > lastRow || firstColumn > lastColumn) return;
  // Cells that hold no text already change no more: the cells' count of changes stays.
  bool held = false;
  for (int r = firstRow; r <= lastRow && !held; ++r) {
    const std::uint32_t* cell = cells_.data() + static_cast<std::size_t>(r) * columns();
    held = std::any_of(cell + firstColumn, cell + lastColumn + 1,
                       [](std::uint32_t c) { return c != 0; });
  }
  if (!held) return;
  if (cellLog_ != nullptr) LogTouch(x0, y0, x1, y1, firstRow, lastRow, firstColumn, lastColumn);
  for (int r = firstRow; r <= lastRow; ++r) {
    std::uint32_t* cell = cells_.data() + static_cast<std::size_t>(r) * columns();
    std::fill(cell + firstColumn, cell + lastColumn + 1, 0u);
    int& right = textRight_[static_cast<std::size_t>(r)];
    while (right > 0 && cell[right / kCellWidth - 1] == 0) right -= kCellWidth;
  }
  ++cellChanges_;
  // The lowest intact row may have gone; find the one that is now lowest.
  while (lowestTextRow_ > 0) {
    const std::uint32_t* cell =
        cells_.data() + static_cast<std::size_t>(lowestTextRow_ - 1) * columns();
    if (std::any_of(cell, cell + columns(), [](std::uint32_t c) { return c != 0; })) break;
    --lowestTextRow_;
  }
  intactBottom_ = lowestTextRow_ * kCellHeight;
}

void Screen::LogTouch(int x0, int y0, int x1, int y1, int firstRow, int lastRow, int firstColumn,
                      int lastColumn) {
  for (int r = firstRow; r <= lastRow; ++r) {
    const std::uint32_t* cell = cells_.data() + static_cast<std::size_t>(r) * columns();
    if (std::any_of(cell + firstColumn, cell + lastColumn + 1,
                    [](std::uint32_t c) { return c != 0; })) {
      cellLog_->push_back({false, x0, y0, x1, y1, {}});
      return;
    }
  }
}

void Screen::HoldCells(int rows) {
  rows = std::min(rows, this->rows());
  for (int r = 1; r <= rows; ++r) {
    std::fill_n(cells_.data() + static_cast<std::size_t>(r - 1) * columns(), columns(),
                kIntact | kHeld);
    textRight_[static_cast<std::size_t>(r - 1)] = columns() * kCellWidth;
  }
  ++cellChanges_;
  if (rows > lowestTextRow_) {
    lowestTextRow_ = rows;
    intactBottom_ = rows * kCellHeight;
  }
}

void Screen::Overlay(const Screen& layer, std::uint8_t clear, int first, int end) {
  assert(layer.width_ == width_ && layer.height_ == height_);
  first = std::clamp(first, 0, height_);
  end = std::clamp(end, first, height_);
  // In blocks of 16 bytes, which the compiler keeps in vector registers (wider ones, without
  // instructions for them, it puts together byte by byte: four times as slow).
  using Block = std::uint8_t __attribute__((vector_size(16)));
  const std::size_t bytes = static_cast<std::size_t>(end - first) * pitch_;
  std::uint8_t* to = row(first);
  const std::uint8_t* from = layer.row(first);
  std::size_t i = 0;
  const Block clearBlock = clear - Block{};
  for (; i + sizeof(Block) <= bytes; i += sizeof(Block)) {
    Block over, under;
    std::memcpy(&over, from + i, sizeof over);
    std::memcpy(&under, to + i, sizeof under);
    const Block kept = reinterpret_cast<Block>(over == clearBlock);
    const Block result = (under & kept) | (over & ~kept);
    std::memcpy(to + i, &result, sizeof result);
  }
  for (; i < bytes; ++i) {
    if (from[i] != clear) to[i] = from[i];
  }
}

void Screen::SetCell(int row, int column, std::uint8_t glyph, std::uint8_t foreground) {
  if (row < 1 || column < 1 || row > rows() || column > columns() || cells_.empty()) return;
  cells_[static_cast<std::size_t>(row - 1) * columns() + (column - 1)] =
      glyph | static_cast<std::uint32_t>(foreground) << 8 | kIntact;
  int& right = textRight_[static_cast<std::size_t>(row - 1)];
  right = std::max(right, column * kCellWidth);
  ++cellChanges_;
  if (row > lowestTextRow_) {
    lowestTextRow_ = row;
    intactBottom_ = row * kCellHeight;
  }
}

}  // namespace korvep
