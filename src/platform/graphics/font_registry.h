#pragma once
// Registered fonts, read with FreeType: every face of every font file registered by loadfonts,
// the face chosen by selectfont, and the drawing of text in it. Only 1-bit glyphs are drawn:
// no anti-aliasing, no kerning, no text beyond single bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace korvep {

class Screen;

class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Registers every face of every file in `folder` whose name matches `pattern` (a DOS
  // wildcard, matched case-insensitively). Files FreeType cannot read are passed over. Returns
  // the number of faces registered by this call.
  int Load(const std::filesystem::path& folder, std::string_view pattern);

  // Parses an option string (t'name', hN, wN, b, f, p, r, v, nN) and selects a face; false when
  // the options are malformed or no registered face fits them.
  bool Select(std::string_view options);

  // Draws text in the selected face with the top-left of the first character cell at pixel
  // (x, y), moved in by the least that puts all of its ink on the screen (one wider or taller
  // than the screen starts at its left or top edge); returns the pixel advance from (x, y).
  // Nothing is drawn when no face is selected.
  int Draw(Screen& screen, int x, int y, std::string_view text, std::uint8_t colour);

  int faceCount() const;

  // What the selected face is, as selectfont matched it; null when none is selected.
  struct FaceMetrics {
    std::string family;
    int height = 0;  // the character height in pixels, without external leading
    int width = 0;   // the average character width in pixels
  };
  const FaceMetrics* selected() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvep
