/*
 * Checks how font files become a list of faces, how an option string picks one of them, and how
 * the picked face draws text on a screen of colour bytes. Load appends faces, Select searches what
 * has been loaded so far, and Draw uses the current selection, so the calls are needed in that
 * order. The fonts are built in temporary folders with known sizes and glyph shapes, which lets
 * the drawing tests compare exact pixels.
 */
#include "platform/graphics/font_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/screen.h"
#include "support/test_run.h"
#include "writers/fnt_writer.h"

namespace korvep {
namespace {

using testing::FntFace;
using testing::FonFile;
using testing::TempFolder;

// Courier as the program asks for it; the largest face has external leading, so its strike
// height (34) differs from its character height (30).
std::vector<FntFace> CourierFaces() {
  return {{"Courier", 13, 8},
          {"Courier", 16, 10},
          {"Courier", 20, 12},
          {"Courier", 25, 16},
          {"Courier", 30, 24, -1, 4, false, 0x300}};
}
// The trailing true is what sets these faces apart from Courier for the f and p options: the
// selection cases find them with p and refuse them with f.
std::vector<FntFace> HelvFaces() {
  return {{"Helv", 14, 7, -1, 0, true}, {"Helv", 30, 20, -1, 0, true}};
}

// Gives each test a folder with seven usable faces, five Courier and two Helv, beside files that
// must add none: one of junk, one empty and one with another extension.
class FontFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("courb.fon", FonFile(CourierFaces()));
    folder.Write("other.FON", FonFile(HelvFaces()));
    folder.Write("broken.fon", std::string(400, 'x'));
    folder.Write("empty.fon", "");
    folder.Write("notes.txt", "not a font");
  }
  TempFolder folder;
};

TEST_F(FontFolder, LoadRegistersEveryFaceOfTheMatchingFiles) {
  struct Case {
    const char* pattern;
    int faces;
  } cases[] = {
      {"*.FON", 7},   {"*.fon", 7}, {"C*.fOn", 5}, {"?????.FON", 7},
      {"other.*", 2}, {"*.txt", 0}, {"x*.fon", 0}, {"courb.fon", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    FontRegistry registry;
    EXPECT_EQ(registry.Load(folder.path(), c.pattern), c.faces);
    EXPECT_EQ(registry.faceCount(), c.faces);
  }
}

// Load returns the number of faces added by that call, while faceCount is the running total: 5,
// then 2, then 7 in all. A folder that does not exist adds 0 and is no error.
TEST_F(FontFolder, LoadAddsToTheFacesAlreadyRegistered) {
  FontRegistry registry;
  EXPECT_EQ(registry.Load(folder.path(), "courb.fon"), 5);
  EXPECT_EQ(registry.Load(folder.path(), "other.fon"), 2);
  EXPECT_EQ(registry.faceCount(), 7);
  EXPECT_EQ(registry.Load(folder.path() / "missing", "*.FON"), 0);
}

// A cut file contributes no face at all, even when only its last 20 bytes are gone, and does not
// keep the next file from loading. The 2 faces expected are the Helv ones.
TEST(FontRegistry, TruncatedFilesArePassedOver) {
  const std::string whole = FonFile(CourierFaces());
  const std::size_t cuts[] = {1, 2, 0x41, 0x90, 0x120, whole.size() / 2, whole.size() - 20};
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    TempFolder folder;
    folder.Write("cut.fon", whole.substr(0, cut));
    folder.Write("other.fon", FonFile(HelvFaces()));
    FontRegistry registry;
    EXPECT_EQ(registry.Load(folder.path(), "*.FON"), 2);
  }
}

