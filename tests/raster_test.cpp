/*
 * Draws lines, rectangles and ellipses on small screens and compares the pixels, either with
 * pictures written out as text or with the same shape drawn another way. Check makes a screen as
 * large as the expected picture, so a coordinate outside the picture is also off the screen and
 * tests clipping. The later tests set one path against another: bands of rows against a whole
 * screen, FillEllipse and DrawEllipse against WorkedOutEllipse, and DrawLineInside with its
 * ShortLines table against DrawLine. The last test looks at a text cell instead of pixels: drawing
 * over it has to make the screen give it up.
 */
#include "platform/graphics/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "support/screen_picture.h"

namespace korvep {
namespace {

using testing::Joined;
using testing::Picture;

// The rows of a picture must be equally long, since the first one alone sets the width of the
// screen.
struct Case {
  const char* name;
  std::function<void(Screen&)> draw;
  std::vector<std::string> expected;  // its size is the screen's
};

// A picture needs at least one row, because expected[0] is read for the width. The trace names the
// case on failure, which the line of the comparison cannot do, as the cases share it.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  Screen screen(static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size()));
  c.draw(screen);
  EXPECT_EQ(Joined(Picture(screen)), Joined(c.expected));
}

// Eight lines from the centre of an 11x9 screen, one in each octant.
const std::vector<std::pair<int, int>> kStarEnds = {{10, 6}, {7, 7}, {3, 7}, {0, 6},
                                                    {0, 2},  {3, 1}, {7, 1}, {10, 2}};
// Worked out for the end (10, 6): y rises by 2/5 a column, so x = 6 to 9 fall at 4.4, 4.8, 5.2 and
// 5.6 and go to rows 4, 5, 5 and 6.
const std::vector<std::string> kStar = {
    "...........",  //
    "...#...#...",  //
    "##..#.#..##",  //
    "..###.###..",  //
    "....###....",  //
    "..###.###..",  //
    "##..#.#..##",  //
    "...#...#...",  //
    "...........",  //
};

TEST(Raster, LinesInEveryOctantDrawTheSamePixelsEitherWay) {
  // Ties show whether the direction of drawing matters. From (4, 2) to (0, 0), x = 1 falls at y =
  // 0.5 and goes to row 0, and x = 3 falls at 1.5 and goes to row 1, although the line is given
  // from right to left.
  const Case cases[] = {
      {"outward",
       [](Screen& s) {
         for (auto [x, y] : kStarEnds) DrawLine(s, 5, 4, x, y, 1);
       },
       kStar},
      {"inward",
       [](Screen& s) {
         for (auto [x, y] : kStarEnds) DrawLine(s, x, y, 5, 4, 1);
       },
       kStar},
      {"a half-way point goes to the pixel nearer the left end",
       [](Screen& s) { DrawLine(s, 4, 2, 0, 0, 1); },
       {"##...", "..##.", "....#"}},
      {"and nearer the upper end when steep",
       [](Screen& s) { DrawLine(s, 0, 0, 2, 4, 1); },
       {"#..", "#..", ".#.", ".#.", "..#"}},
      {"horizontal, vertical and single pixels",
       [](Screen& s) {
         // The first line is given from right to left, and the last starts and ends on the same
         // pixel, which still has to be drawn.
         DrawLine(s, 4, 0, 1, 0, 1);
         DrawLine(s, 0, 1, 0, 3, 1);
         DrawLine(s, 3, 2, 3, 2, 1);
       },
       {".####", "#....", "#..#.", "#...."}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Raster, ClippedLinesKeepThePixelsOfTheWholeLine) {
  // The line past the corner has x + y = -2 throughout. The box around it overlaps the screen
  // though the line does not, so comparing boxes is not enough to reject it.
  const std::vector<std::string> empty(4, "......");
  // Clipping must not round a line anew from where it enters. In "top, steep" x = 9 - (y + 4) / 3,
  // which gives 7.67 at y = 0 and 7.33 at y = 1, so pixels 8 and 7. A fresh line from (8, 0) to
  // (6, 5) would have 7.6 at y = 1 and wrongly stay on 8.
  const Case cases[] = {
      // y = -1 + (x + 3) / 2, halves down: the line enters at (0, 0), not (0, 1).
      {"left and top",
       [](Screen& s) { DrawLine(s, -3, -1, 7, 4, 1); },
       {"#..........", ".##........", "...##......", ".....##....", ".......#...", "...........",
        "...........", "...........", "..........."}},
      {"right",
       [](Screen& s) { DrawLine(s, 8, 2, 14, 5, 1); },
       {"...........", "...........", "........##.", "..........#", "..........."}},
      {"bottom",
       [](Screen& s) { DrawLine(s, 4, 12, 2, 6, 1); },
       {"......", "......", "......", "......", "......", "......", "..#...", "..#...", "...#.."}},
      {"top, steep",
       [](Screen& s) { DrawLine(s, 9, -4, 6, 5, 1); },
       {"........#..", ".......#...", ".......#...", ".......#...", "......#....", "......#...."}},
      {"across a corner",
       [](Screen& s) { DrawLine(s, -2, 3, 3, -2, 1); },
       {".#....", "#.....", "......", "......"}},
      {"past a corner", [](Screen& s) { DrawLine(s, -3, 1, 1, -3, 1); }, empty},
      {"wholly outside", [](Screen& s) { DrawLine(s, -5, -1, 20, -1, 1); }, empty},
      {"from the far ends of the integers",
       [](Screen& s) {
         // The ends of this line and the next are 2^32 - 1 apart, which does not fit an int. The
         // third line is a billion steps from its first end when it reaches the screen at (0, 0).
         DrawLine(s, INT_MIN, 1, INT_MAX, 1, 1);
         DrawLine(s, 2, INT_MAX, 2, INT_MIN, 1);
         DrawLine(s, -1000000000, -1000000000, 3, 3, 1);
       },
       {"#.#...", "######", "..#...", "..##.."}},
  };
  for (const Case& c : cases) Check(c);
}

// A screen drawn in bands of rows, each band by a view of its own limited to its rows, holds what
// the whole screen drawn at once holds: lines (clipped or not), rectangles and ellipses keep the
// pixels of the whole shape in every band.
TEST(Raster, ShapesDrawnInBandsOfRowsAreTheWholeShapes) {
  constexpr int kWidth = 40, kHeight = 30;
  // The edges of the bands, which are 7, 1, 11 and 11 rows apart. They must start at 0 and end at
  // kHeight, or rows of the banded screen would stay undrawn.
  const int bands[] = {0, 7, 8, 19, 30};
  unsigned seed = 7;
  // Gives a number from low to high, both included. The seed is fixed, so a failure comes back
  // with the same shapes on the next run.
  auto next = [&](int low, int high) {
    // Unsigned arithmetic wraps on overflow by definition. The low bits of such a generator repeat
    // after short periods, so the shift below drops eight of them.
    seed = seed * 1103515245u + 12345u;
    return low + static_cast<int>((seed >> 8) % static_cast<unsigned>(high - low + 1));
  };
  struct Shape {
    int x0, y0, x1, y1;
    std::uint8_t colour;
    int kind;  // 0: a line; 1 to 4: a filled or framed ellipse or rectangle
  };
  std::vector<Shape> shapes;
  for (int i = 0; i < 400; ++i) {
    // Even shapes have both corners on the screen; odd ones may start or end some 20 pixels beyond
    // it and so need clipping.
    const bool onScreen = i % 2 == 0;
    // Runs from 1 to 200, so it is not the background's 0, and neighbouring shapes differ, which
    // makes a wrong order of painting visible.
    const auto colour = static_cast<std::uint8_t>(1 + i % 200);
    const int x0 = onScreen ? next(0, kWidth - 1) : next(-20, kWidth + 20);
    const int y0 = onScreen ? next(0, kHeight - 1) : next(-20, kHeight + 20);
    const int x1 = onScreen ? next(0, kWidth - 1) : next(-20, kWidth + 20);
    const int y1 = onScreen ? next(0, kHeight - 1) : next(-20, kHeight + 20);
    // Twenty of the 400 shapes are not lines: i = 1, 21, 41 and 61 give kinds 1, 2, 3 and 4, and i
    // = 81 starts again at 1.
    shapes.push_back({x0, y0, x1, y1, colour, i % 20 == 1 ? 1 + (i / 20) % 4 : 0});
  }
  auto draw = [](Screen& screen, const Shape& shape) {
    const auto& [x0, y0, x1, y1, colour, kind] = shape;
    switch (kind) {
      case 0:
        DrawLine(screen, x0, y0, x1, y1, colour);
        break;
      case 1:
        FillEllipse(screen, x0, y0, x1, y1, colour);
        break;
      case 2:
        DrawEllipse(screen, x0, y0, x1, y1, colour);
        break;
      case 3:
        FillRectangle(screen, x0, y0, x1, y1, colour);
        break;
      default:
        DrawRectangle(screen, x0, y0, x1, y1, colour);
    }
  };
  Screen whole(kWidth, kHeight);
  for (const Shape& shape : shapes) draw(whole, shape);
  Screen banded(kWidth, kHeight);
  for (std::size_t b = 0; b + 1 < std::size(bands); ++b) {
    // The band draws into the pixels of banded, which is what gets compared at the end. The shapes
    // go in the same order as on the whole screen, because later ones cover earlier ones.
    Screen band(banded, bands[b], bands[b + 1]);
    for (const Shape& shape : shapes) draw(band, shape);
  }
  EXPECT_EQ(Joined(Picture(banded)), Joined(Picture(whole)));
}

TEST(Raster, RectanglesFillAndFrameTheirBox) {
  // Both corners belong to the box, so (4, 3) to (1, 1) is four columns by three rows. INT_MAX as
  // the lower edge leaves no room to count one past it. A clipped border loses the sides that are
  // off the screen; they do not move to the screen's edge.
  const Case cases[] = {
      {"filled, corners in reverse order",
       [](Screen& s) { FillRectangle(s, 4, 3, 1, 1, 1); },
       {"......", ".####.", ".####.", ".####.", "......"}},
      {"filled, clipped",
       [](Screen& s) { FillRectangle(s, -5, 3, 2, INT_MAX, 1); },
       {"......", "......", "......", "###...", "###..."}},
      {"border",
       [](Screen& s) { DrawRectangle(s, 0, 0, 5, 3, 1); },
       {"######", "#....#", "#....#", "######", "......"}},
      {"border, two rows",
       [](Screen& s) { DrawRectangle(s, 1, 1, 3, 2, 1); },
       {"......", ".###..", ".###..", "......"}},
      {"border, clipped",
       [](Screen& s) { DrawRectangle(s, -2, 1, 3, 9, 1); },
       {"......", "####..", "...#..", "...#.."}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Raster, EllipsesFillAndFrameTheirBox) {
  // "clipped" has the same 9 by 7 box size as "filled", centred on (0, 0). What remains is the
  // lower right quarter, with rows of 5, 5, 4 and 3 pixels.
  const Case cases[] = {
      {"filled",
       [](Screen& s) { FillEllipse(s, 9, 7, 1, 1, 1); },
       {"...........", "...#####...", "..#######..", ".#########.", ".#########.", ".#########.",
        "..#######..", "...#####...", "..........."}},
      {"border",
       [](Screen& s) { DrawEllipse(s, 1, 1, 9, 7, 1); },
       {"...........", "...#####...", "..#.....#..", ".#.......#.", ".#.......#.", ".#.......#.",
        "..#.....#..", "...#####...", "..........."}},
      {"small",
       [](Screen& s) { FillEllipse(s, 0, 0, 4, 4, 1); },
       {".###.", "#####", "#####", "#####", ".###."}},
      {"clipped",
       [](Screen& s) { FillEllipse(s, -4, -3, 4, 3, 1); },
       {"#####......", "#####......", "####.......", "###........", "..........."}},
      {"one pixel, one row, one column",
       [](Screen& s) {
         // A box one pixel wide or high has no radius that way, yet is drawn from end to end.
         FillEllipse(s, 0, 0, 0, 0, 1);
         FillEllipse(s, 2, 0, 5, 0, 1);
         DrawEllipse(s, 0, 2, 0, 4, 1);
       },
       {"#.####", "......", "#.....", "#.....", "#....."}},
      {"narrow and tall reaches every row",
       [](Screen& s) { FillEllipse(s, 1, 0, 2, 5, 1); },
       {".##.", ".##.", ".##.", ".##.", ".##.", ".##."}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Raster, EllipsesAreSymmetricAndReachEveryEdgeOfTheirBox) {
  for (int width = 1; width <= 24; ++width) {
    for (int height = 1; height <= 24; height += 3) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
      // Leaves a blank margin of one pixel round the box, so that x mirrors to width + 1 - x: with
      // a width of 5, 1 goes to 5 and 0 to 6. The edge test reads neighbours just where the pixel
      // is filled, so a blank margin also keeps those reads on the screen.
      Screen fill(width + 2, height + 2);
      Screen border(width + 2, height + 2);
      FillEllipse(fill, 1, 1, width, height, 1);
      DrawEllipse(border, 1, 1, width, height, 1);
      for (int y = 0; y < height + 2; ++y) {
        for (int x = 0; x < width + 2; ++x) {
          ASSERT_EQ(fill.at(x, y), fill.at(width + 1 - x, y)) << x << "," << y;
          ASSERT_EQ(fill.at(x, y), fill.at(x, height + 1 - y)) << x << "," << y;
          // The border is the filled pixels that have a neighbour outside the fill.
          bool edge = fill.at(x, y) != 0 && (fill.at(x - 1, y) == 0 || fill.at(x + 1, y) == 0 ||
                                             fill.at(x, y - 1) == 0 || fill.at(x, y + 1) == 0);
          ASSERT_EQ(border.at(x, y) != 0, edge) << x << "," << y;
        }
      }
      // With an even width this is the left one of the two middle columns: a width of 4 gives 1 +
      // 3 / 2 = 2.
      EXPECT_EQ(fill.at(1 + (width - 1) / 2, 1), 1);   // top edge
      EXPECT_EQ(fill.at(1, 1 + (height - 1) / 2), 1);  // left edge
      EXPECT_EQ(fill.at(0, 0), 0);
    }
  }
}

TEST(Raster, EllipsesFromKeptShapesAreTheWorkedOutOnes) {
  // Sizes taken in turns, more of them than are kept, each beside one as wide and taller, at
  // places on and partly off the screen, filled and framed; one wide box wholly on the screen
  // (rows of more than 16 pixels); and one box too tall to be kept.
  struct Box {
    int x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  // Later rounds come back to sizes of earlier ones at other places: the taller box spans 3 by 5
  // both for size 3 in round 0 and for size 2 in round 1.
  for (int round = 0; round < 3; ++round) {
    for (int size = 1; size <= 9; ++size) {
      // The remainders keep x from -6 to 43 and y from -4 to 25, at or just off the 48 by 28
      // screen.
      const int x = (round * 17 + size * 5) % 50 - 6;
      const int y = (round * 11 + size * 3) % 30 - 4;
      boxes.push_back({x, y, x + size + round, y + size});
      boxes.push_back({x + 3, y + 2, x + 3 + size + round, y + 4 + size + round});  // as wide
    }
  }
  boxes.push_back({2, 3, 41, 24});
  boxes.push_back({-3, -700, 30, 1400});
  // Each box filled on one screen and framed on another, one right after the other.
  Screen kept[2] = {Screen(48, 28), Screen(48, 28)};
  Screen workedOut[2] = {Screen(48, 28), Screen(48, 28)};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    // Changes from box to box, so a shape drawn again in the colour of its earlier use would show.
    const auto colour = static_cast<std::uint8_t>(1 + i % 7);
    FillEllipse(kept[0], b.x0, b.y0, b.x1, b.y1, colour);
    DrawEllipse(kept[1], b.x0, b.y0, b.x1, b.y1, colour);
    // An index, not a flag: 0 is the pair of filled screens and 1 the framed pair. The screens are
    // not cleared between boxes, so the check stops at the first difference, before it spoils
    // later comparisons.
    for (int fill : {0, 1}) {
      WorkedOutEllipse(workedOut[fill], b.x0, b.y0, b.x1, b.y1, colour, fill == 0);
      ASSERT_EQ(Joined(Picture(kept[fill])), Joined(Picture(workedOut[fill])))
          << (fill == 0 ? "filled" : "framed") << " box " << i;
    }
  }
}

TEST(Raster, ShortLinesFromTheTableAreTheWalkedOnes) {
  // The widest screen whose near lines fit 16-bit offsets, and one pixel wider: no near table.
  for (int width : {40, 4680, 4681}) {
    SCOPED_TRACE(width);
    ShortLines lines(width);
    EXPECT_EQ(lines.hasNear(), width <= 4680);
    // Goes one step past kReach on each side, where DrawLineInside must still give the pixels that
    // DrawLine gives.
    for (int dy = -ShortLines::kReach - 1; dy <= ShortLines::kReach + 1; ++dy) {
      for (int dx = -ShortLines::kReach - 1; dx <= ShortLines::kReach + 1; ++dx) {
        Screen walked(width, 40);
        Screen lookedUp(width, 40);
        DrawLine(walked, 18, 19, 18 + dx, 19 + dy, 1);
        DrawLineInside(lookedUp, lines, 18, 19, 18 + dx, 19 + dy, 1);
        if (width == 40) {
          ASSERT_EQ(Joined(Picture(lookedUp)), Joined(Picture(walked))) << dx << "," << dy;
          continue;
        }
        // Compares the pixels directly, as text for two screens of about 187,000 pixels would be
        // built for each pair of dx and dy.
        for (int y = 0; y < 40; ++y) {
          ASSERT_TRUE(std::equal(walked.row(y), walked.row(y) + width, lookedUp.row(y)))
              << dx << "," << dy << " row " << y;
        }
      }
    }
  }
}

TEST(Raster, DrawingTouchesTheCellsItCovers) {
  // Cell (2, 2) covers x from 8 to 15 and y from 16 to 31, and the shapes below pass through it.
  // The large rectangle does so with its lower side, at y = 20.
  Screen screen(32, 48);
  const std::function<void(Screen&)> draws[] = {
      [](Screen& s) { DrawLine(s, -100, 20, 100, 20, 1); },
      [](Screen& s) { DrawLine(s, 9, 40, 9, 20, 1); },
      [](Screen& s) { DrawLineInside(s, ShortLines(s.pitch()), 12, 30, 9, 20, 1); },
      [](Screen& s) { FillRectangle(s, 9, 20, 9, 20, 1); },
      [](Screen& s) { DrawRectangle(s, 0, 0, 31, 20, 1); },
      [](Screen& s) { FillEllipse(s, 8, 18, 10, 22, 1); },
      [](Screen& s) { DrawEllipse(s, 8, 18, 10, 22, 1); },
  };
  for (const auto& draw : draws) {
    // Written again for each shape, since the one before gave the cell up and the check would then
    // pass without any drawing.
    screen.SetCell(2, 2, 'x', 3);
    draw(screen);
    EXPECT_FALSE(screen.CellHolds(2, 2, 'x', 3));
  }
}

}  // namespace
}  // namespace korvep
