#include "platform/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/input_file.h"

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

// The fewest bits per pixel that hold every index of the picture: 1, 2, 4 or 8.
int BitDepthFor(const std::uint8_t* pixels, int width, int height, int pitch) {
  std::uint8_t used = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) used |= row[x];
  }
  if (used < 2) return 1;
  if (used < 4) return 2;
  if (used < 16) return 4;
  return 8;
}

// Packs a row of one index a byte into `depth` bits an index, the leftmost pixel in the high
// bits; the last byte is filled with zero bits.
template <int depth>
void PackRow(const std::uint8_t* in, int width, std::uint8_t* out) {
  constexpr int perByte = 8 / depth;
  const int whole = width / perByte;
  for (int i = 0; i < whole; ++i) {
    unsigned byte = 0;
    for (int k = 0; k < perByte; ++k) byte = byte << depth | in[i * perByte + k];
    out[i] = static_cast<std::uint8_t>(byte);
  }
  const int left = width - whole * perByte;
  if (left == 0) return;
  unsigned byte = 0;
  for (int k = 0; k < perByte; ++k)
    byte = byte << depth | (k < left ? in[whole * perByte + k] : 0u);
  out[whole] = static_cast<std::uint8_t>(byte);
}

// libpng leaves by longjmp; nothing with a destructor may live in the frame it leaves.
bool WriteRows(std::FILE* file, const std::uint8_t* pixels, int width, int height, int pitch,
               const png_color* palette, std::uint8_t* packed, WriteError& error) {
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
  // A picture of the sixteen text colours (most maps) is written with four bits a pixel: half
  // the bytes to deflate. The palette then holds as many entries as the depth can name.
  const int depth = BitDepthFor(pixels, width, height, pitch);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 1 << depth);
  // Indexed pictures of lines and fills are mostly runs of one colour: run-length matches alone
  // make a smaller file than a low level's search, and in a third of its time.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  // Half of zlib's default tables: fewer fresh pages for the same speed, a file 0.1% larger.
  png_set_compression_mem_level(png, 7);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    switch (depth) {
      case 1:
        PackRow<1>(row, width, packed);
        break;
      case 2:
        PackRow<2>(row, width, packed);
        break;
      case 4:
        PackRow<4>(row, width, packed);
        break;
      default:
        png_write_row(png, row);
        continue;
    }
    png_write_row(png, packed);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Puts the written file at the name in place of an old one, which is removed. Replacing a file
// by a rename makes ext4 allocate the new file's blocks and start writing them out before the
// rename returns (its guard for programs that never sync): a few tenths of a millisecond, up
// to one on a busy machine. Exchanging the two names and removing the old file does not.
// False where there is no old file, no such exchange, or an old entry that is no file.
bool ReplaceByExchange(const std::string& written, const std::filesystem::path& file) {
  if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) != 0) {
    return false;
  }
  if (::unlink(written.c_str()) == 0) return true;
  // A folder made at the name since it was looked at: the names go back.
  ::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE);
  return false;
}

}  // namespace

std::string WritePalettePng(const std::filesystem::path& file, const std::uint8_t* pixels,
                            int width, int height, int pitch, const std::array<Rgb, 256>& palette) {
  if (width <= 0 || height <= 0 || pitch < width) return "the picture has no pixels";
  // What stands at the name now (links followed): only a regular file that the run does not use
  // may be replaced.
  struct stat target {};
  if (::stat(file.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) return "it is a folder";
    if (S_ISFIFO(target.st_mode)) return "it is a FIFO";
    if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode)) return "it is a device";
    if (!S_ISREG(target.st_mode)) return "it is not a regular file";
    if (IsFileRead(target.st_dev, target.st_ino)) return "it is a file the run reads";
  }
  png_color colours[256];
  for (std::size_t i = 0; i < 256; ++i) {
    colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  }
  // Written beside the name and renamed into place, so that a failed write leaves no half
  // picture and the old file stays until the new one is whole.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const std::string base = file.filename().string();
  std::string temporary =
      (folder / ("." + (base.size() <= 200 ? base : std::string("korvep")) + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::string("cannot create a file beside it: ") + std::strerror(errno);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::string("cannot write: ") + std::strerror(error);
  }
  WriteError error;
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(width));
  bool written = WriteRows(out, pixels, width, height, pitch, colours, packed.data(), error);
  bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
  int savedErrno = errno;
  bool closed = std::fclose(out) == 0;
  std::string problem;
  if (!written) {
    problem = "cannot write: " + error.what;
  } else if (!flushed || !closed) {
    problem = std::string("cannot write: ") + std::strerror(flushed ? errno : savedErrno);
  } else if (!ReplaceByExchange(temporary, file) &&
             ::rename(temporary.c_str(), file.c_str()) != 0) {
    problem = std::string("cannot rename the written file into place: ") + std::strerror(errno);
  }
  if (!problem.empty()) ::unlink(temporary.c_str());
  return problem;
}

}  // namespace korvep
