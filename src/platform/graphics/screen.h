#pragma once
// The screen: an 8-bit indexed framebuffer with its 256-colour palette and a grid of 8x16
// character cells over it. Raster primitives live in raster.h; this class only holds pixels and
// knows which text cells are still intact, so that writing the same text again costs nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvep {

struct Rgb {
  std::uint8_t r, g, b;
};

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// A change to the cells, as a layer logs them (see DrawingLayer in graphics.h): a box drawn over
// cells that may be intact, or a text written at a row and column (from 1).
struct CellEvent {
  bool text = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box; for a text, the row in y0 and the column in x0
  std::string written;
};

// The standard VGA default palette: 16 colours, the grey ramp, the colour wheel.
const std::array<Rgb, 256>& DefaultPalette();

class Screen {
 public:
  Screen(int width, int height);
  // The pixels of `of` seen from another thread that draws only in its rows from `first` up to
  // `end` (LimitRows): the same size and pitch, with cells of its own, none of them intact, and
  // none that text can be written in (CellHolds is false, SetCell does nothing).
  Screen(Screen& of, int first, int end);

  int width() const { return width_; }
  int height() const { return height_; }
  // The rows drawing reaches, from top() up to bottom(): every row unless limited.
  int top() const { return top_; }
  int bottom() const { return bottom_; }
  // The raster primitives draw only in the rows from `first` up to `end` (within the screen).
  void LimitRows(int first, int end);
  // The bytes from a row to the next: the width, and a cache line more where the width is a
  // multiple of 256 (1024, 2048, 4096), whose rows would otherwise fall into a few sets of the
  // caches, so that a steep line evicted its own pixels (bench/RESULTS.md, the row of features
  // of 2 to 5 points).
  int pitch() const { return pitch_; }
  static int PitchFor(int width) { return width % 256 == 0 ? width + 64 : width; }
  std::uint8_t* row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * pitch_; }
  const std::uint8_t* row(int y) const {
    return pixels_.get() + static_cast<std::size_t>(y) * pitch_;
  }
  std::uint8_t* pixels() { return pixels_.get(); }
  const std::uint8_t* pixels() const { return pixels_.get(); }
  std::uint8_t at(int x, int y) const { return row(y)[x]; }
  // Plots one pixel; outside the screen nothing happens. Not for hot paths.
  void Plot(int x, int y, std::uint8_t colour);
  // Every pixel to colour 0, every cell unknown.
  void Clear();
  // Every pixel to `colour`, every cell unknown.
  void Fill(std::uint8_t colour);
  // The pixels of `layer` (a screen of the same size) that are not `clear` put over these, in
  // the rows from `first` up to `end`.
  void Overlay(const Screen& layer, std::uint8_t clear, int first, int end);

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
    if (row < 1 || column < 1 || row > rows() || column > columns() || cells_.empty()) {
      return false;
    }
    const std::uint32_t want = glyph | static_cast<std::uint32_t>(foreground) << 8 | kIntact;
    return cells_[static_cast<std::size_t>(row - 1) * columns() + (column - 1)] == want;
  }
  void SetCell(int row, int column, std::uint8_t glyph, std::uint8_t foreground);
  // Takes every cell of the first `rows` rows for intact, holding no text that can be written
  // again: drawing there changes them, and a text written there is drawn in full.
  void HoldCells(int rows);
  // While set, every box drawn over intact cells and every text noted with NoteText is added
  // to `log`, in order.
  void LogCellEvents(std::vector<CellEvent>* log) { cellLog_ = log; }
  void NoteText(int row, int column, std::string_view text) {
    if (cellLog_ != nullptr) cellLog_->push_back({true, column, row, 0, 0, std::string(text)});
  }
  // Counts the changes to the cells (written, given up, cleared): while it stays the same, every
  // cell holds what it held.
  std::uint64_t cellChanges() const { return cellChanges_; }

 private:
  void TouchCells(int x0, int y0, int x1, int y1);
  void LogTouch(int x0, int y0, int x1, int y1, int firstRow, int lastRow, int firstColumn,
                int lastColumn);

  static constexpr std::uint32_t kIntact = 1u << 16;
  static constexpr std::uint32_t kHeld = 1u << 17;  // intact, with no glyph of its own

  int width_;
  int height_;
  int pitch_;
  int top_ = 0;
  int bottom_;
  // The pixels have pages of their own, mapped whole when the screen is made: painted page by
  // page, a screen of 1024x768 is some two hundred page faults, several times the cost.
  struct Unmap {
    std::size_t bytes;  // 0: another screen's pixels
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
  std::vector<CellEvent>* cellLog_ = nullptr;
};

}  // namespace korvep
