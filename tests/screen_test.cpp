/*
 * Checks the default palette, the screen's record of which character and colour stand in a text
 * cell, and the rewriting of text that may have been covered. A cell is on record from SetCell
 * until Touch or Clear gives it up. The tracking tests call Screen directly and ask CellHolds,
 * while the rewriting test goes through the graphics calls of a DrawSession and judges by the
 * pixels.
 */
#include "platform/graphics/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/graphics.h"
#include "support/draw_session.h"

namespace korvep {
namespace {

TEST(Screen, DefaultPaletteHasTheStandardColours) {
  struct Case {
    int index;
    unsigned rgb;
  };
  const Case cases[] = {
      {0, 0x000000},   {1, 0x0000AA},   {2, 0x00AA00},   {3, 0x00AAAA},   {4, 0xAA0000},
      {5, 0xAA00AA},   {6, 0xAA5500},   {7, 0xAAAAAA},   {8, 0x555555},   {9, 0x5555FF},
      {10, 0x55FF55},  {11, 0x55FFFF},  {12, 0xFF5555},  {13, 0xFF55FF},  {14, 0xFFFF55},
      {15, 0xFFFFFF},  {16, 0x000000},  {17, 0x141414},  {31, 0xFFFFFF},  {32, 0x0000FF},
      {33, 0x4100FF},  {36, 0xFF00FF},  {40, 0xFF0000},  {44, 0xFFFF00},  {48, 0x00FF00},
      {52, 0x00FFFF},  {55, 0x0041FF},  {56, 0x7D7DFF},  {80, 0xB6B6FF},  {104, 0x000071},
      {128, 0x393971}, {152, 0x515171}, {176, 0x000041}, {200, 0x202041}, {247, 0x2D3141},
      {248, 0x000000}, {255, 0x000000},
  };
  const auto& palette = DefaultPalette();
  for (const Case& c : cases) {
    SCOPED_TRACE("colour " + std::to_string(c.index));
    const Rgb& rgb = palette[static_cast<std::size_t>(c.index)];
    // The expected value packs the parts as 0xRRGGBB: 0xAA5500 stands for 170, 85 and 0.
    EXPECT_EQ(rgb.r, c.rgb >> 16);
    EXPECT_EQ(rgb.g, (c.rgb >> 8) & 0xFF);
    EXPECT_EQ(rgb.b, c.rgb & 0xFF);
  }
}

// A screen of 4 rows and 5 columns of cells with a text on rows 2 and 3.
Screen WithTexts() {
  // Rows and columns count from 1 and a cell is 8 by 16 pixels, so row 2 covers y from 16 to 31.
  // Rows 1 and 4 stay unwritten.
  Screen screen(40, 64);
  for (int column = 1; column <= 5; ++column) {
    screen.SetCell(2, column, 'a', 14);
    screen.SetCell(3, column, 'b', 14);
  }
  return screen;
}

class CellTracking : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so cells given up in one test are back in
  // the next.
  Screen screen = WithTexts();
};

TEST_F(CellTracking, ACellHoldsWhatWasLastWrittenThere) {
  EXPECT_TRUE(screen.CellHolds(2, 1, 'a', 14));
  EXPECT_FALSE(screen.CellHolds(2, 1, 'a', 15));
  EXPECT_FALSE(screen.CellHolds(2, 1, 'b', 14));
  EXPECT_FALSE(screen.CellHolds(1, 1, 0, 0));  // never written
  // Row 0 and column 6 lie outside the screen's cells, and asking about them must give false.
  EXPECT_FALSE(screen.CellHolds(0, 1, 'a', 14));
  EXPECT_FALSE(screen.CellHolds(2, 6, 'a', 14));
  screen.SetCell(2, 1, 'c', 14);
  EXPECT_TRUE(screen.CellHolds(2, 1, 'c', 14));
}

TEST_F(CellTracking, TouchGivesUpExactlyTheCellsUnderTheBox) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> lost;  // row, column
  };
  // A pixel's cell is x / 8 + 1 and y / 16 + 1: the box from (17, 30) to (24, 33) covers columns 3
  // and 4 of rows 2 and 3. Boxes left of or above the screen need care, as -1 / 8 is 0 in C++ and
  // would name column 1.
  const Case cases[] = {
      {"below every text", 0, 48, 39, 63, {}},
      {"one pixel", 8, 16, 8, 16, {{2, 2}}},
      {"corners in reverse order", 15, 31, 8, 16, {{2, 2}}},
      {"the last pixel of a cell", 7, 47, 7, 47, {{3, 1}}},
      {"across both rows", 17, 30, 24, 33, {{2, 3}, {2, 4}, {3, 3}, {3, 4}}},
      {"far beyond the screen",
       -1000000,
       -1000000,
       1000000,
       17,
       {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
      {"left of the screen", -20, 0, -1, 63, {}},
      {"above the screen", 0, -20, 39, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new screen for each case, since a cell once given up stays so until it is written again.
    Screen fresh = WithTexts();
    fresh.Touch(c.x0, c.y0, c.x1, c.y1);
    for (int row = 2; row <= 3; ++row) {
      for (int column = 1; column <= 5; ++column) {
        // The ten cells are checked both ways, so giving up too many fails just as giving up too
        // few does.
        bool lost = std::find(c.lost.begin(), c.lost.end(), std::pair{row, column}) != c.lost.end();
        EXPECT_EQ(fresh.CellHolds(row, column, row == 2 ? 'a' : 'b', 14), !lost)
            << "row " << row << " column " << column;
      }
    }
  }
}

TEST_F(CellTracking, CellsWrittenAfterATouchAreTrackedAgain) {
  screen.Touch(0, 0, 39, 63);
  EXPECT_FALSE(screen.CellHolds(3, 1, 'b', 14));
  screen.SetCell(4, 2, 'z', 1);  // lower than any text before
  // This pixel is in row 50 / 16 + 1 = 4, column 2. If Touch still took row 3 for the lowest text,
  // it would leave the cell on record.
  screen.Touch(8, 50, 8, 50);
  EXPECT_FALSE(screen.CellHolds(4, 2, 'z', 1));
  screen.SetCell(3, 1, 'b', 14);
  EXPECT_TRUE(screen.CellHolds(3, 1, 'b', 14));
}

TEST_F(CellTracking, ClearForgetsTheTextAndThePixels) {
  screen.Plot(3, 3, 7);
  screen.Clear();
  EXPECT_EQ(screen.at(3, 3), 0);
  EXPECT_FALSE(screen.CellHolds(2, 1, 'a', 14));
}

// The pixels of the top text row.
std::vector<std::uint8_t> TopRow(const Screen& screen) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < kCellHeight; ++y) {
    pixels.insert(pixels.end(), screen.row(y), screen.row(y) + screen.width());
  }
  return pixels;
}

