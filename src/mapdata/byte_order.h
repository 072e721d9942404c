#pragma once
// Little-endian 4-byte integers and single-precision reals of the binary map data files, read by
// shifts so that the host's byte order and alignment play no part.

#include <bit>
#include <cstdint>

namespace korvep {

inline std::uint32_t LoadUint32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
inline std::int32_t LoadInt32(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(LoadUint32(bytes));
}
inline float LoadReal(const std::uint8_t* bytes) {
  return std::bit_cast<float>(LoadUint32(bytes));
}

}  // namespace korvep
