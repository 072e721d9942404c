#pragma once
// .FON files for the tests, with glyphs simple enough that a test can write the expected pixels:
// the space is empty, the digits 0..9 are 5x7 patterns at the top-left of the cell, every other
// char is the outline of its whole cell. A proportional face's chars alternate between the
// face's width and one pixel more.

#include <string>
#include <vector>

#include "writers/fon_writer.h"

namespace korvep::testing {

using korvep::FntFace;

// The bytes of a .FON file holding the faces in order, with the test shapes where a face gives
// no glyphs of its own.
std::string FonFile(const std::vector<FntFace>& faces);

// The 5x7 pattern of a digit: row r (0..6) as bits, the leftmost pixel in bit 4.
unsigned DigitRow(char digit, int row);

}  // namespace korvep::testing
