/*
 * Checks the bitmaps of the cell font by turning each glyph into sixteen strings of '#' and '.',
 * which can be compared with a picture in the source. The cases cover a capital, a descender, the
 * underline, the blank and an accented capital.
 */
#include "platform/graphics/cell_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvep {
namespace {

// CellGlyph must give 16 bytes, one per row from the top, with the highest bit as the leftmost
// pixel: 0x3C reads "..####..".
std::vector<std::string> Rows(std::uint8_t code) {
  std::vector<std::string> rows;
  const std::uint8_t* glyph = CellGlyph(code);
  for (int r = 0; r < 16; ++r) {
    std::string row;
    for (int c = 0; c < 8; ++c) row += (glyph[r] & (0x80 >> c)) != 0 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The glyphs sit in the cell as the font places them: capitals from row 2 down to the
// baseline under row 11, descenders and the underline below it, accents above the capitals.
TEST(CellFont, GlyphsSitOnTheBaselineOfTheCell) {
  struct Case {
    std::uint8_t code;
    std::vector<std::string> rows;
  };
  // 0xC4 is the Latin-1 A with two dots. The dots take rows 0 and 1 and row 2 stays blank, so the
  // letter starts at row 3 and is one row shorter than the plain A, with the same crossbar row and
  // baseline.
  const Case cases[] = {
      {'A',
       {"........", "........", "..####..", ".#....#.", ".#....#.", ".#....#.", ".#....#.",
        ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", "........", "........",
        "........", "........"}},
      {'g',
       {"........", "........", "........", "........", "........", "..#####.", ".#....#.",
        ".#....#.", ".#....#.", ".#....#.", ".#....#.", "..#####.", "......#.", "......#.",
        "..####..", "........"}},
      {'_',
       {"........", "........", "........", "........", "........", "........", "........",
        "........", "........", "........", "........", "........", "........", ".######.",
        "........", "........"}},
      {' ', std::vector<std::string>(16, "........")},
      {0xC4,
       {"..#..#..", "..#..#..", "........", "..####..", ".#....#.", ".#....#.", ".#....#.",
        ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", "........", "........",
        "........", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("code ") + std::to_string(c.code));
    EXPECT_EQ(Rows(c.code), c.rows);
  }
}

}  // namespace
}  // namespace korvep
