#pragma once
// Reads a palette PNG of any depth back for checks: size, palette and indexed pixels.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvep::testing {

struct PalettePng {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 3>> palette;
  std::vector<std::uint8_t> pixels;  // one index per pixel, rows top to bottom
  std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Empty string on success, else what went wrong.
std::string ReadPalettePng(const std::filesystem::path& file, PalettePng& png);

}  // namespace korvep::testing
