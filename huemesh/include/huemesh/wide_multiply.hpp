#pragma once
// The full 128-bit product of two 64-bit values, as two 64-bit halves. GCC and clang have an
// unsigned 128-bit type and turn a product through it into one multiplication; MSVC has no such
// type, and there the product is put together from four 32 x 32-bit products. The portable form
// is always compiled, so that the tests check it on every build against the 128-bit type.

#include <cstdint>
#include <string>

namespace huemesh {

// A 128-bit unsigned value: high * 2^64 + low.
struct WideProduct {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend constexpr bool operator==(const WideProduct&, const WideProduct&) = default;
};

// a * b in full, from 32-bit halves (schoolbook): the form that compilers without a 128-bit
// type take.
constexpr WideProduct mul_wide_portable(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t kLow32 = 0xffffffffu;
  const std::uint64_t a_low = a & kLow32;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & kLow32;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_high = a_high * b_high;
  // Bits 32 and up of the product, less high_high and high_low's top half: at most
  // 2 (2^32 - 1) + (2^32 - 1)^2 = 2^64 - 1, so the sum cannot wrap.
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLow32) + low_high;
  return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & kLow32)};
}

// a * b in full.
constexpr WideProduct mul_wide(std::uint64_t a, std::uint64_t b) noexcept {
#ifdef __SIZEOF_INT128__
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return mul_wide_portable(a, b);
#endif
}

// The high 64 bits of a * b, as (a * b) >> 64.
constexpr std::uint64_t mul_high(std::uint64_t a, std::uint64_t b) noexcept {
  return mul_wide(a, b).high;
}

// The value in decimal digits, without leading zeros ("0" for 0).
std::string to_decimal_string(WideProduct v);

}  // namespace huemesh
