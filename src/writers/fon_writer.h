#pragma once
// Writes .FON font files: bitmap FNT resources (version 2 or 3) in an NE executable with an
// RT_FONTDIR and one RT_FONT per face, as FreeType reads them. Chars 32..126 only; no vector
// fonts. The glyphs come from the face's functions (a converted bitmap font, or the tests'
// shapes).

#include <functional>
#include <string>
#include <vector>

namespace korvep {

struct FntFace {
  std::string family = "Courier";
  int pixelHeight = 13;
  int width = 8;    // cell width of every char of a fixed font; the average of a proportional one
  int ascent = -1;  // -1: pixelHeight - 2
  int externalLeading = 0;
  bool proportional = false;  // the chars alternate between width and width + 1
  int version = 0x200;        // 0x200 or 0x300
  int weight = 700;
  std::string copyright = "";
  // The width of each char (32..126) and its pixels, (0, 0) at the top-left of the cell.
  std::function<int(int c)> charWidth = nullptr;
  std::function<bool(int c, int x, int y)> pixel = nullptr;
};

// The bytes of a .FON file holding the faces in order.
std::string FonFileBytes(const std::vector<FntFace>& faces);

}  // namespace korvep
