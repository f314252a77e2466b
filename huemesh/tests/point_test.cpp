/*
 * Checks how numbers and points become text and how points combine. number_format writes a double
 * positionally, never with an exponent. With no precision it gives the shortest digits that read
 * back as the same double. With a precision it rounds the exact binary value to that many
 * fractional digits, sending ties to the even digit, and then drops trailing zeros. NaN and
 * infinities get fixed words, precisions above 65535 are fatal, and integers ignore precision;
 * point text and point arithmetic are checked last.
 */
#include "huemesh/point.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <limits>

#include "test_support.hpp"

namespace huemesh {
namespace {

// One expected rendering; an empty precision asks for the shortest form that reads back as the
// same double.
struct NumberCase {
  double value;
  std::optional<std::uint32_t> precision;
  const char* text;
};

TEST(NumberFormat, FloatText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 0.125 and 0.375 lie exactly halfway and go to the even digit, while 2.675 is stored just below
  // itself and rounds down. 0.5 at precision 3 shows trailing zeros removed, -0.001 keeps its sign
  // when it rounds to zero, and 0.1 at precision 20 exposes the stored binary value.
  const NumberCase cases[] = {
      {0.1 + 0.2, std::nullopt, "0.30000000000000004"},
      {2.5, std::nullopt, "2.5"},
      {1.0, std::nullopt, "1"},
      {100.0, std::nullopt, "100"},
      {1e-7, std::nullopt, "0.0000001"},
      {1e21, std::nullopt, "1000000000000000000000"},
      {-0.0, std::nullopt, "-0"},
      {0.0, std::nullopt, "0"},
      {-1.5, std::nullopt, "-1.5"},
      {123.456, std::nullopt, "123.456"},
      {nan, std::nullopt, "NaN"},
      {-nan, std::nullopt, "NaN"},
      {inf, std::nullopt, "inf"},
      {-inf, std::nullopt, "-inf"},
      {nan, 3u, "NaN"},
      {-inf, 2u, "-inf"},
      {0.125, 2u, "0.12"},
      {0.375, 2u, "0.38"},
      {2.675, 2u, "2.67"},
      {2.5, 0u, "2"},
      {3.5, 0u, "4"},
      {0.5, 0u, "0"},
      {1.5, 0u, "2"},
      {100.0, 0u, "100"},
      {100.0, 2u, "100"},
      {0.001, 2u, "0"},
      {-0.001, 2u, "-0"},
      {3.14159, 3u, "3.142"},
      {0.5, 3u, "0.5"},
      {0.1, 20u, "0.10000000000000000555"},
      {-2.0, 0u, "-2"},
  };
  for (const NumberCase& c : cases) {
    // The expected text labels each failure, so the failing case can be found.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_format(c.value, c.precision), c.text);
  }
}

TEST(NumberFormat, ExtremeMagnitudes) {
  // 5e-324 is the smallest subnormal, and its shortest digit "5" sits 324 places after the point.
  // The largest finite double has 17 significant digits followed by 292 zeros, 309 integer digits
  // in all.
  EXPECT_EQ(number_format(5e-324, std::nullopt), "0." + std::string(323, '0') + "5");
  EXPECT_EQ(number_format(1.7976931348623157e308, std::nullopt),
            "17976931348623157" + std::string(292, '0'));
}

// The shortest form of any finite double: positional (no exponent), reads back as the same
// double, and has exactly the significant digits of the shortest scientific form.
TEST(NumberFormat, ShortestFormOfRandomDoubles) {
  // A fixed seed keeps the 200000 values the same on every run.
  std::mt19937_64 rng(9);
  for (int i = 0; i < 200000; ++i) {
    double v = 0;
    const std::uint64_t bits = rng();
    // Even rounds reinterpret raw bits, which reaches every exponent including subnormals, and
    // skip NaN and infinities. Odd rounds scale a 53-bit integer by 2 to a power from -90 to 29,
    // giving values with long fractional parts.
    if (i % 2 == 0) {
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v)) continue;
    } else {
      v = std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(rng() % 120) - 90);
    }
    const std::string text = number_format(v, std::nullopt);
    SCOPED_TRACE(text);
    // Only a sign, digits and a point may appear, so no exponent or letter slips in.
    ASSERT_EQ(text.find_first_not_of("-0123456789."), std::string::npos);
    double back = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), back).ec, std::errc{});
    ASSERT_EQ(back, v);
    char sci[32];
    // to_chars without a precision gives the shortest round-tripping scientific form, and its
    // digits before the 'e' are the ones the positional text must hold. 32 characters exceed the
    // longest such form.
    const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
    const std::string mantissa(static_cast<const char*>(sci), std::find(static_cast<const char*>(sci), end, 'e'));
    std::string digits;
    for (const char c : mantissa) {
      if (c >= '0' && c <= '9') digits += c;
    }
    std::string written;
    for (const char c : text) {
      if (c >= '0' && c <= '9') written += c;
    }
    // The same digits, between leading zeros (small values) and trailing zeros (large ones).
    const std::size_t first = written.find_first_not_of('0');
    ASSERT_NE(first, std::string::npos);
    // The significant digits must start at the first non-zero digit, and only zeros may follow
    // them: 1e21 has the digit "1" and is written as "1" followed by 21 zeros.
    ASSERT_EQ(written.compare(first, digits.size(), digits), 0);
    ASSERT_EQ(written.find_first_not_of('0', first + digits.size()), std::string::npos);
  }
}

