#pragma once
// Where a drawing call reads the points it is given.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvep {

// Points in memory, `stride` bytes apart: the x of point i at x + i * stride and its y at
// y + i * stride, floats in the host's byte order (two arrays of floats, or records read where
// they lie).
struct PointsAt {
  const std::uint8_t* x;
  const std::uint8_t* y;
  std::ptrdiff_t stride;

  PointsAt() : x(nullptr), y(nullptr), stride(0) {}
  PointsAt(const std::uint8_t* xAt, const std::uint8_t* yAt, std::ptrdiff_t step)
      : x(xAt), y(yAt), stride(step) {}
  PointsAt(const float* xs, const float* ys)
      : x(reinterpret_cast<const std::uint8_t*>(xs)),
        y(reinterpret_cast<const std::uint8_t*>(ys)),
        stride(sizeof(float)) {}
  float X(std::ptrdiff_t i) const { return Load(x + i * stride); }
  float Y(std::ptrdiff_t i) const { return Load(y + i * stride); }
  PointsAt From(std::ptrdiff_t i) const { return {x + i * stride, y + i * stride, stride}; }
  static float Load(const std::uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
};

}  // namespace korvep
