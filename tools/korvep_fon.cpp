// korvep-fon OUT.fon FAMILY FONT...
// Converts bitmap fonts that FreeType reads (BDF, PCF, also gzip-compressed) into one .FON file
// of FNT faces, one face per input strike, under the family name given. Chars 32..126 only.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "platform/files/input_file.h"
#include "platform/files/output_file.h"
#include "platform/run/error_report.h"
#include "writers/fon_writer.h"

namespace {

// Reads the first bitmap strike of each font through FreeType, unpacks its glyphs to one byte a
// pixel and hands them to the FON writer through callbacks. ReadStrike fills a Strike per font,
// and main wraps each one in a korvep::FntFace whose lambdas share ownership of it, so the pixels
// are still there when FonFileBytes is called. The output file is opened after the last font has
// been read, so a font that fails ends the run with status 2 and no output started.
struct Glyph {
  int advance = 0;
  int left = 0;
  int top = 0;  // rows above the baseline
  int width = 0;
  int rows = 0;
  std::vector<unsigned char> bits;  // 1 byte a pixel
};

// Glyphs are found by position: character c sits at glyphs[c - 32], so there must be one entry for
// each of the 95 characters, drawn or not.
struct Strike {
  int ascent = 0;
  int height = 0;
  int width = 0;
  std::vector<Glyph> glyphs;  // chars 32..126
};

bool ReadStrike(FT_Library library, const char* file, Strike& strike, std::string& problem) {
  problem = korvep::WhyNotReadable(file);
  if (!problem.empty()) return false;
  korvep::NoteInput(file);
  FT_Face face = nullptr;
  if (FT_New_Face(library, file, 0, &face) != 0) {
    problem = "FreeType cannot read it";
    return false;
  }
  // From here each return releases the face. The library must outlive it, which holds because main
  // owns the library.
  std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> owner(face, FT_Done_Face);
  if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0) {
    problem = "not a bitmap font";
    return false;
  }
  // The metrics are 26.6 fixed point, so >> 6 gives whole pixels. The descender is negative below
  // the baseline: 12 and -3 make a height of 15.
  strike.ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  strike.height = strike.ascent - static_cast<int>(face->size->metrics.descender >> 6);
  for (int c = 32; c <= 126; ++c) {
    Glyph glyph;
    // A character that fails to load keeps the empty Glyph, with zero advance and no bits, and is
    // still appended below so that later indexes do not shift.
    if (FT_Load_Char(face, static_cast<FT_ULong>(c),
                     FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) == 0) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      glyph.advance = static_cast<int>(face->glyph->advance.x >> 6);
      glyph.left = face->glyph->bitmap_left;
      glyph.top = face->glyph->bitmap_top;
      glyph.width = static_cast<int>(bitmap.width);
      glyph.rows = static_cast<int>(bitmap.rows);
      for (int y = 0; y < glyph.rows; ++y) {
        // Rows are stepped by pitch, the byte distance between them, since a row of packed bits
        // can be padded beyond its width.
        const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
          // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 7 - 2 =
          // 5.
          glyph.bits.push_back(static_cast<unsigned char>((row[x >> 3] >> (7 - (x & 7))) & 1));
        }
      }
    }
    if (glyph.advance > strike.width) strike.width = glyph.advance;
    strike.glyphs.push_back(std::move(glyph));
  }
  return true;
}

constexpr std::string_view kUsage =
    "usage: korvep-fon OUT.fon FAMILY FONT... | --help | --version\n"
    "Writes the bitmap fonts FONT... (BDF, PCF, gzip-compressed too) into OUT.fon as faces of\n"
    "FAMILY, one face per font, characters 32 to 126.\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

}  // namespace

int main(int argc, char** argv) {
  korvep::InstallBusErrorHandler();
  const korvep::cli::Arguments arguments("korvep-fon", kUsage);
  const std::vector<std::string> words = arguments.Parse(argc, argv);
  if (words.size() < 3) arguments.Fail("want OUT.fon, FAMILY and at least one FONT");
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    std::cerr << "korvep-fon: FreeType does not start\n";
    return 2;
  }
  const std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(
      library, &FT_Done_FreeType);
  std::vector<std::shared_ptr<Strike>> strikes;
  std::vector<korvep::FntFace> faces;
  for (std::size_t i = 2; i < words.size(); ++i) {
    auto strike = std::make_shared<Strike>();
    std::string problem;
    if (!ReadStrike(library, words[i].c_str(), *strike, problem)) {
      std::cerr << "korvep-fon: " << korvep::Escaped(words[i]) << ": " << problem
                << " (reading a font)\n";
      return 2;
    }
    korvep::FntFace face;
    face.family = words[1];
    face.pixelHeight = strike->height;
    face.width = strike->width;
    face.ascent = strike->ascent;
    face.copyright = "Converted by korvep-fon";
    // One width serves all characters, the widest advance of the strike, so a proportional font
    // comes out with fixed cells.
    face.charWidth = [strike](int) { return strike->width; };
    face.pixel = [strike](int c, int x, int y) {
      const Glyph& glyph = strike->glyphs[static_cast<std::size_t>(c - 32)];
      const int gx = x - glyph.left;
      // The baseline lies ascent rows below the cell's top. With ascent 12 and top 9 the glyph
      // begins at cell row 3, so y = 5 reads glyph row 2.
      const int gy = y - (strike->ascent - glyph.top);
      // Cell positions outside the glyph's box are blank, which also covers empty glyphs, whose
      // bits must not be indexed.
      if (gx < 0 || gy < 0 || gx >= glyph.width || gy >= glyph.rows) return false;
      return glyph.bits[static_cast<std::size_t>(gy * glyph.width + gx)] != 0;
    };
    faces.push_back(std::move(face));
    strikes.push_back(strike);
  }
  const std::string bytes = korvep::FonFileBytes(faces);
  korvep::OutputFile out(words[0]);
  out.Write(bytes);
  if (!out.Commit()) {
    std::cerr << "korvep-fon: " << korvep::Escaped(words[0]) << ": " << out.problem()
              << " (writing the font)\n";
    return 2;
  }
  for (const korvep::FntFace& face : faces) {
    std::cout << korvep::Escaped(face.family) << " " << face.pixelHeight << "x" << face.width
              << "\n";
  }
  return 0;
}
