#pragma once
// Writes a palette PNG of 1, 2, 4 or 8 bits a pixel, the fewest that name every index. The
// image data is deflated by zlib in bands of rows, several bands at once on threads of their
// own; libpng writes the chunks.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/graphics/screen.h"

namespace korvep {

// Writes the pixels as a palette PNG; returns an empty string, or what went wrong. The file is
// written beside the name and renamed into place; a folder, a FIFO, a device or a file the run
// uses (see IsFileRead) at the name is refused, and nothing is written.
std::string WritePalettePng(const std::filesystem::path& file, const std::uint8_t* pixels,
                            int width, int height, int pitch, const std::array<Rgb, 256>& palette);

}  // namespace korvep
