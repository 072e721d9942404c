#pragma once
// The 8x16 font of the character cells, built into the program (Terminus, SIL Open Font
// License) and read with FreeType once, on first use. Codes are Latin-1; a code the font lacks
// is a blank cell.

#include <cstdint>

namespace korvep {

// The glyph of `code` as 16 rows of 8 pixels, the leftmost pixel in the high bit.
const std::uint8_t* CellGlyph(std::uint8_t code);

}  // namespace korvep
