#include "platform/graphics/font_registry.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <climits>
#include <compare>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/input_file.h"
#include "platform/graphics/freetype_library.h"
#include "platform/graphics/screen.h"

namespace korvep {
namespace {

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// DOS wildcards: '*' any run of characters, '?' any one; letters in either case.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using OwnedFace = std::unique_ptr<FT_FaceRec_, FaceCloser>;

struct FaceEntry {
  OwnedFace face;
  FontRegistry::FaceMetrics metrics;
  int ascent = 0;  // baseline below the top of the cell
  bool fnt = false;
  bool fixed = false;
  bool scalable = false;
};

struct Options {
  std::optional<std::string> typeface;
  std::optional<int> height;
  std::optional<int> width;
  std::optional<int> number;
  bool bestFit = false;
  bool fixed = false;
  bool proportional = false;
  bool raster = false;
  bool vector = false;
};

// Reads the digits after an option letter; none, or too many, is malformed.
bool ReadNumber(std::string_view text, std::size_t& at, int& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    if (at - start >= 6) return false;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > start;
}

// Option letters in either case, in any order, blanks between them ignored.
std::optional<Options> ParseOptions(std::string_view text) {
  Options options;
  std::size_t at = 0;
  while (at < text.size()) {
    const char letter = Lower(text[at++]);
    int value = 0;
    switch (letter) {
      case ' ':
        break;
      case 't': {
        if (at >= text.size() || text[at] != '\'') return std::nullopt;
        const std::size_t close = text.find('\'', at + 1);
        if (close == std::string_view::npos) return std::nullopt;
        options.typeface = std::string(text.substr(at + 1, close - at - 1));
        at = close + 1;
        break;
      }
      case 'h':
        if (!ReadNumber(text, at, value)) return std::nullopt;
        options.height = value;
        break;
      case 'w':
        if (!ReadNumber(text, at, value)) return std::nullopt;
        options.width = value;
        break;
      case 'n':
        if (!ReadNumber(text, at, value)) return std::nullopt;
        options.number = value;
        break;
      case 'b':
        options.bestFit = true;
        break;
      case 'f':
        options.fixed = true;
        break;
      case 'p':
        options.proportional = true;
        break;
      case 'r':
        options.raster = true;
        break;
      case 'v':
        options.vector = true;
        break;
      default:
        return std::nullopt;
    }
  }
  return options;
}

// No bitmap font comes near this size; a larger file is passed over as unreadable ones are, so
// that no file can make the run's memory grow past its budget.
constexpr std::size_t kLargestFontFile = std::size_t{8} << 20;

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  // Without blocking, so that a FIFO with a font's name is passed over instead of waited for.
  const OwnedDescriptor owner(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const int fd = owner.get();
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
      static_cast<std::size_t>(status.st_size) <= kLargestFontFile) {
    NoteFileRead(status.st_dev, status.st_ino);
    std::string read(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, read.data() + got, read.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got == read.size()) break;
    }
    // A file that changed its size while it was read is not read.
    if (got == read.size()) bytes = std::move(read);
  }
  return bytes;
}

}  // namespace

struct FontRegistry::Impl {
  // Declared in this order so that the faces go first, then the buffers they read, then the
  // library that made them.
  OwnedFreeType library = NewFreeType();
  // FreeType reads the faces from these buffers for as long as the faces live.
  std::vector<std::unique_ptr<std::string>> files;
  std::vector<FaceEntry> faces;
  int selected = -1;

  // Takes the face; it is freed with the entry whether or not it can be described.
  bool Describe(FT_Face face, FaceEntry& entry) {
    entry.face.reset(face);
    entry.metrics.family = face->family_name != nullptr ? face->family_name : "";
    entry.scalable = FT_IS_SCALABLE(face);
    entry.fixed = FT_IS_FIXED_WIDTH(face);
    FT_WinFNT_HeaderRec header;
    if (FT_Get_WinFNT_Header(face, &header) == 0) {
      entry.fnt = true;
      entry.metrics.height = header.pixel_height;
      entry.metrics.width = header.avg_width;
      entry.ascent = header.ascent;
      // FNT faces come with a charmap that FreeType does not make the current one.
      if (face->num_charmaps < 1 || OutOfMemoryThrown(FT_Set_Charmap(face, face->charmaps[0])) != 0)
        return false;
    } else if (!entry.scalable) {
      if (face->num_fixed_sizes < 1) return false;
      const FT_Bitmap_Size& size = face->available_sizes[0];
      entry.metrics.height = size.height;
      entry.metrics.width = size.width;
    }
    if (!entry.scalable && OutOfMemoryThrown(FT_Select_Size(face, 0)) != 0) return false;
    if (!entry.fnt && !entry.scalable) {
      entry.ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    }
    return true;
  }

