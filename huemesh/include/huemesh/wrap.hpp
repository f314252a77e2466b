#pragma once
// Integer arithmetic without undefined behaviour or silent wrapping. Where 32- or 64-bit arithmetic
// is meant to wrap (two's complement), it goes through unsigned arithmetic here; where it must
// not, it saturates at the limits instead: unsigned products and sums, and conversions from
// floats, which also turn not-a-number into 0.

#include <cmath>
#include <cstdint>
#include <limits>

namespace huemesh {

constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_neg(std::int32_t a) noexcept {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}
constexpr std::int64_t wrapping_add(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrapping_sub(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrapping_mul(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// |a| of a signed 32-bit value, wrapping: |-2^31| stays -2^31.
constexpr std::int32_t wrapping_abs(std::int32_t a) noexcept { return a < 0 ? wrapping_neg(a) : a; }

// a * b and a + b, or the largest value where the true result would not fit: bounds computed
// from sizes that may be huge, where a wrapped result would be a small, wrong bound.
constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return a != 0 && b > max / a ? max : a * b;
}
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return a > max - b ? max : a + b;
}

// A float converted to an integer type by truncation toward zero, saturating at the limits of
// the type; not-a-number gives 0.
template <class Int, class Float>
inline Int saturating_cast(Float v) noexcept {
  static_assert(std::numeric_limits<Int>::is_integer);
  if (std::isnan(v)) return 0;
  constexpr Int lo = std::numeric_limits<Int>::min();
  constexpr Int hi = std::numeric_limits<Int>::max();
  // The limits as floats: lo is a power of two (or 0) and exact; hi + 1 is a power of two.
  const Float flo = static_cast<Float>(lo);
  const Float fhi_plus_one = static_cast<Float>(hi / 2 + 1) * static_cast<Float>(2);
  if (v <= flo) return lo;
  if (v >= fhi_plus_one) return hi;
  return static_cast<Int>(v);
}

}  // namespace huemesh
