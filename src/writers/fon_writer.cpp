// .FON layout written here (all integers little-endian):
//   0x00  MZ header, 64 bytes: "MZ", e_lfanew (4 bytes at 0x3C) = 0x40
//   0x40  NE header, 64 bytes: "NE", resource table offset (0x24) and resident name table offset
//         (0x26), both relative to the NE header
//   0x80  resource table: alignment shift, TYPEINFO RT_FONTDIR (one entry), TYPEINFO RT_FONT (one
//         entry per face), a zero type, the resource name "FONTDIR"
//         resident name table: the module name, then a zero byte
//   ...   resources, each at a multiple of 1 << shift: the FONTDIR, then the FNT faces
// An FNT resource: its header (118 bytes in version 2, 148 in version 3), the char table (width
// and offset per char, 4 or 6 bytes, one more entry than chars), the glyph bitmaps stored in
// byte-wide columns from top to bottom, and the face name with its terminating zero.
#include "writers/fon_writer.h"

#include <cassert>
#include <cstdint>

namespace korvep {
namespace {

constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
constexpr int kShift = 4;
constexpr std::uint16_t kRtFontDir = 0x8007;
constexpr std::uint16_t kRtFont = 0x8008;

void Put8(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
}
void Put16(std::string& out, unsigned value) {
  Put8(out, value);
  Put8(out, value >> 8);
}
void Put32(std::string& out, unsigned long value) {
  Put16(out, static_cast<unsigned>(value & 0xFFFF));
  Put16(out, static_cast<unsigned>(value >> 16));
}
void Set16(std::string& out, std::size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Set32(std::string& out, std::size_t at, unsigned long value) {
  Set16(out, at, static_cast<unsigned>(value & 0xFFFF));
  Set16(out, at + 2, static_cast<unsigned>(value >> 16));
}
void PadTo(std::string& out, std::size_t size) {
  out.resize(size, '\0');
}

int CharWidth(const FntFace& face, int c) {
  if (c > kLastChar) return face.width;  // the sentinel entry after the last char
  return face.charWidth ? face.charWidth(c) : face.width;
}

bool GlyphPixel(const FntFace& face, int c, int x, int y) {
  return face.pixel && face.pixel(c, x, y);
}

void PutHeaderStart(std::string& out, const FntFace& face, std::size_t fileSize,
                    std::size_t bitsBytesPerRow) {
  const int ascent = face.ascent >= 0 ? face.ascent : face.pixelHeight - 2;
  const int maxWidth = face.proportional ? face.width + 1 : face.width;
  Put16(out, static_cast<unsigned>(face.version));
  Put32(out, fileSize);
  std::string copyright = face.copyright;
  copyright.resize(60, '\0');
  out += copyright;
  Put16(out, 0);  // raster
  Put16(out, static_cast<unsigned>(face.pixelHeight * 72 / 96));
  Put16(out, 96);
  Put16(out, 96);
  Put16(out, static_cast<unsigned>(ascent));
  Put16(out, 0);  // internal leading
  Put16(out, static_cast<unsigned>(face.externalLeading));
  Put8(out, 0);  // italic
  Put8(out, 0);  // underline
  Put8(out, 0);  // strike-out
  Put16(out, static_cast<unsigned>(face.weight));
  Put8(out, 0);  // ANSI charset
  Put16(out, face.proportional ? 0u : static_cast<unsigned>(face.width));
  Put16(out, static_cast<unsigned>(face.pixelHeight));
  Put8(out, face.proportional ? 0x31u : 0x30u);  // modern family; low bit: variable pitch
  Put16(out, static_cast<unsigned>(face.width));
  Put16(out, static_cast<unsigned>(maxWidth));
  Put8(out, kFirstChar);
  Put8(out, kLastChar);
  Put8(out, '?' - kFirstChar);  // default char, relative to the first
  Put8(out, 0);                 // break char: the space, relative
  Put16(out, static_cast<unsigned>(bitsBytesPerRow));
  Put32(out, 0);  // no device name
}

std::string FntResource(const FntFace& face) {
  assert(face.version == 0x200 || face.version == 0x300);
  const bool v3 = face.version == 0x300;
  const std::size_t headerSize = v3 ? 148 : 118;
  const std::size_t entrySize = v3 ? 6 : 4;
  const int chars = kLastChar - kFirstChar + 1;
  const std::size_t tableSize = entrySize * static_cast<std::size_t>(chars + 1);

  std::string bits;
  std::vector<std::size_t> offsets;
  std::vector<int> widths;
  std::size_t bytesPerRow = 0;
  for (int c = kFirstChar; c <= kLastChar + 1; ++c) {
    // The entry after the last char is the customary blank one.
    const int width = CharWidth(face, c);
    const int columns = (width + 7) / 8;
    offsets.push_back(headerSize + tableSize + bits.size());
    widths.push_back(width);
    bytesPerRow += static_cast<std::size_t>(columns);
    for (int column = 0; column < columns; ++column) {
      for (int y = 0; y < face.pixelHeight; ++y) {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = column * 8 + bit;
          if (x < width && c <= kLastChar && GlyphPixel(face, c, x, y)) {
            byte |= 0x80u >> bit;
          }
        }
        Put8(bits, byte);
      }
    }
  }
  const std::size_t faceNameOffset = headerSize + tableSize + bits.size();
  const std::size_t fileSize = faceNameOffset + face.family.size() + 1;
  assert(v3 || fileSize < 0x10000);

  std::string out;
  PutHeaderStart(out, face, fileSize, bytesPerRow + (bytesPerRow & 1));
  Put32(out, faceNameOffset);
  Put32(out, 0);  // bits pointer: set in memory by a loader, 0 on disk
  Put32(out, headerSize + tableSize);
  Put8(out, 0);
  if (v3) {
    Put32(out, 0x0001);  // flags: fixed pitch; FreeType does not read them
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    PadTo(out, 148);
  }
  assert(out.size() == headerSize);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    Put16(out, static_cast<unsigned>(widths[i]));
    if (v3) {
      Put32(out, offsets[i]);
    } else {
      Put16(out, static_cast<unsigned>(offsets[i]));
    }
  }
  out += bits;
  out += face.family;
  Put8(out, 0);
  assert(out.size() == fileSize);
  return out;
}

std::string FontDir(const std::vector<FntFace>& faces, const std::vector<std::string>& fonts) {
  std::string out;
  Put16(out, static_cast<unsigned>(faces.size()));
  for (std::size_t i = 0; i < faces.size(); ++i) {
    Put16(out, static_cast<unsigned>(i + 1));  // the ordinal of the RT_FONT entry
    out += fonts[i].substr(0, 113);            // the header up to the bits pointer
    Put8(out, 0);                              // device name
    out += faces[i].family;
    Put8(out, 0);
  }
  return out;
}

std::size_t Aligned(std::size_t offset) {
  const std::size_t unit = std::size_t{1} << kShift;
  return (offset + unit - 1) / unit * unit;
}

}  // namespace

