#pragma once
// Runs of marked sites in a binary map: features of one point each, one after another, each
// with a plain header (its four records each one block of its size, FramedSequentialFile::
// PlainHeader), a code of digits, blanks and underscores, a mark and a count of 1, and its
// point one block. The map pass takes such a run in one go and draws its dots in one go, as the
// features one by one would draw them.

#include <cstddef>
#include <cstdint>

#include "mapdata/framed_sequential_file.h"

namespace korvep {

// A dot feature's bytes: its header and its point.
inline constexpr std::size_t kDotBytes =
    FramedSequentialFile::kHeaderBytes + FramedSequentialFile::kPointBlock;

// The dots of the run taken in runs so far (for tests: which way a pass went).
std::int64_t DotsTakenInRuns();

// Takes, right after the header of a feature of one point has been passed, that point's block
// and the dot features after it, up to `most` points in all: the number taken, `offset` the
// first point's block (the i-th is kDotBytes * i further); 0, nothing taken, when the point is
// not one block. The header of the feature after the run is left next. The points go into the
// arrays when they are given.
std::int32_t TakeDots(FramedSequentialFile& file, std::int32_t most, std::size_t& offset,
                      float* latitudes = nullptr, float* longitudes = nullptr);

// Dots drawn in one go: at most this many.
inline constexpr std::int32_t kDotsDrawnAtOnce = 256;

// The `count` dots (at most kDotsDrawnAtOnce) of a run taken, their first point block at `at`,
// in `colour`, as DrawFeatureFrom draws each.
void DrawDots(const std::uint8_t* at, std::int32_t count, const std::int32_t& colour);

// TakeDots of up to kDotsDrawnAtOnce, drawn in `colour` as DrawDots draws them: the number.
std::int32_t TakeAndDrawDots(FramedSequentialFile& file, const std::int32_t& colour);

// The points of a run taken, their first point block at `at`.
inline void ReadDots(const std::uint8_t* at, std::int32_t count, float* latitudes,
                     float* longitudes) {
  for (std::int32_t i = 0; i < count; ++i, at += kDotBytes) {
    latitudes[i] = LoadReal(at + 5);
    longitudes[i] = LoadReal(at + 9);
  }
}

}  // namespace korvep
