#pragma once
// The start and end bytes of a framed sequential file (the map file and the index file).

#include <cstdint>

namespace korvep {

inline constexpr std::uint8_t kFramedStart = 75;  // "K", the file's first byte
inline constexpr std::uint8_t kFramedEnd = 130;   // where a record would start: the end

}  // namespace korvep
