#include "platform/graphics/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/files/input_file.h"
#include "platform/files/output_file.h"
#include "platform/run/worker_threads.h"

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

// The picture's rows as PNG scanlines: a filter byte (none), then the indices packed.
struct Scanlines {
  const std::uint8_t* pixels;
  int width, height, pitch, depth;

  std::size_t bytes() const { return static_cast<std::size_t>((width * depth + 7) / 8) + 1; }
  void Make(int y, std::uint8_t* line) const {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    line[0] = PNG_FILTER_VALUE_NONE;
    switch (depth) {
      case 1:
        PackRow<1>(row, width, line + 1);
        break;
      case 2:
        PackRow<2>(row, width, line + 1);
        break;
      case 4:
        PackRow<4>(row, width, line + 1);
        break;
      default:
        std::memcpy(line + 1, row, static_cast<std::size_t>(width));
    }
  }
};

// Rows deflated by a zlib stream of their own. The first band's stream begins with zlib's
// header; each band but the last ends with a sync flush (on a byte boundary, no block marked
// last), so that the bands one after the other are one deflate stream: the last band ends it.
struct Band {
  int firstRow = 0;
  int rowCount = 0;
  bool first = false;
  bool last = false;
  // Not zeroed first: only the pages zlib writes are touched.
  std::unique_ptr<std::uint8_t[]> deflated;
  std::size_t size = 0;
  std::size_t capacity = 0;
  uLong adler = 1;  // of the band's scanlines
  std::size_t scanlineBytes = 0;
  std::string problem;

  void Reserve(std::size_t bytes) {
    if (bytes <= capacity) return;
    auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    if (size > 0) std::memcpy(larger.get(), deflated.get(), size);
    deflated = std::move(larger);
    capacity = bytes;
  }
};

void DeflateBand(const Scanlines& lines, Band& band) noexcept {
  z_stream stream{};
  // Indexed pictures of lines and fills are mostly runs of one colour: run-length matches alone
  // make a smaller file than a low level's search, and in a third of its time. Half of zlib's
  // default tables (memory level 7): fewer fresh pages for the same speed, a file 0.1% larger.
  if (deflateInit2(&stream, 1, Z_DEFLATED, band.first ? 15 : -15, 7, Z_RLE) != Z_OK) {
    band.problem = "zlib cannot start";
    return;
  }
  try {
    std::vector<std::uint8_t> line(lines.bytes());
    band.scanlineBytes = line.size() * static_cast<std::size_t>(band.rowCount);
    band.Reserve(deflateBound(&stream, band.scanlineBytes) + 64);
    stream.next_out = band.deflated.get();
    stream.avail_out = static_cast<uInt>(band.capacity);
    for (int i = 0; i < band.rowCount; ++i) {
      lines.Make(band.firstRow + i, line.data());
      band.adler = adler32(band.adler, line.data(), static_cast<uInt>(line.size()));
      stream.next_in = line.data();
      stream.avail_in = static_cast<uInt>(line.size());
      const int flush = i + 1 < band.rowCount ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
      do {
        if (stream.avail_out == 0) {
          band.size = stream.total_out;
          band.Reserve(band.capacity * 2);
          stream.next_out = band.deflated.get() + band.size;
          stream.avail_out = static_cast<uInt>(band.capacity - band.size);
        }
        deflate(&stream, flush);
      } while (stream.avail_out == 0);
    }
    band.size = stream.total_out;
  } catch (const std::bad_alloc&) {
    band.problem = "not enough memory";
  }
  deflateEnd(&stream);
}

// The rows are cut into bands of at least kLeastBandRows, at most kMostBands of them, each
// deflated on its own and ended by a flush, and the checksum made from the bands' own. The bands
// depend on the picture alone, so the file is the same on any machine and however many threads
// deflate them.
constexpr int kLeastBandRows = 64;
constexpr int kMostBands = 8;

