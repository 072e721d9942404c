#pragma once
// The screen: an 8-bit indexed framebuffer with its 256-colour palette and a grid of 8x16
// character cells over it. Raster primitives live in raster.h; this class only holds pixels and
// knows which text cells are still intact, so that writing the same text again costs nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvep {

struct Rgb {
  std::uint8_t r, g, b;
};

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// The standard VGA default palette: 16 colours, the grey ramp, the colour wheel.
const std::array<Rgb, 256>& DefaultPalette();

class Screen {
 public:
  Screen(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return width_; }
  std::uint8_t* row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
  const std::uint8_t* row(int y) const {
    return pixels_.get() + static_cast<std::size_t>(y) * width_;
  }
  std::uint8_t* pixels() { return pixels_.get(); }
  const std::uint8_t* pixels() const { return pixels_.get(); }
  std::uint8_t at(int x, int y) const { return row(y)[x]; }
  // Plots one pixel; outside the screen nothing happens. Not for hot paths.
  void Plot(int x, int y, std::uint8_t colour);
  // Every pixel to colour 0, every cell unknown.
  void Clear();

  const std::array<Rgb, 256>& palette() const { return palette_; }

  // Character cells, rows and columns from 1.
  int rows() const { return height_ / kCellHeight; }
  int columns() const { return width_ / kCellWidth; }

  // Every raster primitive reports the pixel box it may have changed (inclusive, corners in
  // either order, clipped or not); the cells under it are no longer known to hold their text.
  // Boxes that lie wholly below the lowest intact cell (most of the drawing) cost one compare.
  void Touch(int x0, int y0, int x1, int y1) {
    if (y0 >= textBottom() && y1 >= textBottom()) return;
    TouchCells(x0, y0, x1, y1);
  }
  // The first pixel row below every intact cell: drawing from there down touches no text.
  int textBottom() const { return intactBottom_; }
  // True when no intact cell covers a pixel column from `left` on in the cell rows of pixel rows
  // y0 and y1, which lie on the screen at most one cell row apart: drawing there from `left`
  // rightwards touches no text.
  bool ClearOfText(int left, int y0, int y1) const {
    return left >= textRight_[static_cast<std::size_t>(y0 / kCellHeight)] &&
           left >= textRight_[static_cast<std::size_t>(y1 / kCellHeight)];
  }
  // True when the cell still shows `glyph` in `foreground` as it was last written.
  bool CellHolds(int row, int column, std::uint8_t glyph, std::uint8_t foreground) const {
    if (row < 1 || column < 1 || row > rows() || column > columns()) return false;
    const std::uint32_t want = glyph | static_cast<std::uint32_t>(foreground) << 8 | kIntact;
    return cells_[static_cast<std::size_t>(row - 1) * columns() + (column - 1)] == want;
  }
  void SetCell(int row, int column, std::uint8_t glyph, std::uint8_t foreground);
  // Counts the changes to the cells (written, given up, cleared): while it stays the same, every
  // cell holds what it held.
  std::uint64_t cellChanges() const { return cellChanges_; }

 private:
  void TouchCells(int x0, int y0, int x1, int y1);

  static constexpr std::uint32_t kIntact = 1u << 16;

  int width_;
  int height_;
  // The pixels have pages of their own, mapped whole when the screen is made: painted page by
  // page, a screen of 1024x768 is some two hundred page faults, several times the cost.
  struct Unmap {
    std::size_t bytes;
    void operator()(std::uint8_t* pixels) const;
  };
  std::unique_ptr<std::uint8_t[], Unmap> pixels_;
  std::array<Rgb, 256> palette_;
  // Per cell: glyph | foreground << 8 | kIntact; 0 when unknown.
  std::vector<std::uint32_t> cells_;
  // Per cell row: the first pixel column right of every intact cell of the row (0: none), for
  // every pixel row's cell row, the rows below the last whole one included.
  std::vector<int> textRight_;
  int lowestTextRow_ = 0;  // no intact cell lies below this row (0: none at all)
  int intactBottom_ = 0;   // the first pixel row below lowestTextRow_
  std::uint64_t cellChanges_ = 0;
};

}  // namespace korvep
