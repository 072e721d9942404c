#include "mapdata/dot_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "draw/clipped.h"
#include "platform/run/checked.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

// The point block of a feature: length bytes 12 about the label and the two reals.
bool PointBlock(const std::uint8_t* at) {
  return at[0] == 12 && at[FramedSequentialFile::kPointBlock - 1] == 12;
}

// Eight bytes from `at`, the first the lowest.
std::uint64_t Load64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  std::memcpy(&value, at, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

// 1 for the characters of a plain code: digits, blanks and underscores.
constexpr std::array<std::uint8_t, 256> kPlainCodeChars = [] {
  std::array<std::uint8_t, 256> plain{};
  for (int c = '0'; c <= '9'; ++c) plain[static_cast<std::size_t>(c)] = 1;
  plain[' '] = 1;
  plain['_'] = 1;
  return plain;
}();

// A dot feature from `at`: its header plain (the length bytes 6 about the code, 4 about each
// value), its code of digits, blanks and underscores (as DecodePlainAreaCode takes it), its mark
// not 0, its count 1, and its point one block; eight bytes at a time, without a branch a byte.
[[gnu::always_inline]] inline bool DotFeature(const std::uint8_t* at) {
  const std::uint64_t code = Load64(at);        // bytes 0 to 7
  const std::uint64_t mark = Load64(at + 8);    // 8 to 15
  const std::uint64_t count = Load64(at + 16);  // 16 to 23
  const std::uint64_t point = Load64(at + 24);  // 24 to 31
  // Each test to 0 when it holds.
  const std::uint64_t framed = ((code & 0xff000000000000ffull) ^ 0x0600000000000006ull) |
                               ((mark & 0x00ffff00000000ffull) ^ 0x0004040000000004ull) |
                               ((count & 0xffffffffff000000ull) ^ 0x0000010404000000ull) |
                               ((point & 0xffffffull) ^ 0x0c0400ull) | (at[kDotBytes - 1] ^ 12u);
  unsigned plain = 1;
  for (std::size_t i = 1; i <= 6; ++i) plain &= kPlainCodeChars[at[i]];
  return (framed | (plain ^ 1u)) == 0 && (mark & 0x000000ffffffff00ull) != 0;
}

// How far ahead of the dot it checks the scan asks for the file's bytes.
constexpr std::size_t kPrefetchBytes = 4096;

struct DotRunCount {
  std::int64_t dots = 0;
};

}  // namespace

std::int64_t DotsTakenInRuns() {
  return State().Get<DotRunCount>().dots;
}

std::int32_t TakeDots(FramedSequentialFile& file, std::int32_t most, std::size_t& offset,
                      float* latitudes, float* longitudes) {
  const std::size_t start = file.nextOffset();
  const std::size_t size = file.size();
  const std::uint8_t* const bytes = file.bytes();
  if (most < 1 || size - start < FramedSequentialFile::kPointBlock || !PointBlock(bytes + start)) {
    return 0;
  }
  // Each further dot, header and point, wholly in the file.
  const std::size_t whole = (size - start - FramedSequentialFile::kPointBlock) / kDotBytes;
  const auto further =
      static_cast<std::int32_t>(std::min<std::size_t>(whole, static_cast<std::size_t>(most - 1)));
  const std::uint8_t* at = bytes + start + FramedSequentialFile::kPointBlock;
  std::int32_t taken = 1;
  // The cache lines a few pages ahead are asked for as the run is read: the processor's own
  // prefetch stops at each page's end, and the scan would wait at every new page.
  // (As a number: the address may lie past the file's end, where nothing is fetched.)
  const auto ahead = [&] {
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + kPrefetchBytes));
  };
  if (latitudes != nullptr) {
    ReadDots(bytes + start, 1, latitudes, longitudes);
    for (; taken <= further && DotFeature(at); ++taken, at += kDotBytes) {
      ahead();
      ReadDots(at + FramedSequentialFile::kHeaderBytes, 1, latitudes + taken, longitudes + taken);
    }
  } else {
    for (; taken <= further && DotFeature(at); ++taken, at += kDotBytes) ahead();
  }
  offset = start;
  State().Get<DotRunCount>().dots += taken;
  file.PassRecords(static_cast<std::size_t>(at - (bytes + start)), 1 + 5 * std::int64_t{taken - 1});
  return taken;
}

void DrawDots(const std::uint8_t* at, std::int32_t count, const std::int32_t& colour) {
  const std::int16_t pen = Narrow16(colour, "setting the feature colour");
  if constexpr (std::endian::native == std::endian::little) {
    // The reals where they lie: longitude from byte 9 of each point block, latitude from 5.
    DrawClippedDots(pen, PointsAt(at + 9, at + 5, kDotBytes), count);
  } else {
    float latitudes[kDotsDrawnAtOnce];
    float longitudes[kDotsDrawnAtOnce];
    ReadDots(at, count, latitudes, longitudes);
    DrawClippedDots(pen, PointsAt(longitudes, latitudes), count);
  }
}

std::int32_t TakeAndDrawDots(FramedSequentialFile& file, const std::int32_t& colour) {
  std::size_t offset = 0;
  const std::int32_t dots = TakeDots(file, kDotsDrawnAtOnce, offset);
  if (dots > 0) DrawDots(file.bytes() + offset, dots, colour);
  return dots;
}

}  // namespace korvep
