/*
 * Checks saturating_mul and saturating_add on 64-bit values. Each case gives both clamped results,
 * and each is checked in both operand orders.
 */
#include "huemesh/wrap.hpp"

#include <cstdint>
#include <limits>

#include "test_support.hpp"

namespace huemesh {
namespace {

// 2 * (kMax / 2) = kMax - 1 still fits. 2 * (kMax / 2 + 1) = kMax + 1 would wrap to 0, so it
// clamps to kMax.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The product and the sum up to the largest value that fits, then that value.
TEST(Saturating, ProductAndSumStopAtTheLargestValue) {
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t product;
    std::uint64_t sum;
  };
  const Case cases[] = {
      {0, kMax, 0, kMax},
      {kMax, 0, 0, kMax},
      {1, kMax, kMax, kMax},
      {2, kMax / 2, kMax - 1, kMax / 2 + 2},
      {2, kMax / 2 + 1, kMax, kMax / 2 + 3},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, kMax, std::uint64_t{1} << 33},
      {kMax - 5, 5, kMax, kMax},
      {kMax - 5, 6, kMax, kMax},
      {3, 7, 21, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
    EXPECT_EQ(saturating_mul(c.a, c.b), c.product);
    EXPECT_EQ(saturating_mul(c.b, c.a), c.product);
    EXPECT_EQ(saturating_add(c.a, c.b), c.sum);
    EXPECT_EQ(saturating_add(c.b, c.a), c.sum);
  }
}

}  // namespace
}  // namespace huemesh