// The picture's image data, the zlib stream in bands; its checksum is made from the bands'
// own. Empty, with `problem` set, when a band could not be deflated. The bands are deflated by
// the threads the budget gives and the calling thread, each taking the next band not taken.
std::vector<Band> DeflateBands(const Scanlines& lines, std::string& problem) {
  const int count = std::clamp(lines.height / kLeastBandRows, 1, kMostBands);
  std::vector<Band> bands(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Band& band = bands[static_cast<std::size_t>(i)];
    band.firstRow = lines.height * i / count;
    band.rowCount = lines.height * (i + 1) / count - band.firstRow;
    band.first = i == 0;
    band.last = i + 1 == count;
  }
  std::atomic<int> next{0};
  auto deflateBands = [&](int) {
    for (int i = next++; i < count; i = next++)
      DeflateBand(lines, bands[static_cast<std::size_t>(i)]);
  };
  {
    WorkerThreads crew(count - 1);
    crew.Start(deflateBands);
    deflateBands(-1);
    crew.Join();
  }
  // Eight streams at once may not fit where memory is short: a band that failed is deflated
  // again alone, as the calling thread alone deflates them.
  for (Band& band : bands) {
    if (band.problem.empty()) continue;
    band.problem.clear();
    band.size = 0;
    band.adler = 1;
    DeflateBand(lines, band);
  }
  for (const Band& band : bands) {
    if (!band.problem.empty()) {
      problem = band.problem;
      return {};
    }
  }
  if (count > 1) {
    // The last band's stream is raw deflate: zlib's trailer, the checksum of all scanlines
    // (most significant byte first), follows it.
    uLong adler = bands[0].adler;
    for (std::size_t i = 1; i < bands.size(); ++i) {
      adler = adler32_combine(adler, bands[i].adler, static_cast<z_off_t>(bands[i].scanlineBytes));
    }
    const std::uint8_t trailer[4] = {
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    Band& last = bands.back();
    last.Reserve(last.size + sizeof trailer);
    std::memcpy(last.deflated.get() + last.size, trailer, sizeof trailer);
    last.size += sizeof trailer;
  }
  return bands;
}

// libpng writes the chunks: the header and palette, the image data as made above, the end.
// It leaves by longjmp; nothing with a destructor may live in the frame it leaves.
void WriteToFile(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<OutputFile*>(png_get_io_ptr(png));
  if (!out->Write(data, size)) png_error(png, out->problem().c_str());
}

void FlushNothing(png_structp) {}

bool WriteChunks(OutputFile& file, const Scanlines& lines, const png_color* palette,
                 const std::vector<Band>& bands, WriteError& error) {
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
  png_set_write_fn(png, &file, WriteToFile, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(lines.width),
               static_cast<png_uint_32>(lines.height), lines.depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 1 << lines.depth);
  png_write_info(png, info);
  static constexpr png_byte kImageData[5] = "IDAT";
  static constexpr png_byte kImageEnd[5] = "IEND";
  static constexpr std::size_t kMostChunkBytes = std::size_t{1} << 20;
  for (const Band& band : bands) {
    for (std::size_t at = 0; at < band.size; at += kMostChunkBytes) {
      png_write_chunk(png, kImageData, band.deflated.get() + at,
                      std::min(kMostChunkBytes, band.size - at));
    }
  }
  png_write_chunk(png, kImageEnd, nullptr, 0);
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
  // Written beside the name and renamed into place, so that a failed write leaves no half
  // picture and the old file stays until the new one is whole.
  OutputFile out(file);
  if (!out.good()) return out.problem();
  // A picture of the sixteen text colours (most maps) is written with four bits a pixel: half
  // the bytes to deflate. The palette then holds as many entries as the depth can name.
  const Scanlines lines{pixels, width, height, pitch, BitDepthFor(pixels, width, height, pitch)};
  WriteError error;
  std::vector<Band> bands = DeflateBands(lines, error.what);
  if (bands.empty()) return "cannot write: " + error.what;
  if (!WriteChunks(out, lines, colours, bands, error)) {
    return out.good() ? "cannot write: " + error.what : out.problem();
  }
  out.Commit();
  return out.problem();
}

}  // namespace korvep
