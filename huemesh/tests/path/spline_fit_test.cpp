/*
 * Tests building a closed cubic spline from a closed double path. find_splice_points flags cut
 * points where the turn summed since the last cut reaches the threshold, and where the turn
 * changes sign. Spline::from_path_f64 splits the outline into runs between cut points, or at 0 and
 * n/2 when there is none, and fits each run with fit_points_with_bezier. The curves are chained so
 * each starts where the previous one ends, giving 3k+1 points whose first equals the last. The
 * fitted handles come from path::fit_curve on at most 100 points, and are moved when they cross or
 * lie on one line.
 */
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "huemesh/path/fit.hpp"
#include "huemesh/path/smooth.hpp"
#include "huemesh/path/spline.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

constexpr double kPi = std::numbers::pi;
using Curve = std::array<PointF64, 4>;

PathF64 make_path(std::initializer_list<PointF64> points) {
  return PathF64{std::vector<PointF64>(points)};
}

const PathF64 kSquare = make_path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});

// A convex outline of 10 distinct points whose accumulated turn reaches 4 only at point 3.
const PathF64 kOneCutAtThree =
    make_path({{17, 11}, {-7, 19}, {-20, -2}, {-7, -19}, {-4, -19}, {6, -19}, {13, -15},
               {14, -14}, {16, -12}, {20, -4}, {17, 11}});

// The curve a two-point run is fitted with: handles at 0.33 and 0.66 along the segment, not exact
// thirds.
Curve straight(PointF64 a, PointF64 b) {
  return {a, a + (b - a) * 0.33, a + (b - a) * 0.66, b};
}

// The z part of the 2D cross product: zero when u and v are parallel, so it tests whether a point
// lies on a line.
double cross(PointF64 u, PointF64 v) { return u.x * v.y - u.y * v.x; }

// The spline that the given runs make, fitted one by one.
std::vector<PointF64> chain(const std::vector<std::vector<PointF64>>& runs) {
  // Starts with the first curve's start; every curve then adds its three other points, so
  // neighbouring curves share an end and k runs give 3k+1 points.
  std::vector<PointF64> points;
  for (const auto& run : runs) {
    const Curve c = SubdivideSmooth::fit_points_with_bezier(run);
    if (points.empty()) points.push_back(c[0]);
    points.insert(points.end(), c.begin() + 1, c.end());
  }
  return points;
}

// ---------------------------------------------------------------------------------------------
// find_splice_points

TEST(FindSplicePoints, AccumulatedTurnsAndInflections) {
  // Turns add up from point 0 and reset at a cut: on the square, pi/2 per corner reaches pi at
  // points 1 and 3, while 7 exceeds the whole 2 pi turn, so nothing is cut.
  const struct {
    const char* name;
    PathF64 path;
    double threshold;
    std::vector<bool> expected;
  } cases[] = {
      {"square, pi/4", kSquare, kPi / 4, {true, true, true, true}},
      {"square, pi", kSquare, kPi, {false, true, false, true}},
      {"square, above 2 pi", kSquare, 7.0, {false, false, false, false}},
      // Turns at points 1, 2, 3 of about -0.2, exactly 0 and about -0.2; all others negative.
      // The zero turn counts as positive: both it and the point after it are inflections.
      {"zero turn", make_path({{0, 0}, {10, 0}, {20, -2}, {30, -4}, {40, -8}, {0, 0}}), 100.0,
       {false, false, true, true, false}},
      {"one cut", kOneCutAtThree, 4.0,
       {false, false, false, true, false, false, false, false, false, false}},
      {"one distinct point", make_path({{2, 2}, {2, 2}}), 0.0, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SubdivideSmooth::find_splice_points(c.path, c.threshold), c.expected);
  }
  // An empty path is fatal here too.
  EXPECT_FATAL(SubdivideSmooth::find_splice_points(PathF64{}, 1.0),
               "range out of bounds: the path has no point");
}

// ---------------------------------------------------------------------------------------------
// fit_points_with_bezier

TEST(FitPointsWithBezier, FewerThanTwoPointsGiveFourZeroPoints) {
  // Under two points there is nothing to fit: four (0,0) points come back, not the input point.
  EXPECT_EQ(SubdivideSmooth::fit_points_with_bezier({}), Curve{});
  const std::vector<PointF64> one{{4, 5}};
  EXPECT_EQ(SubdivideSmooth::fit_points_with_bezier(one), Curve{});
}