// Without b, the sizes given must match exactly; with b the nearest face is taken, so h19w11b
// gives 20x12. The typeface outweighs the size: 't'helv'h25b' takes Helv 30 although Courier has a
// face of exactly 25. An n option counts from 1 in the order of loading, so n6 is the first Helv
// after five Courier faces, and n0 and n8 fall outside the seven.
TEST_F(FontFolder, SelectMatchesTypefaceHeightAndWidth) {
  struct Case {
    const char* options;
    const char* family;  // null: the selection fails
    int height = 0;
    int width = 0;
  } cases[] = {
      {"t'courier'h30w24b", "Courier", 30, 24},
      {"t'courier'h30w24", "Courier", 30, 24},
      {"t'COURIER'h16w10", "Courier", 16, 10},
      {"T'Courier'H13W8", "Courier", 13, 8},
      {"t'courier'h34w24", nullptr},  // the strike height is not the character height
      {"t'courier'h34w24b", "Courier", 30, 24},
      {"t'courier'h19w11b", "Courier", 20, 12},
      {"t'courier'h16w11", nullptr},
      {"t'courier'h16w11b", "Courier", 16, 10},
      {"t'helv'h25b", "Helv", 30, 20},  // the typeface before the height
      {"t'times'h14w7b", "Helv", 14, 7},
      {"t'times'h14w7", nullptr},
      {"h25", "Courier", 25, 16},
      {"t'helv'", "Helv", 14, 7},
      {"t'courier'h16w10f", "Courier", 16, 10},
      {"t'helv'h14w7f", nullptr},
      {"t'helv'h14w7p", "Helv", 14, 7},
      {"t'courier'h16w10p", nullptr},
      {"t'courier'h16w10r", "Courier", 16, 10},
      {"t'courier'h16w10v", nullptr},
      {"n6", "Helv", 14, 7},
      {"n1", "Courier", 13, 8},
      {"n8", nullptr},
      {"n0", nullptr},
      {"t'courier'h30w24bx", nullptr},  // an unknown letter
      {"t'courier", nullptr},
      {"t'courier'hw24b", nullptr},
      {"t courier h30", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // A new registry for each case, because a failed selection keeps the earlier face and the null
    // check below would then see the face of a previous case.
    FontRegistry fresh;
    fresh.Load(folder.path(), "*.FON");
    ASSERT_EQ(fresh.Select(c.options), c.family != nullptr);
    if (c.family == nullptr) {
      EXPECT_EQ(fresh.selected(), nullptr);
      continue;
    }
    ASSERT_NE(fresh.selected(), nullptr);
    EXPECT_EQ(fresh.selected()->family, c.family);
    EXPECT_EQ(fresh.selected()->height, c.height);
    EXPECT_EQ(fresh.selected()->width, c.width);
  }
}

TEST_F(FontFolder, AFailedSelectionKeepsTheFaceSelectedBefore) {
  FontRegistry registry;
  // Even the nearest match needs at least one registered face.
  EXPECT_FALSE(registry.Select("t'courier'h30w24b"));  // nothing registered yet
  registry.Load(folder.path(), "*.FON");
  ASSERT_TRUE(registry.Select("t'courier'h16w10"));
  // No face is 99 high and there is no b to allow a nearest one, so the selection of height 16
  // must survive.
  EXPECT_FALSE(registry.Select("t'courier'h99"));
  ASSERT_NE(registry.selected(), nullptr);
  EXPECT_EQ(registry.selected()->height, 16);
}

// Renders the screen with '.' for `background`, '#' for `ink` and '?' for anything else.
std::vector<std::string> Picture(const Screen& screen, std::uint8_t background, std::uint8_t ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < screen.height(); ++y) {
    std::string row;
    for (int x = 0; x < screen.width(); ++x) {
      const std::uint8_t pixel = screen.at(x, y);
      row += pixel == background ? '.' : pixel == ink ? '#' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Fills every pixel with a known colour, so that pixels the drawing leaves alone can be told from
// those it sets.
Screen FilledScreen(int width, int height, std::uint8_t colour) {
  Screen screen(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) screen.row(y)[x] = colour;
  }
  return screen;
}

// Loads a single face of 6x9 cells and selects it, so the tests can go straight to drawing. A
// failed ASSERT here keeps the test body from running without a selected face.
class TinyFont : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("tiny.fon", FonFile({{"Tiny", 9, 6}}));
    ASSERT_EQ(registry.Load(folder.path(), "*.fon"), 1);
    ASSERT_TRUE(registry.Select("t'tiny'h9w6"));
  }
  TempFolder folder;
  FontRegistry registry;
};

TEST_F(TinyFont, DrawsGlyphsTransparentlyFromTheTopLeftOfTheCell) {
  Screen screen = FilledScreen(14, 12, 3);
  // The return value is the advance, two cells of 6. The cell of "1" starts at column 1 and that
  // of "A" at column 7, both from row 2. The gaps inside the glyphs keep colour 3.
  EXPECT_EQ(registry.Draw(screen, 1, 2, "1A", 5), 12);
  const std::vector<std::string> expected = {
      "..............",  //
      "..............",  //
      "...#...######.",  //
      "..##...#....#.",  //
      "...#...#....#.",  //
      "...#...#....#.",  //
      "...#...#....#.",  //
      "...#...#....#.",  //
      "..###..#....#.",  //
      ".......#....#.",  //
      ".......######.",  //
      "..............",  //
  };
  EXPECT_EQ(Picture(screen, 3, 5), expected);
}

