/*
 * Renders a font held in memory into 256 one-bit cells, one byte a row with the leftmost column in
 * the high bit. The first CellGlyph call has FreeType draw each code the font knows and copies the
 * results into a table; later calls only index it. A font that cannot be opened ends in an error
 * report, while a glyph that fails to load leaves its cell blank.
 */
#include "platform/graphics/cell_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/graphics/freetype_library.h"
#include "platform/graphics/screen.h"
#include "platform/run/error_report.h"

namespace korvep {

extern const std::uint8_t kCellFontData[];
extern const std::size_t kCellFontSize;

namespace {

using GlyphTable = std::array<std::array<std::uint8_t, kCellHeight>, 256>;

[[noreturn]] void Fail(const std::string& what) {
  ReportError("the built-in cell font: " + what, "reading the cell font");
}

// Copies a rendered 1-bit glyph into its cell: the baseline lies `ascender` rows below the top.
// Each row's bits that land in the cell's eight columns are moved at once.
void PlaceGlyph(const FT_Bitmap& bitmap, int left, int top, int ascender,
                std::array<std::uint8_t, kCellHeight>& cell) {
  const int width = static_cast<int>(bitmap.width);
  const int first = std::max(0, -left);                // the first column in the cell
  const int end = std::min(width, kCellWidth - left);  // and one past the last
  if (first >= end) return;
  // The second byte is read only when wanted columns reach into it, as it may lie past the end of
  // the bitmap.
  const bool twoBytes = (end - 1) / 8 > first / 8;  // at most eight bits: two bytes at most
  // One bit for each column kept, from the high bit down: a glyph 8 wide at left -2 has first 2
  // and end 8, so 0xFF00 >> 6 leaves 0xFC.
  const unsigned keep = (0xFF00u >> (end - first)) & 0xFFu;
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    int y = ascender - top + static_cast<int>(r);
    if (y < 0 || y >= kCellHeight) continue;
    const unsigned char* source =
        bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch + first / 8;
    const unsigned word = static_cast<unsigned>(source[0]) << 8 | (twoBytes ? source[1] : 0u);
    const unsigned bits = (word << (first % 8) >> 8) & keep;  // column `first` in the high bit
    cell[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(bits >> (left + first));
  }
}

GlyphTable LoadCellFont() {
  GlyphTable table{};
  const OwnedFreeType library = NewFreeType();
  if (library == nullptr) Fail("FreeType cannot start");
  FT_Face face = nullptr;
  if (OutOfMemoryThrown(FT_New_Memory_Face(library.get(), kCellFontData,
                                           static_cast<FT_Long>(kCellFontSize), 0, &face)) != 0) {
    Fail("FreeType cannot read it");
  }
  // Declared after the library, so that the face is released before it.
  const std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceOwner(face, &FT_Done_Face);
  if (face->num_fixed_sizes > 0) OutOfMemoryThrown(FT_Select_Size(face, 0));
  if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  // FreeType gives this in 64ths of a pixel: 768 becomes row 12. A value that cannot fit the cell
  // is replaced below.
  int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  if (ascender <= 0 || ascender > kCellHeight) ascender = kCellHeight - 4;
  for (unsigned code = 0; code < 256; ++code) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    // Index 0 means the font lacks the code; its cell stays zero instead of showing the
    // missing-glyph shape.
    if (index == 0) continue;
    if (OutOfMemoryThrown(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) != 0) {
      continue;
    }
    FT_GlyphSlot slot = face->glyph;
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) continue;
    PlaceGlyph(slot->bitmap, slot->bitmap_left, slot->bitmap_top, ascender, table[code]);
  }
  return table;
}

}  // namespace

const std::uint8_t* CellGlyph(std::uint8_t code) {
  // Built once even when threads race to the first call, and kept until the program exits, so
  // callers may hold the pointer.
  static const GlyphTable table = LoadCellFont();
  return table[code].data();
}

}  // namespace korvep