// Every side of the square, as a two-point run, gives the straight curve with handles at 0.33 and
// 0.66.
TEST(FitPointsWithBezier, StraightSidesKeepTheirHandles) {
  const std::vector<PointF64> corners{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<PointF64> run{corners[i], corners[i + 1]};
    EXPECT_EQ(SubdivideSmooth::fit_points_with_bezier(run), straight(run[0], run[1]));
  }
}

TEST(FitPointsWithBezier, CrossingHandlesMeetWhereTheHandleLinesDo) {
  const std::vector<PointF64> run{{4, 1}, {18, 17}, {4, 7}};
  // The unadjusted fit, whose handles cross, is kept for comparison.
  const auto fitted = path::fit_first_curve(run, 10.0);
  ASSERT_TRUE(fitted.has_value());
  const Curve out = SubdivideSmooth::fit_points_with_bezier(run);
  EXPECT_EQ(out[0], run.front());
  EXPECT_EQ(out[3], run.back());
  // The handles are replaced: both become the point where the line through the start and first
  // handle meets the line through the second handle and the end.
  EXPECT_NE(out[1], fitted->control1);
  EXPECT_EQ(out[1], out[2]);
  // On the line through the start and the first handle, and on the line through the second
  // handle and the end: here the middle point, towards which both end tangents aim.
  EXPECT_NEAR(cross(out[1] - run[0], fitted->control1 - run[0]), 0.0, 1e-9);
  EXPECT_NEAR(cross(out[2] - run[2], fitted->control2 - run[2]), 0.0, 1e-9);
  // For this run that meeting point is the middle point, (18,17).
  EXPECT_NEAR(out[1].x, 18.0, 1e-9);
  EXPECT_NEAR(out[1].y, 17.0, 1e-9);
}

TEST(FitPointsWithBezier, ParallelCollinearHandlesCollapseToTheFirstHalfHandle) {
  // On this diagonal the turn between the two straight handles rounds to a tiny negative
  // value while the turn into the first handle is pi: the signs differ, the handle lines are
  // the same line.
  const std::vector<PointF64> run{{1, 2}, {3, 5}};
  const Curve line = straight(run[0], run[1]);
  // About (1.33, 2.495): the first straight handle (1,2) + (2,3) × 0.33 = (1.66, 2.99), averaged
  // with the start (1,2).
  const PointF64 half = (line[1] + run[0]) * 0.5;
  EXPECT_EQ(SubdivideSmooth::fit_points_with_bezier(run), (Curve{run[0], half, half, run[1]}));
}

// A straight run of up to 150 points: for 101, 120 or 150 points the handles equal those from the
// first 100 points alone, while the curve still ends at the run's last point.
TEST(FitPointsWithBezier, OnlyTheFirstBlockShapesTheCurve) {
  std::vector<PointF64> run;
  for (int i = 0; i < 150; ++i) run.push_back({2.0 * i, 0.0});
  // The reference fit of the first 100 points only.
  const auto first_block = path::fit_curve(std::span(run).first(100), 10.0);
  ASSERT_TRUE(first_block.has_value());
  for (const std::size_t len : {101u, 120u, 150u}) {
    SCOPED_TRACE(len);
    const Curve out = SubdivideSmooth::fit_points_with_bezier(std::span(run).first(len));
    EXPECT_EQ(out, (Curve{run[0], first_block->front().control1, first_block->front().control2,
                          run[len - 1]}));
  }
}

// ---------------------------------------------------------------------------------------------
// Spline::from_path_f64