// Text that would cross an edge is moved in by just as much, so a label at the screen's edge is
// read whole; text wider or taller than the screen starts at its left or top edge.
TEST_F(TinyFont, MovesTextWhollyOntoTheScreen) {
  struct Case {
    const char* name;
    int x, y;
    const char* text;
    int advance;
    int left, top, right, bottom;  // the ink's box on the 14x12 screen
    int ink;                       // its pixels: "A" is a box of 6x9, 26 pixels
  };
  // The shift is just enough to fit. For "A " at (10, 8) the advance is 12, but the trailing blank
  // does not count for the shift: x goes to 14 - 6 = 8 and y to 12 - 9 = 3. "AAAA" shows two whole
  // boxes and two columns of the third, its left side of 9 pixels and then 2 from its top and
  // bottom.
  const Case cases[] = {
      {"inside", 4, 2, "A", 6, 4, 2, 9, 10, 26},
      {"over the top-left corner", -3, -4, "A", 6, 0, 0, 5, 8, 26},
      {"over the right and bottom edges", 10, 8, "A ", 12, 8, 3, 13, 11, 26},
      {"over the top edge only", 5, -1, "A", 6, 5, 0, 10, 8, 26},
      {"wider than the screen", -1000, 5000, "AAAA", 24, 0, 3, 13, 11, 2 * 26 + 9 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = FilledScreen(14, 12, 0);
    EXPECT_EQ(registry.Draw(screen, c.x, c.y, c.text, 9), c.advance);
    // The starting values lie beyond the screen on the far side, so the first ink pixel replaces
    // all four; if nothing were drawn they would remain and fail the comparison.
    int left = 99, top = 99, right = -1, bottom = -1, ink = 0;
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) {
        if (screen.at(x, y) != 9) continue;
        ++ink;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(bottom, c.bottom);
    EXPECT_EQ(ink, c.ink);
  }
}

// A bitmap font whose glyphs are ink boxes placed about the baseline, not full cells.
constexpr const char* kInkFont =
    "STARTFONT 2.1\n"
    "FONT -test-Ink-Medium-R-Normal--8-80-75-75-C-60-ISO10646-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 6 8 0 -2\n"
    "STARTPROPERTIES 4\n"
    "FONT_ASCENT 6\n"
    "FONT_DESCENT 2\n"
    "AVERAGE_WIDTH 60\n"
    "FAMILY_NAME \"Ink\"\n"
    "ENDPROPERTIES\n"
    "CHARS 2\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 3 2 1 -1\n"
    "BITMAP\nE0\nA0\nENDCHAR\n"
    "STARTCHAR B\nENCODING 66\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 2 3 2 3\n"
    "BITMAP\nC0\n40\nC0\nENDCHAR\n"
    "ENDFONT\n";

TEST(FontRegistry, DrawsInkBoxGlyphsAboutTheBaseline) {
  TempFolder folder;
  folder.Write("ink.bdf", kInkFont);
  FontRegistry registry;
  ASSERT_EQ(registry.Load(folder.path(), "*.BDF"), 1);
  ASSERT_TRUE(registry.Select("t'ink'h8w6"));
  Screen screen = FilledScreen(12, 9, 0);
  // The top of the cell is row 1 and the ascent is 6, so the baseline runs below row 6. "A" has
  // offset 1, -1 and covers rows 6 and 7 from column 2. "B" starts a cell later with offset 2, 3,
  // so it covers rows 1 to 3 from column 1 + 6 + 2 = 9.
  EXPECT_EQ(registry.Draw(screen, 1, 1, "AB", 4), 12);
  const std::vector<std::string> expected = {
      "............",  //
      ".........##.",  //
      "..........#.",  //
      ".........##.",  //
      "............",  //
      "............",  //
      "..###.......",  //
      "..#.#.......",  //
      "............",  //
  };
  EXPECT_EQ(Picture(screen, 0, 4), expected);
}

// Drawing before any selection is allowed: it advances by 0 and leaves the screen as it was.
TEST(FontRegistry, DrawsNothingWithoutASelectedFace) {
  Screen screen = FilledScreen(8, 8, 0);
  FontRegistry registry;
  EXPECT_EQ(registry.Draw(screen, 0, 0, "A", 9), 0);
  EXPECT_EQ(Picture(screen, 0, 9), std::vector<std::string>(8, "........"));
}

}  // namespace
}  // namespace korvep
