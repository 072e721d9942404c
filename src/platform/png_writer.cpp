#include "platform/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace korvep {
namespace {

struct WriteError {
  std::string what;
};

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<WriteError*>(png_get_error_ptr(png));
  error->what = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng leaves by longjmp; nothing with a destructor may live in the frame it leaves.
bool WriteRows(std::FILE* file, const std::uint8_t* pixels, int width, int height, int pitch,
               const png_color* palette, WriteError& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  if (png == nullptr) {
    error.what = "libpng cannot start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error.what = "libpng cannot start";
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  // Indexed pictures of lines and fills are mostly runs of one colour: run-length matches alone
  // make a smaller file than a low level's search, and in a third of its time.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<std::ptrdiff_t>(y) * pitch);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string WritePalettePng(const std::filesystem::path& file, const std::uint8_t* pixels,
                            int width, int height, int pitch, const std::array<Rgb, 256>& palette) {
  if (width <= 0 || height <= 0 || pitch < width) return "the picture has no pixels";
  png_color colours[256];
  for (std::size_t i = 0; i < 256; ++i) {
    colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    return "cannot create " + file.string() + ": " + std::strerror(errno);
  }
  WriteError error;
  bool written = WriteRows(out, pixels, width, height, pitch, colours, error);
  bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
  int savedErrno = errno;
  bool closed = std::fclose(out) == 0;
  if (!written) return "cannot write " + file.string() + ": " + error.what;
  if (!flushed || !closed) {
    return "cannot write " + file.string() + ": " + std::strerror(flushed ? errno : savedErrno);
  }
  return "";
}

}  // namespace korvep
