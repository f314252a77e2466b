/*
 * Checks norm, normalize and angle on double and int32 points, including zero and wrapping lengths
 * and signed zeros.
 */
#include "huemesh/path/util.hpp"

#include <cmath>
#include <numbers>

#include "test_support.hpp"

namespace huemesh {
namespace {

TEST(PathUtil, NormNormalizeAngle) {
  EXPECT_EQ(path::norm({3, 4}), 5.0);
  EXPECT_EQ(path::normalize(PointF64{0, -2}), (PointF64{0, -1}));
  const PointF64 zero = path::normalize(PointF64{0, 0});
  EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y));
  EXPECT_EQ(path::normalize(PointI32{-3, 4}), (PointF64{-0.6, 0.8}));
  // The squared length wraps in 32 bits: 65536^2 is 0.
  EXPECT_TRUE(std::isinf(path::normalize(PointI32{65536, 0}).x));

  // A y of −0.0 keeps its sign, as std::atan2 does: 0 becomes −0, and with x = −1 the angle is −pi
  // rather than pi.
  const double minus_zero = path::angle({1, -0.0});
  EXPECT_EQ(minus_zero, 0.0);
  EXPECT_TRUE(std::signbit(minus_zero));
  EXPECT_EQ(path::angle({-1, 0.0}), std::numbers::pi);
  EXPECT_EQ(path::angle({-1, -0.0}), -std::numbers::pi);
  EXPECT_EQ(path::angle({0, 1}), std::numbers::pi / 2);
}

}  // namespace
}  // namespace huemesh
