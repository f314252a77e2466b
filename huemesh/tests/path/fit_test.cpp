/*
 * Tests fit_curve and fit_first_curve, which turn a run of points into cubic Béziers within an
 * error bound. Local helpers evaluate a curve in Bernstein form, measure a point's distance by
 * dense sampling, check that consecutive curves share end points and build a quarter circle. The
 * cases cover too few points, the fixed 0.33 and 0.66 handles for two points, and straight and
 * circular runs. They also cover splitting into chained curves, fitting in separate blocks of 100
 * points, agreement of the first curve with fit_first_curve, and finite output for degenerate,
 * extreme and noisy input.
 */
#include "huemesh/path/fit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "huemesh/path/util.hpp"
#include "test_support.hpp"

namespace huemesh::path {
namespace {

// Error bound passed to every fit; the sampled distances must also stay under it.
constexpr double kError = 10.0;

bool finite(PointF64 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Standard cubic Bézier at parameter t in [0, 1]: t = 0 gives start and t = 1 gives end.
PointF64 curve_at(const CubicBezier& c, double t) {
  const double mt = 1.0 - t;
  return c.start * (mt * mt * mt) + c.control1 * (3.0 * t * mt * mt) +
         c.control2 * (3.0 * t * t * mt) + c.end * (t * t * t);
}

// Distance from p to the nearest of many samples of the curves.
double distance_to_curves(PointF64 p, const std::vector<CubicBezier>& curves) {
  // With 2001 samples per curve, the result is at least the true distance and close to it.
  double best = INFINITY;
  for (const CubicBezier& c : curves) {
    for (int k = 0; k <= 2000; ++k) best = std::min(best, norm(curve_at(c, k / 2000.0) - p));
  }
  return best;
}

// Curves of one block follow each other without gaps.
void expect_chained(const std::vector<CubicBezier>& curves, std::size_t from, std::size_t to) {
  // Starts at from + 1 so each curve is compared with the one before, by exact equality rather
  // than a tolerance.
  for (std::size_t i = from + 1; i < to; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(curves[i].start, curves[i - 1].end);
  }
}

std::vector<PointF64> quarter_circle(int count, double radius) {
  std::vector<PointF64> points;
  for (int i = 0; i < count; ++i) {
    // Angles run evenly from 0 to pi / 2 inclusive; count must be at least 2, or the division is
    // by zero.
    const double a = (std::numbers::pi / 2) * i / (count - 1);
    points.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return points;
}

TEST(FitCurve, NothingForFewerThanTwoPoints) {
  EXPECT_FALSE(fit_curve({}, kError).has_value());
  const std::vector<PointF64> one{{3, 4}};
  EXPECT_FALSE(fit_curve(one, kError).has_value());
  EXPECT_FALSE(fit_first_curve({}, kError).has_value());
  EXPECT_FALSE(fit_first_curve(one, kError).has_value());
}

TEST(FitCurve, TwoPointsGiveTheStraightCurveAtPointThirtyThreeAndSixtySix) {
  const struct {
    PointF64 a, b;
  } cases[] = {{{0, 0}, {10, 0}}, {{1.5, -2.25}, {7.125, 9.5}}, {{3, 3}, {3, 3}}};
  for (const auto& c : cases) {
    const std::vector<PointF64> points{c.a, c.b};
    const auto curves = fit_curve(points, kError);
    ASSERT_TRUE(curves.has_value());
    ASSERT_EQ(curves->size(), 1u);
    const CubicBezier expected{c.a, c.a + (c.b - c.a) * 0.33, c.a + (c.b - c.a) * 0.66, c.b};
    EXPECT_EQ((*curves)[0], expected);
  }
  // Not thirds: 10 * 0.33 rounds differently from 10 / 3.
  const std::vector<PointF64> points{{0, 0}, {10, 0}};
  // 10 * 0.33 is 3.3000000000000003 in double arithmetic, so the handle is compared bit for bit
  // with that value.
  EXPECT_EQ((*fit_curve(points, kError))[0].control1, (PointF64{3.3000000000000003, 0}));
  EXPECT_EQ((*fit_curve(points, kError))[0].control2, (PointF64{6.6000000000000005, 0}));
}

TEST(FitCurve, StraightRunIsOneCurveOnTheLine) {
  std::vector<PointF64> points;
  // Forty points on the line x = 2y, from (0, 0) to (78, 39).
  for (int i = 0; i < 40; ++i) points.push_back({2.0 * i, 1.0 * i});
  const auto curves = fit_curve(points, kError);
  ASSERT_TRUE(curves.has_value());
  ASSERT_EQ(curves->size(), 1u);
  const CubicBezier& c = (*curves)[0];
  EXPECT_EQ(c.start, points.front());
  EXPECT_EQ(c.end, points.back());
  for (const PointF64 h : {c.control1, c.control2}) {
    EXPECT_NEAR(h.x, 2.0 * h.y, 1e-9);  // on the line x = 2y
    // Both handles lie strictly between the ends along the line.
    EXPECT_GT(h.x, 0.0);
    EXPECT_LT(h.x, points.back().x);
  }
}

TEST(FitCurve, QuarterCircleIsOneCurveWithinTheError) {
  for (const double radius : {20.0, 100.0, 400.0}) {
    SCOPED_TRACE(radius);
    const std::vector<PointF64> points = quarter_circle(60, radius);
    const auto curves = fit_curve(points, kError);
    ASSERT_TRUE(curves.has_value());
    ASSERT_EQ(curves->size(), 1u);
    EXPECT_EQ((*curves)[0].start, points.front());
    EXPECT_EQ((*curves)[0].end, points.back());
    // Every input point must lie within the error of the sampled curve.
    for (const PointF64 p : points) EXPECT_LT(distance_to_curves(p, *curves), kError);
    // Handles leave along the tangents of the first two and the last two points.
    const PointF64 t1 = normalize(points[1] - points[0]);
    // Points 58 and 59 are the last two of 60, so t2 points backwards from the end into the curve.
    const PointF64 t2 = normalize(points[58] - points[59]);
    const PointF64 h1 = (*curves)[0].control1 - points[0];
    const PointF64 h2 = (*curves)[0].control2 - points[59];
    // A zero cross product means the handle lies on the tangent line; the tolerance grows with the
    // radius.
    EXPECT_NEAR(h1.x * t1.y - h1.y * t1.x, 0.0, 1e-9 * radius);
    EXPECT_NEAR(h2.x * t2.y - h2.y * t2.x, 0.0, 1e-9 * radius);
    // A positive dot product means the handle goes along the tangent, not against it.
    EXPECT_GT(h1.x * t1.x + h1.y * t1.y, 0.0);
    EXPECT_GT(h2.x * t2.x + h2.y * t2.y, 0.0);
  }
}

TEST(FitCurve, AShapeBeyondOneCurveIsSplitIntoChainedCurvesWithinTheError) {
  // A zigzag of sharp teeth cannot be one curve.
  std::vector<PointF64> points;
  // Integer division makes y flip every six points (i = 0 to 5 at 0, i = 6 to 11 at 60, and so
  // on), 3 units apart in x.
  for (int i = 0; i < 60; ++i) points.push_back({3.0 * i, (i / 6) % 2 == 0 ? 0.0 : 60.0});
  const auto curves = fit_curve(points, kError);
  ASSERT_TRUE(curves.has_value());
  EXPECT_GT(curves->size(), 1u);
  EXPECT_EQ(curves->front().start, points.front());
  EXPECT_EQ(curves->back().end, points.back());
  expect_chained(*curves, 0, curves->size());
  for (const PointF64 p : points) EXPECT_LT(distance_to_curves(p, *curves), kError);
}

TEST(FitCurve, BlocksOfAHundredPointsAreFittedSeparately) {
  std::vector<PointF64> points;
  for (int i = 0; i < 250; ++i) {
    const double a = i * 0.05;
    points.push_back({200.0 * std::cos(a) + i, 150.0 * std::sin(a)});
  }
  // Blocks start at indices 0, 100 and 200, do not overlap, and a trailing block of one point is
  // dropped. For example, 201 points give blocks 0–99 and 100–199, so the last curve ends at 199,
  // while 102 points leave a two-point block 100–101 that ends at 101.
  const struct {
    std::size_t count;
    std::size_t last_end;  // where the last curve ends
  } cases[] = {{250, 249}, {201, 199}, {200, 199}, {101, 99}, {100, 99}, {102, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::span<const PointF64> all(points.data(), c.count);
    const auto curves = fit_curve(all, kError);
    ASSERT_TRUE(curves.has_value());
    EXPECT_EQ(curves->back().end, points[c.last_end]);
    // The concatenation of the blocks' own fits, block by block.
    std::vector<CubicBezier> expected;
    // start + 1 < count needs at least two points left, the fewest fit_curve accepts.
    for (std::size_t start = 0; start + 1 < c.count; start += 100) {
      const std::size_t count = std::min<std::size_t>(100, c.count - start);
      const auto block = fit_curve(all.subspan(start, count), kError);
      ASSERT_TRUE(block.has_value());
      EXPECT_EQ(block->front().start, points[start]);
      expected.insert(expected.end(), block->begin(), block->end());
    }
    // The whole fit must equal the blocks' fits laid end to end, with no curve joining one block
    // to the next.
    EXPECT_EQ(*curves, expected);
  }
}

TEST(FitCurve, FirstCurveAloneEqualsTheFirstOfAll) {
  // The fixed seed keeps the 300 random walks the same on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(-6.0, 6.0);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<PointF64> points{{0, 0}};
    // Counts run from 2 to 181, so some walks cross the 100-point block boundary.
    const int count = 2 + trial % 180;
    for (int i = 1; i < count; ++i) {
      const PointF64 prev = points.back();
      // Adding 2.0 moves each x step into [-4, 8), so the walk mostly heads to the right.
      points.push_back({prev.x + step(rng) + 2.0, prev.y + step(rng)});
    }
    const auto all = fit_curve(points, kError);
    const auto first = fit_first_curve(points, kError);
    ASSERT_TRUE(all.has_value());
    ASSERT_TRUE(first.has_value());
    // Exact equality: the first curve alone must be the same as the first curve of the full fit.
    EXPECT_EQ(*first, all->front());
  }
}

TEST(FitCurve, DegenerateInputGivesFiniteCurves) {
  const std::vector<std::vector<PointF64>> cases = {
      {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}},                  // all coincident
      {{0, 0}, {0, 0}, {10, 0}, {20, 5}, {30, 5}},               // zero start tangent
      {{0, 0}, {10, 0}, {20, 5}, {30, 5}, {30, 5}},              // zero end tangent
      {{0, 0}, {50, 0}, {0, 0}},                                 // there and back
      {{0, 0}, {40, 40}, {0, 0}, {40, 40}, {0, 0}, {40, 40}},    // back and forth
      {{0, 0}, {0, 30}, {0, 0}, {60, 0}, {0, 0}},                // coincident split neighbours
      {{1e-300, 0}, {2e-300, 1e-300}, {3e-300, 0}},              // tiny
      {{0, 0}, {1e150, 1e150}, {2e150, 0}, {3e150, 1e150}},      // huge
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const auto curves = fit_curve(cases[k], kError);
    ASSERT_TRUE(curves.has_value());
    ASSERT_FALSE(curves->empty());
    // Even for these inputs the chain must start and end exactly on the first and last points.
    EXPECT_EQ(curves->front().start, cases[k].front());
    EXPECT_EQ(curves->back().end, cases[k].back());
    expect_chained(*curves, 0, curves->size());
    for (const CubicBezier& c : *curves) {
      // No NaN or infinity may reach any control point.
      EXPECT_TRUE(finite(c.start) && finite(c.control1) && finite(c.control2) && finite(c.end));
    }
  }
}

TEST(FitCurve, RandomNoiseEndsWithFiniteChainedCurves) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(-100.0, 100.0);
  std::uniform_int_distribution<int> repeat(0, 3);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<PointF64> points;
    // Counts run from 2 to 121, again past the 100-point block size.
    const int count = 2 + trial % 120;
    while (static_cast<int>(points.size()) < count) {
      // Rounded coordinates and repeats make coincident points common.
      const PointF64 p{std::round(coord(rng) / 20) * 20, std::round(coord(rng) / 20) * 20};
      for (int r = repeat(rng); r >= 0 && static_cast<int>(points.size()) < count; --r) {
        points.push_back(p);
      }
    }
    const auto curves = fit_curve(points, kError);
    ASSERT_TRUE(curves.has_value());
    EXPECT_EQ(curves->front().start, points.front());
    // Blocks are fitted separately and not joined, so the chain check holds only for inputs of at
    // most 100 points.
    if (count <= 100) expect_chained(*curves, 0, curves->size());
    for (const CubicBezier& c : *curves) {
      ASSERT_TRUE(finite(c.start) && finite(c.control1) && finite(c.control2) && finite(c.end));
    }
  }
}

}  // namespace
}  // namespace huemesh::path
