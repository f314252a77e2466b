/*
 * Checks the conversion option defaults and how derive_options turns them into derived settings.
 * Angles become radians, the speckle size is squared into an area that saturates instead of
 * wrapping, and the color precision becomes a shift of 8 minus the precision with 32-bit
 * wraparound.
 */
#include "converter/options.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lineweave {
namespace {

TEST(ConvertOptions, Defaults) {
  const ConvertOptions o;
  EXPECT_EQ(o.colormode, ColorMode::Color);
  EXPECT_EQ(o.hierarchical, HierarchyMode::Stacked);
  EXPECT_EQ(o.mode, huemesh::PathMode::Spline);
  EXPECT_EQ(o.filter_speckle, 4u);
  EXPECT_EQ(o.color_precision, 6);
  EXPECT_EQ(o.layer_difference, 16);
  EXPECT_EQ(o.corner_threshold, 60);
  EXPECT_EQ(o.length_threshold, 4.0);
  EXPECT_EQ(o.max_iterations, 10u);
  EXPECT_EQ(o.splice_threshold, 45);
  EXPECT_FALSE(o.path_precision.has_value());
}

TEST(DeriveOptions, DegreesToRadiansDividesFirst) {
  struct Case {
    std::int32_t degrees;
    double radians;
  };
  // Compared with exact equality, so each result must match these doubles bit for bit, not just
  // approximately. Negative angles stay negative.
  const Case cases[] = {
      {60, 1.0471975511965976}, {45, 0.7853981633974483}, {13, 0.22689280275926282},
      {0, 0.0},                 {180, 3.141592653589793}, {-90, -1.5707963267948966},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(degrees_to_radians(c.degrees), c.radians);
  }
  ConvertOptions o;
  o.corner_threshold = 13;
  o.splice_threshold = 60;
  // Both angle options pass through the same conversion: 13 and 60 give the same values as in the
  // table above.
  const DerivedOptions d = derive_options(o);
  EXPECT_EQ(d.trace.corner_threshold, 0.22689280275926282);
  EXPECT_EQ(d.trace.splice_threshold, 1.0471975511965976);
}

// The tracing settings carry the path mode, length and passes unchanged and the two angles in
// radians, whatever the other options say.
TEST(DeriveOptions, TraceSettingsComeFromTheTracingOptions) {
  ConvertOptions o;
  o.mode = huemesh::PathMode::Polygon;
  o.corner_threshold = 180;
  o.length_threshold = 2.5;
  o.max_iterations = 7;
  o.splice_threshold = -90;
  o.filter_speckle = 9;
  o.color_precision = 3;
  const huemesh::trace::TraceSettings expected{.mode = huemesh::PathMode::Polygon,
                                               .corner_threshold = 3.141592653589793,
                                               .length_threshold = 2.5,
                                               .max_iterations = 7,
                                               .splice_threshold = -1.5707963267948966};
  EXPECT_EQ(derive_options(o).trace, expected);
}

TEST(DeriveOptions, SpeckleAreaIsTheSquare) {
  struct Case {
    std::size_t speckle;
    std::size_t area;
  };
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // 4294967295 squared still fits in 64 bits. 4294967296 squared is 2^64, one past the range, so
  // it saturates to the maximum.
  const Case cases[] = {
      {0, 0}, {1, 1}, {4, 16}, {4294967295u, 18446744065119617025u},
      // A square beyond the size range keeps every shape out instead of wrapping to a small area.
      {4294967296u, kMax}, {kMax, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speckle);
    ConvertOptions o;
    o.filter_speckle = c.speckle;
    EXPECT_EQ(derive_options(o).filter_speckle_area, c.area);
  }
}

TEST(DeriveOptions, ColorShiftWraps) {
  struct Case {
    std::int32_t precision;
    std::int32_t shift;
  };
  // The shift is 8 minus the precision, wrapping in 32 bits: 9 gives -1, -2147483639 gives
  // 2147483647, and -2147483640 gives 2^31, which wraps to the minimum.
  const Case cases[] = {
      {6, 2}, {8, 0}, {1, 7}, {0, 8}, {9, -1}, {-2147483639, 2147483647},
      {-2147483640, std::numeric_limits<std::int32_t>::min()}, {-2147483648, -2147483640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.precision);
    ConvertOptions o;
    o.color_precision = c.precision;
    EXPECT_EQ(derive_options(o).is_same_color_a, c.shift);
  }
}

}  // namespace
}  // namespace lineweave