std::string FonFileBytes(const std::vector<FntFace>& faces) {
  std::vector<std::string> fonts;
  for (const FntFace& face : faces) fonts.push_back(FntResource(face));
  const std::string fontDir = FontDir(faces, fonts);

  constexpr std::size_t kNeOffset = 0x40;
  constexpr std::size_t kResourceTable = 0x80;
  std::string out;
  Put16(out, 0x5A4D);  // "MZ"
  PadTo(out, 0x3C);
  Put32(out, kNeOffset);
  PadTo(out, kNeOffset);

  // NE header; the entry, segment, module and name tables are all empty.
  std::string ne;
  Put16(ne, 0x454E);  // "NE"
  PadTo(ne, 64);
  out += ne;

  std::string resources;
  Put16(resources, kShift);
  Put16(resources, kRtFontDir);
  Put16(resources, 1);
  Put32(resources, 0);
  const std::size_t fontDirEntry = resources.size();
  resources.append(12, '\0');
  Put16(resources, kRtFont);
  Put16(resources, static_cast<unsigned>(faces.size()));
  Put32(resources, 0);
  const std::size_t fontEntries = resources.size();
  resources.append(12 * faces.size(), '\0');
  Put16(resources, 0);
  const std::size_t fontDirName = resources.size();
  Put8(resources, 7);
  resources += "FONTDIR";
  Put8(resources, 0);

  std::string residentNames;
  Put8(residentNames, 8);
  residentNames += "TESTFONT";
  Put16(residentNames, 0);
  Put8(residentNames, 0);

  const std::size_t residentNameTable = kResourceTable + resources.size();
  const std::size_t tablesEnd = residentNameTable + residentNames.size();
  Set16(out, kNeOffset + 0x04, static_cast<unsigned>(tablesEnd - kNeOffset));  // entry table
  Set16(out, kNeOffset + 0x22, static_cast<unsigned>(kResourceTable - kNeOffset));
  Set16(out, kNeOffset + 0x24, static_cast<unsigned>(kResourceTable - kNeOffset));
  Set16(out, kNeOffset + 0x26, static_cast<unsigned>(residentNameTable - kNeOffset));
  Set16(out, kNeOffset + 0x28, static_cast<unsigned>(tablesEnd - kNeOffset));
  Set16(out, kNeOffset + 0x2A, static_cast<unsigned>(tablesEnd - kNeOffset));
  Set32(out, kNeOffset + 0x2C, tablesEnd);
  Set16(out, kNeOffset + 0x32, kShift);
  Set16(out, kNeOffset + 0x34, static_cast<unsigned>(faces.size() + 1));  // resource segments
  out[kNeOffset + 0x36] = 2;                                              // Windows

  // Place the resources and fill in their entries: offset and length in alignment units, flags
  // (moveable, pure, preload), the id (high bit: an ordinal; else the offset of a name).
  std::size_t at = Aligned(tablesEnd);
  auto placeEntry = [&](std::size_t entry, std::size_t offset, std::size_t size, unsigned id) {
    Set16(resources, entry, static_cast<unsigned>(offset >> kShift));
    Set16(resources, entry + 2, static_cast<unsigned>(Aligned(size) >> kShift));
    Set16(resources, entry + 4, 0x0C50);
    Set16(resources, entry + 6, id);
  };
  std::vector<std::size_t> places;
  placeEntry(fontDirEntry, at, fontDir.size(), static_cast<unsigned>(fontDirName));
  places.push_back(at);
  at = Aligned(at + fontDir.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    placeEntry(fontEntries + 12 * i, at, fonts[i].size(), 0x8000u | static_cast<unsigned>(i + 1));
    places.push_back(at);
    at = Aligned(at + fonts[i].size());
  }

  out += resources;
  out += residentNames;
  PadTo(out, places[0]);
  out += fontDir;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    PadTo(out, places[i + 1]);
    out += fonts[i];
  }
  PadTo(out, Aligned(out.size()));
  return out;
}

}  // namespace korvep