  // Every face of the file, or none when FreeType cannot read one of them.
  int Register(const std::filesystem::path& path) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes || bytes->empty()) return 0;
    auto file = std::make_unique<std::string>(std::move(*bytes));
    const auto* data = reinterpret_cast<const FT_Byte*>(file->data());
    const auto size = static_cast<FT_Long>(file->size());
    FT_Face probe = nullptr;
    if (OutOfMemoryThrown(FT_New_Memory_Face(library.get(), data, size, -1, &probe)) != 0) return 0;
    const FT_Long count = OwnedFace(probe)->num_faces;

    std::vector<FaceEntry> found;
    bool readable = count > 0;
    for (FT_Long index = 0; readable && index < count; ++index) {
      FT_Face face = nullptr;
      FaceEntry entry;
      if (OutOfMemoryThrown(FT_New_Memory_Face(library.get(), data, size, index, &face)) != 0) {
        readable = false;
      } else if (!Describe(face, entry)) {
        readable = false;
      } else {
        found.push_back(std::move(entry));
      }
    }
    if (!readable) return 0;
    files.push_back(std::move(file));
    faces.insert(faces.end(), std::make_move_iterator(found.begin()),
                 std::make_move_iterator(found.end()));
    return static_cast<int>(found.size());
  }

  // How far a face lies from the options, compared in this order.
  struct Distance {
    int typeface;
    int kind;
    int height;
    int width;
    auto operator<=>(const Distance&) const = default;
  };

  Distance DistanceOf(const FaceEntry& entry, const Options& options) const {
    Distance distance{0, 0, 0, 0};
    if (options.typeface && !SameLetters(*options.typeface, entry.metrics.family))
      distance.typeface = 1;
    if (options.fixed && !entry.fixed) ++distance.kind;
    if (options.proportional && entry.fixed) ++distance.kind;
    if (options.raster && entry.scalable) ++distance.kind;
    if (options.vector && !entry.scalable) ++distance.kind;
    if (!entry.scalable) {
      if (options.height) distance.height = std::abs(entry.metrics.height - *options.height);
      if (options.width) distance.width = std::abs(entry.metrics.width - *options.width);
    }
    return distance;
  }

  bool Select(const Options& options) {
    int choice = -1;
    if (options.number) {
      // Font numbers count the registered faces from 1.
      if (*options.number < 1 || *options.number > static_cast<int>(faces.size())) return false;
      choice = *options.number - 1;
    } else {
      std::optional<Distance> best;
      for (std::size_t i = 0; i < faces.size(); ++i) {
        const Distance distance = DistanceOf(faces[i], options);
        if (!best || distance < *best) {
          best = distance;
          choice = static_cast<int>(i);
        }
      }
      if (choice < 0) return false;
      if (!options.bestFit && *best != Distance{0, 0, 0, 0}) return false;
    }
    FaceEntry& entry = faces[static_cast<std::size_t>(choice)];
    if (entry.scalable) {
      const int height = options.height.value_or(16);
      const int width = options.width.value_or(0);
      if (height < 1 || FT_Set_Pixel_Sizes(entry.face.get(), static_cast<FT_UInt>(width),
                                           static_cast<FT_UInt>(height)) != 0) {
        return false;
      }
      entry.metrics.height = height;
      entry.metrics.width = width;
      entry.ascent = static_cast<int>(entry.face->size->metrics.ascender >> 6);
    }
    selected = choice;
    return true;
  }
};

FontRegistry::FontRegistry() : impl_(new Impl) {}
FontRegistry::~FontRegistry() = default;

int FontRegistry::Load(const std::filesystem::path& folder, std::string_view pattern) {
  if (impl_->library == nullptr) return 0;
  std::vector<std::filesystem::path> matches;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code statusError;
    if (!it->is_regular_file(statusError)) continue;
    if (MatchesPattern(it->path().filename().string(), pattern)) matches.push_back(it->path());
  }
  // The folder's own order is arbitrary; font numbers should not be.
  std::sort(matches.begin(), matches.end());
  int registered = 0;
  for (const std::filesystem::path& path : matches) registered += impl_->Register(path);
  return registered;
}

