/*
 * Fills in the parts a test face leaves out and hands the completed copies to FonFileBytes, which
 * makes the file. The caller's faces stay unchanged, and whatever a face sets itself is kept.
 * Digit glyphs come from one table that DigitRow also opens to tests.
 */
#include "writers/fnt_writer.h"

#include <cassert>

namespace korvep::testing {
namespace {

constexpr unsigned kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

}  // namespace

unsigned DigitRow(char digit, int row) {
  assert(digit >= '0' && digit <= '9' && row >= 0 && row < 7);
  return kDigits[digit - '0'][row];
}

std::string FonFile(const std::vector<FntFace>& faces) {
  std::vector<FntFace> shaped = faces;
  for (FntFace& face : shaped) {
    if (face.copyright.empty()) face.copyright = "Test font made by the korvep tests";
    // With width 8, even codes are 8 wide and odd ones 9.
    if (!face.charWidth) {
      const int width = face.width;
      const bool proportional = face.proportional;
      face.charWidth = [width, proportional](int c) {
        return proportional && c % 2 == 1 ? width + 1 : width;
      };
    }
    // Comes after the width step, because the outline calls charWidth to find its right edge.
    if (!face.pixel) {
      const int height = face.pixelHeight;
      auto charWidth = face.charWidth;
      face.pixel = [height, charWidth](int c, int x, int y) {
        if (c == ' ') return false;
        if (c >= '0' && c <= '9') {
          // Column 0 reads bit 4 and column 4 bit 0; x < 5 keeps the shift from going negative.
          return x < 5 && y < 7 && ((DigitRow(static_cast<char>(c), y) >> (4 - x)) & 1) != 0;
        }
        const int width = charWidth(c);
        return x == 0 || y == 0 || x == width - 1 || y == height - 1;
      };
    }
  }
  return FonFileBytes(shaped);
}

}  // namespace korvep::testing