// Writing the same text again where it stands changes nothing, and skips the look at its cells;
// once anything has gone over it, it is drawn again whole.
TEST(TextRewrite, ATextWrittenAgainAfterItWasCoveredIsWholeAgain) {
  struct Case {
    const char* name;
    std::function<void()> cover;
  };
  const Case cases[] = {
      {"nothing in between", [] {}},
      {"a filled box over it", [] { rectangle(kFillInterior, 0, 0, 15, 15); }},
      {"a line across it",
       [] {
         // Crosses both cells of the text at half their height, since the window set below makes
         // world units pixels.
         setpos_w(0, 8);
         lineto_w(30, 8);
       }},
      {"another text over a part",
       [] {
         // Covers the second letter alone, so the first cell still holds what is about to be
         // written and the second does not.
         settextpos(1, 2);
         puttext("x");
       }},
      {"the screen cleared",
       [] {
         // The text colour is set again because the rewritten text has to match the first one,
         // which was in colour 14.
         setvideomode(kHighestResolutionMode);
         settextcolor(14);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::DrawSession session;
    ASSERT_EQ(setvideomode(kHighestResolutionMode), 1);
    ASSERT_EQ(setwindow(0, 0, 0, 63, 47), 1);  // world = pixels
    setcolor(3);
    settextcolor(14);
    settextpos(1, 1);
    puttext("ab");
    // A copy of the pixels, as the cover and the rewriting change the same screen.
    const std::vector<std::uint8_t> written = TopRow(session.screen());
    c.cover();
    // Written twice: the first time has to repair whatever the cover did, the second meets text
    // that already stands and must leave it as it is.
    settextpos(1, 1);
    puttext("ab");
    settextpos(1, 1);
    puttext("ab");
    std::vector<std::uint8_t> again = TopRow(session.screen());
    // Only the two cells of the text are compared: the cover may stay beside them.
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < 2 * kCellWidth; ++x) {
        const std::size_t at = static_cast<std::size_t>(y * session.screen().width() + x);
        ASSERT_EQ(again[at], written[at]) << "pixel " << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace korvep