TEST(SplineFromPath, SquareCutAtEveryCornerIsFourStraightCurves) {
  // pi/4 lies below each corner's pi/2, so every corner is a cut and each side is its own
  // two-point run.
  const Spline spline = Spline::from_path_f64(kSquare, kPi / 4);
  // The start, then three points per side: 13 in all.
  std::vector<PointF64> expected{{0, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Curve c = straight(kSquare.path[i], kSquare.path[i + 1]);
    expected.insert(expected.end(), c.begin() + 1, c.end());
  }
  EXPECT_EQ(spline.points, expected);
  // 10 × 0.33 in doubles is 3.3000000000000003, and the handle is compared exactly as computed.
  EXPECT_EQ(spline.points[1], (PointF64{3.3000000000000003, 0}));
}

TEST(SplineFromPath, CutPointsAndRuns) {
  const std::vector<PointF64>& o = kOneCutAtThree.path;
  const std::vector<PointF64> triangle{{0, 0}, {10, 0}, {5, 8}, {0, 0}};
  const std::vector<PointF64> octagon{{3, 0}, {7, 0}, {10, 3}, {10, 7},
                                      {7, 10}, {3, 10}, {0, 7}, {0, 3}, {3, 0}};
  // Each case lists the runs the path must split into; runs wrap past the closing point, and n/2
  // divides as integers, so the three-point triangle splits at 0 and 3/2 = 1.
  const struct {
    const char* name;
    PathF64 path;
    double threshold;
    std::vector<std::vector<PointF64>> runs;
  } cases[] = {
      // Cut at 1 and 3, where the accumulated turn reaches pi.
      {"square, pi", kSquare, kPi, {{{10, 0}, {10, 10}, {0, 10}}, {{0, 10}, {0, 0}, {10, 0}}}},
      // No cut point: 0 and n / 2.
      {"octagon, no cut", PathF64{octagon}, 7.0,
       {{octagon[0], octagon[1], octagon[2], octagon[3], octagon[4]},
        {octagon[4], octagon[5], octagon[6], octagon[7], octagon[0]}}},
      // One cut point at 3 of 10: the second is 8.
      {"one cut at 3", kOneCutAtThree, 4.0,
       {{o[3], o[4], o[5], o[6], o[7], o[8]}, {o[8], o[9], o[0], o[1], o[2], o[3]}}},
      // Three distinct points without a cut: 0 and 1.
      {"triangle, no cut", PathF64{triangle}, 10.0,
       {{triangle[0], triangle[1]}, {triangle[1], triangle[2], triangle[0]}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Spline spline = Spline::from_path_f64(c.path, c.threshold);
    EXPECT_EQ(spline.points, chain(c.runs));
    // Every chained spline is closed: its first and last points are equal.
    EXPECT_EQ(spline.points.front(), spline.points.back());
  }
}

TEST(SplineFromPath, ShortPaths) {
  const PointF64 a{1, 2};
  const PointF64 b{5, 7};
  // A single point, or one repeated point, gives the one point (0,0), not the input point.
  EXPECT_EQ(Spline::from_path_f64(make_path({a}), 1.0).points, (std::vector<PointF64>{{0, 0}}));
  EXPECT_EQ(Spline::from_path_f64(make_path({a, a}), 1.0).points,
            (std::vector<PointF64>{{0, 0}}));
  // Two distinct points give one curve from a to b whose handles both sit on b.
  EXPECT_EQ(Spline::from_path_f64(make_path({a, b, a}), 1.0).points,
            (std::vector<PointF64>{a, b, b, b}));
  EXPECT_FATAL(Spline::from_path_f64(PathF64{}, 1.0),
               "range out of bounds: the path has no point");
}

// Star-shaped outlines of 3 to 202 points with rounded coordinates, so repeated or collinear
// points can occur, and thresholds from 0.2 to 3.1; each chain must keep the 3k+1 length, close,
// and stay finite.
TEST(SplineFromPath, RandomOutlinesGiveClosedFiniteChains) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> radius(5.0, 40.0);
  for (int trial = 0; trial < 300; ++trial) {
    PathF64 path;
    const int n = 3 + trial % 200;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * kPi * i / n;
      const double r = radius(rng);
      path.add({std::round(r * std::cos(a)), std::round(r * std::sin(a))});
    }
    path.add(path.path[0]);
    const double threshold = 0.2 + 0.1 * (trial % 30);
    const Spline spline = Spline::from_path_f64(path, threshold);
    ASSERT_EQ(spline.len() % 3, 1u);
    ASSERT_GE(spline.len(), 4u);
    EXPECT_EQ(spline.points.front(), spline.points.back());
    for (const PointF64 p : spline.points) {
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << trial;
    }
  }
}

}  // namespace
}  // namespace huemesh
