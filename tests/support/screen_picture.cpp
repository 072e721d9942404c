/*
 * Turns screen pixels into text rows that a test can compare and print.
 */
#include "support/screen_picture.h"

namespace korvep::testing {

std::vector<std::string> Picture(const Screen& screen, int ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < screen.height(); ++y) {
    std::string row;
    for (int x = 0; x < screen.width(); ++x) {
      int colour = screen.at(x, y);
      // Colour 0 is tested before the ink, so it is a dot even for ink 0; colour 12 shows as 2.
      row += colour == 0 ? '.' : colour == ink ? '#' : static_cast<char>('0' + colour % 10);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text = "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

}  // namespace korvep::testing
