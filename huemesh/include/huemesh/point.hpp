#pragma once
// The 2-D point in its integer and float flavours, and the number text that every SVG path is
// made of.

#include <cstdint>
#include <optional>
#include <string>

#include "huemesh/wrap.hpp"

namespace huemesh {

template <class T>
struct Point2 {
  T x{};
  T y{};
  friend bool operator==(const Point2&, const Point2&) = default;
};

using PointI32 = Point2<std::int32_t>;
using PointF64 = Point2<double>;

// Integer points add and subtract in wrapping 32-bit arithmetic.
constexpr PointI32 operator+(PointI32 a, PointI32 b) noexcept {
  return {wrapping_add(a.x, b.x), wrapping_add(a.y, b.y)};
}
constexpr PointI32 operator-(PointI32 a, PointI32 b) noexcept {
  return {wrapping_sub(a.x, b.x), wrapping_sub(a.y, b.y)};
}
constexpr PointF64 operator+(PointF64 a, PointF64 b) noexcept { return {a.x + b.x, a.y + b.y}; }
constexpr PointF64 operator-(PointF64 a, PointF64 b) noexcept { return {a.x - b.x, a.y - b.y}; }
constexpr PointF64 operator*(PointF64 a, double k) noexcept { return {a.x * k, a.y * k}; }

// The float flavour of a point: integer coordinates convert exactly.
constexpr PointF64 to_point_f64(PointI32 p) noexcept {
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}
constexpr PointF64 to_point_f64(PointF64 p) noexcept { return p; }

// Number text of a 64-bit float. Absent precision: the shortest text that reads back as the same
// float, in positional notation without exponent ("0.0000001", "1000000000000000000000", "-0",
// "NaN", "inf", "-inf"). Precision 0: the exact value rounded to a whole number, ties to even.
// Precision p of 1 to 65535: rounded to p decimals (ties to even), then trailing zeros and a
// trailing point removed.
// Fatal: "Formatting argument out of range" for a precision above 65535.
std::string number_format(double value, std::optional<std::uint32_t> precision);
// Number text of a signed 32-bit integer: plain decimal; the precision is ignored.
std::string number_format(std::int32_t value, std::optional<std::uint32_t> precision);

// The same texts appended to out, for writers that build long strings.
void append_number(std::string& out, double value, std::optional<std::uint32_t> precision);
void append_number(std::string& out, std::int32_t value);

// Point text: number text of x, ",", number text of y.
std::string to_svg_string(PointF64 p, std::optional<std::uint32_t> precision);
std::string to_svg_string(PointI32 p, std::optional<std::uint32_t> precision);
void append_svg_string(std::string& out, PointF64 p, std::optional<std::uint32_t> precision);
void append_svg_string(std::string& out, PointI32 p);

// Debug text of a point, as diagnostics show it: "Point2 { x: 1, y: 2 }".
std::string debug_string(PointI32 p);
std::string debug_string(PointF64 p);

}  // namespace huemesh
