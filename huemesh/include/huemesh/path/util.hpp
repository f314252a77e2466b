#pragma once
// Small vector functions shared by the path stages.

#include <cmath>

#include "huemesh/point.hpp"

namespace huemesh::path {

// sqrt(y*y + x*x).
inline double norm(PointF64 v) noexcept { return std::sqrt(v.y * v.y + v.x * v.x); }

// v / |v|; a zero vector gives not-a-number coordinates.
inline PointF64 normalize(PointF64 v) noexcept {
  const double n = norm(v);
  return {v.x / n, v.y / n};
}

// The squared length is formed in wrapping 32-bit arithmetic before the square root.
inline PointF64 normalize(PointI32 v) noexcept {
  const std::int32_t sq = wrapping_add(wrapping_mul(v.x, v.x), wrapping_mul(v.y, v.y));
  const double n = std::sqrt(static_cast<double>(sq));
  return {static_cast<double>(v.x) / n, static_cast<double>(v.y) / n};
}

// Direction angle of a unit vector: acos(x), negated when the sign bit of y is set.
inline double angle(PointF64 v) noexcept {
  const double a = std::acos(v.x);
  return std::signbit(v.y) ? -a : a;
}

}  // namespace huemesh::path