TEST(NumberFormat, LongestPrecisionAndBeyond) {
  // 65535 is the largest accepted precision. At that precision 1/3 shows the exact binary
  // expansion, which stops being all threes at the 17th decimal.
  const std::string text = number_format(1.0 / 3.0, 65535u);
  EXPECT_EQ(text.rfind("0.333333333333333314829616256247", 0), 0u);
  // 1e22 is exactly representable, so even full precision writes no fractional part.
  EXPECT_EQ(number_format(1e22, 65535u), "1" + std::string(22, '0'));
  EXPECT_FATAL(number_format(1.0, 65536u), "Formatting argument out of range");
  // The range check runs before the NaN case, so NaN with too large a precision is rejected too.
  EXPECT_FATAL(number_format(std::nan(""), 65536u), "Formatting argument out of range");
}

TEST(NumberFormat, IntegersIgnorePrecision) {
  // The integer overload accepts any precision, even 70000, and returns plain decimal digits.
  EXPECT_EQ(number_format(std::int32_t{-4}, 3u), "-4");
  EXPECT_EQ(number_format(std::numeric_limits<std::int32_t>::min(), std::nullopt), "-2147483648");
  EXPECT_EQ(number_format(std::int32_t{7}, 70000u), "7");
}

TEST(PointText, BothFlavours) {
  EXPECT_EQ(to_svg_string(PointF64{1.5, -2.0}, std::nullopt), "1.5,-2");
  // Each coordinate goes through number_format with the same precision, and the two are joined by
  // a comma. 1.25 at one digit is a tie and goes to 1.2.
  EXPECT_EQ(to_svg_string(PointF64{1.25, 0.5}, 1u), "1.2,0.5");
  EXPECT_EQ(to_svg_string(PointI32{3, -4}, std::nullopt), "3,-4");
  EXPECT_EQ(to_svg_string(PointI32{3, -4}, 2u), "3,-4");
  EXPECT_EQ(debug_string(PointI32{1, -2}), "Point2 { x: 1, y: -2 }");
}

TEST(Point, ArithmeticAndConversion) {
  EXPECT_EQ(to_point_f64(PointI32{-3, 7}), (PointF64{-3.0, 7.0}));
  EXPECT_EQ((PointF64{1.0, 2.0} * 0.5), (PointF64{0.5, 1.0}));
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  // Integer addition wraps around instead of failing, so max plus 1 gives min.
  EXPECT_EQ((PointI32{max, 0} + PointI32{1, 0}), (PointI32{std::numeric_limits<std::int32_t>::min(), 0}));
}

}  // namespace
}  // namespace huemesh
