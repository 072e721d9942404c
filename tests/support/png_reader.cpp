/*
 * Reads a palette PNG through libpng into a PalettePng with one byte per pixel. A failure comes
 * back as text, and once the file is open each outcome runs through the same clean-up at the end.
 */
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>

namespace korvep::testing {

std::string ReadPalettePng(const std::filesystem::path& file, PalettePng& png) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return "cannot open";
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(reader);
  std::string problem;
  // An error inside libpng jumps back to this point with a value other than 0, so any later libpng
  // call of the read can end up in this branch.
  if (setjmp(png_jmpbuf(reader))) {
    problem = "libpng failed";
  } else {
    png_init_io(reader, in);
    png_read_info(reader, info);
    if (png_get_color_type(reader, info) != PNG_COLOR_TYPE_PALETTE) {
      problem = "not a palette PNG";
    } else {
      png_set_packing(reader);  // one index a byte, whatever the depth
      // Comes after the packing request so that the request takes effect; the rows of width bytes
      // below depend on it.
      png_read_update_info(reader, info);
      png.width = static_cast<int>(png_get_image_width(reader, info));
      png.height = static_cast<int>(png_get_image_height(reader, info));
      png_colorp colours = nullptr;
      int count = 0;
      png_get_PLTE(reader, info, &colours, &count);
      png.palette.clear();
      // The colours belong to libpng and go with its structures, so they are copied.
      for (int i = 0; i < count; ++i) {
        png.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
      }
      png.pixels.assign(static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height),
                        0);
      std::vector<png_bytep> rows(static_cast<std::size_t>(png.height));
      for (int y = 0; y < png.height; ++y) {
        rows[static_cast<std::size_t>(y)] =
            png.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width);
      }
      png_read_image(reader, rows.data());
    }
  }
  png_destroy_read_struct(&reader, &info, nullptr);
  std::fclose(in);
  return problem;
}

}  // namespace korvep::testing
