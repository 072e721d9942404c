#pragma once
// Writes small .FON font files for the tests: bitmap FNT resources (version 2 or 3) in an NE
// executable with an RT_FONTDIR and one RT_FONT per face, as FreeType reads them.
//
// The glyphs of chars 32..126 are simple shapes, so that a test can write the expected pixels:
// the space is empty, the digits 0..9 are 5x7 patterns at the top-left of the cell, every other
// char is the outline of its whole cell. No vector fonts, no char outside 32..126.

#include <string>
#include <vector>

namespace korvep::testing {

struct FntFace {
  std::string family = "Courier";
  int pixelHeight = 13;
  int width = 8;    // cell width of every char of a fixed font; the average of a proportional one
  int ascent = -1;  // -1: pixelHeight - 2
  int externalLeading = 0;
  bool proportional = false;  // the chars alternate between width and width + 1
  int version = 0x200;        // 0x200 or 0x300
};

// The bytes of a .FON file holding the faces in order.
std::string FonFile(const std::vector<FntFace>& faces);

// The 5x7 pattern of a digit: row r (0..6) as bits, the leftmost pixel in bit 4.
unsigned DigitRow(char digit, int row);

}  // namespace korvep::testing