bool FontRegistry::Select(std::string_view options) {
  const std::optional<Options> parsed = ParseOptions(options);
  return parsed && impl_->Select(*parsed);
}

namespace {

// Moves a span of ink [low, high] by the least that puts it within [0, size - 1]; one wider
// than that starts at 0.
int ShiftOnto(int low, int high, int size) {
  if (low < 0 || high - low >= size) return -low;
  if (high > size - 1) return size - 1 - high;
  return 0;
}

}  // namespace

int FontRegistry::Draw(Screen& screen, int x, int y, std::string_view text, std::uint8_t colour) {
  if (impl_->selected < 0) return 0;
  const FaceEntry& entry = impl_->faces[static_cast<std::size_t>(impl_->selected)];
  FT_Face face = entry.face.get();
  // Calls `glyph` with each rendered glyph and the pixel of its bitmap's top-left, the first
  // cell's top-left at (x0, y0); returns the advance.
  auto glyphs = [&](int x0, int y0, auto&& glyph) {
    const int baseline = y0 + entry.ascent;
    int penX = x0;
    for (char c : text) {
      if (OutOfMemoryThrown(
              FT_Load_Char(face, static_cast<unsigned char>(c),
                           FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO)) != 0) {
        continue;
      }
      const FT_GlyphSlot slot = face->glyph;
      glyph(slot->bitmap, penX + slot->bitmap_left, baseline - slot->bitmap_top);
      penX += static_cast<int>(slot->advance.x >> 6);
    }
    return penX - x0;
  };
  auto known = [](const FT_Bitmap& bitmap) {
    return (bitmap.pixel_mode == FT_PIXEL_MODE_MONO || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) &&
           bitmap.pitch > 0;
  };
  auto inked = [](const FT_Bitmap& bitmap, int bx, int by) {
    const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(by) * bitmap.pitch;
    return bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((source[bx >> 3] >> (7 - (bx & 7))) & 1) != 0
                                                   : source[bx] >= 128;
  };

  // The text lies wholly on the screen: where its ink would cross an edge, it is moved in by
  // just that much, so that labels near an edge stay as far from their neighbours as they can.
  int inkLeft = INT_MAX, inkTop = INT_MAX, inkRight = INT_MIN, inkBottom = INT_MIN;
  glyphs(x, y, [&](const FT_Bitmap& bitmap, int left, int top) {
    if (!known(bitmap)) return;
    for (int by = 0; by < static_cast<int>(bitmap.rows); ++by) {
      for (int bx = 0; bx < static_cast<int>(bitmap.width); ++bx) {
        if (!inked(bitmap, bx, by)) continue;
        inkLeft = std::min(inkLeft, left + bx);
        inkRight = std::max(inkRight, left + bx);
        inkTop = std::min(inkTop, top + by);
        inkBottom = std::max(inkBottom, top + by);
      }
    }
  });
  int dx = 0, dy = 0;
  if (inkLeft <= inkRight) {
    dx = ShiftOnto(inkLeft, inkRight, screen.width());
    dy = ShiftOnto(inkTop, inkBottom, screen.height());
  }

  int boxLeft = screen.width(), boxTop = screen.height(), boxRight = -1, boxBottom = -1;
  const int advance = glyphs(x + dx, y + dy, [&](const FT_Bitmap& bitmap, int left, int top) {
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    const int x0 = std::max(left, 0), x1 = std::min(left + columns, screen.width());
    const int y0 = std::max(top, 0), y1 = std::min(top + rows, screen.height());
    if (x0 >= x1 || y0 >= y1 || !known(bitmap)) return;
    for (int py = y0; py < y1; ++py) {
      std::uint8_t* target = screen.row(py);
      for (int px = x0; px < x1; ++px) {
        if (inked(bitmap, px - left, py - top)) target[px] = colour;
      }
    }
    boxLeft = std::min(boxLeft, x0);
    boxTop = std::min(boxTop, y0);
    boxRight = std::max(boxRight, x1 - 1);
    boxBottom = std::max(boxBottom, y1 - 1);
  });
  if (boxRight >= boxLeft && boxBottom >= boxTop) {
    screen.Touch(boxLeft, boxTop, boxRight, boxBottom);
  }
  return advance;
}

int FontRegistry::faceCount() const {
  return static_cast<int>(impl_->faces.size());
}

const FontRegistry::FaceMetrics* FontRegistry::selected() const {
  if (impl_->selected < 0) return nullptr;
  return &impl_->faces[static_cast<std::size_t>(impl_->selected)].metrics;
}

}  // namespace korvep
