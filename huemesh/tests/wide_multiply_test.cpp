/*
 * Checks the 64-by-64-bit multiply helpers and the decimal text of a WideProduct. Hand-written
 * cases give the high and low words, so every build checks something. Where __SIZEOF_INT128__ is
 * defined, the portable form and to_decimal_string are also compared with unsigned __int128 on
 * edge values, on every pair of them, and on random values from test_support::Rng with fixed
 * seeds. The fixed products are checked for the portable form in both operand orders, and for
 * mul_wide and mul_high in one order.
 */
#include "huemesh/wide_multiply.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace huemesh {
namespace {

// kMax is 2^64 - 1. Its square, 2^128 - 2^65 + 1, splits into high kMax - 1 and low 1, which both
// the last fixed case and the static_assert expect.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Products written out, so that a build without the 128-bit type checks something too.
TEST(WideMultiply, KnownProducts) {
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    // The 128-bit result as high and low 64-bit words, compared whole by ==.
    WideProduct product;
  };
  const Case cases[] = {
      {0, 0, {0, 0}},
      {0, kMax, {0, 0}},
      {1, kMax, {0, kMax}},
      {2, kMax, {1, kMax - 1}},
      {kMax, kMax, {kMax - 1, 1}},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, {1, 0}},
      {std::uint64_t{1} << 63, 2, {1, 0}},
      {0xffffffffu, 0xffffffffu, {0, 0xfffffffe00000001u}},
      // Every 32-bit part carries into the next.
      {0xffffffff00000001u, 0xffffffff00000001u, {0xfffffffe00000002u, 0xfffffffe00000001u}},
      {0x0123456789abcdefu, 0xfedcba9876543210u, {0x0121fa00ad77d742u, 0x2236d88fe5618cf0u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " * " << c.b);
    EXPECT_EQ(mul_wide_portable(c.a, c.b), c.product);
    EXPECT_EQ(mul_wide_portable(c.b, c.a), c.product);
    EXPECT_EQ(mul_wide(c.a, c.b), c.product);
    // mul_high must match just the high word of the full product.
    EXPECT_EQ(mul_high(c.a, c.b), c.product.high);
  }
  // This makes the portable form usable in constant evaluation; if it is not, the build fails
  // rather than the test.
  static_assert(mul_wide_portable(kMax, kMax) == WideProduct{kMax - 1, 1});
}

#ifdef __SIZEOF_INT128__
// The portable form against the 128-bit type on the values where a carry between the 32-bit
// halves can go wrong (0, 1, powers of two, their neighbours, the halves' limits), every pair of
// them, and on random pairs.
TEST(WideMultiply, PortableFormAgreesWithTheWideType) {
  std::vector<std::uint64_t> values = {0, kMax, kMax - 1, 0xffffffffu, 0xffffffff00000000u,
                                       0x00000000ffffffffu, 0xffffffff00000001u};
  for (int k = 0; k < 64; ++k) {
    const std::uint64_t p = std::uint64_t{1} << k;
    // For k = 0, p - 1 is 0 and p + 1 is 2, so some values repeat; the pair loop only checks them
    // again.
    values.insert(values.end(), {p, p - 1, p + 1, kMax - p});
  }
  test_support::Rng rng{28};
  // A random right shift gives small magnitudes as well as full-width ones.
  for (int r = 0; r < 64; ++r) values.push_back(rng.next() >> rng.below(64));
  const auto expect_agreement = [](std::uint64_t a, std::uint64_t b) {
    // Widening a before the multiply keeps the product from being computed, and cut off, in 64
    // bits.
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    const WideProduct wide{static_cast<std::uint64_t>(product >> 64),
                           static_cast<std::uint64_t>(product)};
    // A failed ASSERT returns only from this lambda, so the loops go on to the next pair.
    ASSERT_EQ(mul_wide_portable(a, b), wide) << a << " * " << b;
  };
  for (const std::uint64_t a : values) {
    for (const std::uint64_t b : values) expect_agreement(a, b);
  }
  for (int r = 0; r < 100000; ++r) expect_agreement(rng.next(), rng.next());
}
#endif

TEST(WideMultiply, DecimalText) {
  struct Case {
    WideProduct v;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0}, "0"},
      {{0, 9}, "9"},
      {{0, 10}, "10"},
      {{0, kMax}, "18446744073709551615"},
      {{1, 0}, "18446744073709551616"},
      {{1, kMax - 1}, "36893488147419103230"},
      {{0x4b3b4ca85a86c47au, 0x098a224000000000u}, "100000000000000000000000000000000000000"},
      {{0x4b3b4ca85a86c47au, 0x098a223fffffffffu}, "99999999999999999999999999999999999999"},
      {{kMax, kMax}, "340282366920938463463374607431768211455"},
  };
  // The cases straddle 2^64 (one high bit) and 10^38, where the digit count changes.
  for (const Case& c : cases) EXPECT_EQ(to_decimal_string(c.v), c.text);
#ifdef __SIZEOF_INT128__
  // Against digits taken from the 128-bit type.
  test_support::Rng rng{128};
  for (int r = 0; r < 10000; ++r) {
    const WideProduct v{rng.next() >> rng.below(64), rng.next() >> rng.below(64)};
    // Rebuilds the 128-bit value from its two words.
    unsigned __int128 rest = (static_cast<unsigned __int128>(v.high) << 64) | v.low;
    std::string digits;
    // The do-while makes zero yield "0" rather than an empty string.
    do {
      // Digits are prepended, since % 10 yields the least significant digit first.
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
      rest /= 10;
    } while (rest != 0);
    ASSERT_EQ(to_decimal_string(v), digits) << v.high << " " << v.low;
  }
#endif
}

}  // namespace
}  // namespace huemesh
