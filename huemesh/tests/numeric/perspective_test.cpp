/*
 * Tests PerspectiveTransform, which solves for eight coefficients mapping one quad onto another,
 * plus an inverse set. A point maps as x' = (c0 x + c1 y + c2) / (c6 x + c7 y + 1), and y'
 * likewise with c3 to c5. Also tests float_debug_string, which prints the coefficients.
 */
#include "huemesh/numeric/perspective.hpp"

#include <cmath>

#include "test_support.hpp"

namespace huemesh {
namespace {

const Quad kUnit = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
// With the implied ninth coefficient of 1, these eight give the identity mapping.
const Coefficients kIdentity = {1, 0, 0, 0, 1, 0, 0, 0};

TEST(PerspectiveTransform, WorkedExample) {
  const Quad to = {{{0, 0}, {4, 0}, {3, 2}, {1, 2}}};
  const PerspectiveTransform t = PerspectiveTransform::new_(kUnit, to);
  // As a check, (1, 1) maps to (4 + 2) / 2 = 3 and 4 / 2 = 2, which is the third corner of to.
  EXPECT_EQ(t.coeffs, (Coefficients{4, 2, 0, 0, 4, 0, 0, 1}));
  EXPECT_EQ(t.coeffs_inv, (Coefficients{0.25, -0.125, 0, 0, 0.25, 0, 0, -0.25}));
  EXPECT_EQ(PerspectiveTransform::from_point_f64(kUnit, to), t);
  // h2 rounds from a tiny negative residue of the elimination to negative zero.
  EXPECT_EQ(t.print_coeffs(), "[4.0, 2.0, -0.0, 0.0, 4.0, 0.0, 0.0, 1.0]");
}

TEST(PerspectiveTransform, IdentityAndScaling) {
  EXPECT_EQ(PerspectiveTransform::get_normalization_coefficients(kUnit, kUnit, false), kIdentity);
  const Quad doubled = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
  const PerspectiveTransform t = PerspectiveTransform::new_(kUnit, doubled);
  EXPECT_EQ(t.coeffs, (Coefficients{2, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(t.coeffs_inv, (Coefficients{0.5, 0, 0, 0, 0.5, 0, 0, 0}));
}

TEST(PerspectiveTransform, CoefficientsAreRoundedToTenDecimals) {
  const Quad from = {{{0.3, 0.1}, {5.7, 0.2}, {6.1, 4.9}, {0.2, 5.3}}};
  const Quad to = {{{1.1, 0.7}, {9.3, 1.9}, {8.2, 7.7}, {0.9, 6.1}}};
  const PerspectiveTransform t = PerspectiveTransform::new_(from, to);
  for (const double h : t.coeffs) {
    SCOPED_TRACE(h);
    // Each forward coefficient equals its own rounding to ten decimal places.
    EXPECT_EQ(std::round(h * 1e10) / 1e10, h);
  }
  // A solution to about ten decimals: every from-point lands on its to-point.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& c = t.coeffs;
    const double x = from[i].x, y = from[i].y;
    const double d = c[6] * x + c[7] * y + 1;
    EXPECT_NEAR((c[0] * x + c[1] * y + c[2]) / d, to[i].x, 1e-6);
    EXPECT_NEAR((c[3] * x + c[4] * y + c[5]) / d, to[i].y, 1e-6);
  }
}

TEST(PerspectiveTransform, SingularDirectionsFallBackSeparately) {
  const Quad zero = {};
  const Quad to = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
  // All mapped points at (0, 0): the forward system is singular.
  const PerspectiveTransform t = PerspectiveTransform::new_(zero, to);
  // The fallback for a singular system is the identity coefficients, chosen for each direction on
  // its own.
  EXPECT_EQ(t.coeffs, kIdentity);
  EXPECT_EQ(t.print_coeffs(), "[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0]");
  // Backwards the targets are all (0, 0): columns 6 and 7 vanish.
  EXPECT_EQ(t.coeffs_inv, kIdentity);
  const PerspectiveTransform back = PerspectiveTransform::new_(to, zero);
  EXPECT_EQ(back.coeffs, kIdentity);
}

TEST(PerspectiveTransform, DefaultIsAllZeros) {
  const PerspectiveTransform t = PerspectiveTransform::default_();
  // default_ leaves both coefficient sets zero, not the identity.
  EXPECT_EQ(t.coeffs, Coefficients{});
  EXPECT_EQ(t.coeffs_inv, Coefficients{});
  EXPECT_EQ(t.print_coeffs(), "[0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]");
  PerspectiveTransform u;
  u.coeffs = {-0.0, 1e-4, 5e-5, 0.0000123, 1e16, 2.5e16, 9999999999999998.0, -0.25};
  u.coeffs_inv = {1, 1, 1, 1, 1, 1, 1, 1};
  // Integral values keep ".0", and 0.0001 prints plainly while 5e-5 takes exponent form. Exponent
  // form starts at 1e16, yet 9999999999999998 stays plain. Only coeffs are printed, never
  // coeffs_inv.
  EXPECT_EQ(u.print_coeffs(),
            "[-0.0, 0.0001, 5e-5, 1.23e-5, 1e16, 2.5e16, 9999999999999998.0, -0.25]");
}

TEST(FloatDebugString, Forms) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},       {0.25, "0.25"},       {-0.0, "-0.0"},   {0.1, "0.1"},
      {123456.5, "123456.5"}, {1e15, "1000000000000000.0"}, {-2e-300, "-2e-300"},
      {1.7976931348623157e308, "1.7976931348623157e308"}, {NAN, "NaN"}, {INFINITY, "inf"},
      {-INFINITY, "-inf"}, {0.00009999, "9.999e-5"}, {0.0001234, "0.0001234"},
  };
  // 1e15 still prints in full with ".0", tiny and huge magnitudes take exponent form, and NaN and
  // the infinities print as names.
  for (const Case& c : cases) EXPECT_EQ(float_debug_string(c.v), c.text);
}

}  // namespace
}  // namespace huemesh
