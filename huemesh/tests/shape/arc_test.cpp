/*
 * Checks the cubic spline control points that approximate quarter circles. circular_arc takes two
 * axis-aligned legs, p0 to p1 and p1 to p2, and returns four points. Each end is pushed outward by
 * kA times the radius. The two inner points are set back from the corner by kB times the radius
 * along each leg and moved kG times the radius toward the inside of the turn. The radius is the
 * horizontal distance between the ends, and approximate_circle_with_spline joins four such arcs
 * clockwise from the top, neighbours sharing their ends.
 */
#include "huemesh/shape/arc.hpp"

#include <string>
#include <vector>

#include "test_support.hpp"

namespace huemesh {
namespace {

// The fractions of the radius, as the arcs are built from them.
constexpr double kA = 0.000055190000000093775;
constexpr double kB = 0.44657314000000004;
constexpr double kG = 0.0012641500000000194;

TEST(CircularArc, ClockwiseQuarterFromTheTop) {
  // The radius is 10 here, so arc[1].x is 10 - 10 * kB = 5.5342686, as checked below.
  const std::array<PointF64, 4> arc = circular_arc({0, 0}, {10, 0}, {10, 10});
  const double a = 10 * kA;
  const double b = 10 * kB;
  const double g = 10 * kG;
  EXPECT_EQ(arc[0], (PointF64{0, 0 - a}));
  EXPECT_EQ(arc[1], (PointF64{10 - b, 0 + g}));
  EXPECT_EQ(arc[2], (PointF64{10 - g, 0 + b}));
  EXPECT_EQ(arc[3], (PointF64{10 + a, 10}));
  // These decimals pin the results apart from the constants, so a change to the constants also
  // shows up.
  EXPECT_NEAR(arc[0].y, -0.0005519, 1e-12);
  EXPECT_NEAR(arc[1].x, 5.5342686, 1e-12);
  EXPECT_NEAR(arc[1].y, 0.0126415, 1e-12);
  EXPECT_NEAR(arc[2].x, 9.9873585, 1e-12);
  EXPECT_NEAR(arc[2].y, 4.4657314, 1e-12);
  EXPECT_NEAR(arc[3].x, 10.0005519, 1e-12);
}

TEST(CircularArc, EveryLegDirection) {
  const double a = 4 * kA;
  const double b = 4 * kB;
  const double g = 4 * kG;
  // Each case takes one order of legs at radius 4 and expects the same offsets turned to match.
  const struct {
    const char* name;
    PointI32 p0, p1, p2;
    std::array<PointF64, 4> expected;
  } cases[] = {
      // Leg to the left, turning up.
      {"left then up", {4, 4}, {0, 4}, {0, 0},
       {{{4, 4 + a}, {0 + b, 4 - g}, {0 + g, 4 - b}, {0 - a, 0}}}},
      // Leg down, turning right.
      {"down then right", {0, 0}, {0, 4}, {4, 4},
       {{{0 - a, 0}, {0 + g, 4 - b}, {0 + b, 4 - g}, {4, 4 + a}}}},
      // Leg up, turning left.
      {"up then left", {4, 4}, {4, 0}, {0, 0},
       {{{4 + a, 4}, {4 - g, 0 + b}, {4 - b, 0 + g}, {0, 0 - a}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(circular_arc(c.p0, c.p1, c.p2), c.expected);
  }
  // The radius is the horizontal distance between the ends, whichever leg comes first; with no
  // horizontal distance the arc collapses onto its ends.
  EXPECT_EQ(circular_arc({0, 0}, {0, 5}, {0, 9}),
            (std::array<PointF64, 4>{{{0, 0}, {0, 5}, {0, 5}, {0, 9}}}));
}

TEST(CircularArc, LegMustBeStraight) {
  // Only the first leg is checked here. The message gives the sign of each component of p1 - p0:
  // (0,0) for a zero leg and (1,-1) for a diagonal one, even when the second leg is diagonal too.
  EXPECT_FATAL(circular_arc({2, 3}, {2, 3}, {5, 5}), "What is (0,0)?");
  EXPECT_FATAL(circular_arc({0, 0}, {3, -2}, {5, 5}), "What is (1,-1)?");
  EXPECT_FATAL(circular_arc({0, 0}, {-7, 1}, {5, 5}), "What is (-1,1)?");
  try {
    // The fatal error also records its source as src/shape/arc.
    circular_arc({0, 0}, {1, 1}, {2, 2});
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.file(), "src/shape/arc");
  }
}

TEST(ApproximateCircle, FourArcsClockwiseFromTheTop) {
  const std::vector<PointF64> circle = approximate_circle_with_spline({0, 0}, 10);
  // Four arcs of four points that share their ends give 4 * 3 + 1 = 13 points.
  ASSERT_EQ(circle.size(), 13u);
  const double a = 5 * kA;  // 0.00027595
  EXPECT_EQ(circle[0], (PointF64{5, 0 - a}));
  EXPECT_EQ(circle[3], (PointF64{10 + a, 5}));
  EXPECT_EQ(circle[6], (PointF64{5, 10 + a}));
  EXPECT_EQ(circle[9], (PointF64{0 - a, 5}));
  EXPECT_EQ(circle[12], circle[0]);
  EXPECT_NEAR(a, 0.00027595, 1e-15);

  // Points 3 to 6 are exactly the arc from the right middle to the bottom middle, turning at
  // corner (10, 10).
  const std::array<PointF64, 4> second = circular_arc({10, 5}, {10, 10}, {5, 10});
  EXPECT_EQ(std::vector<PointF64>(circle.begin() + 3, circle.begin() + 7),
            std::vector<PointF64>(second.begin(), second.end()));
}

TEST(ApproximateCircle, OddDiameterAndOffset) {
  // Diameter 11 at (2, 3): centre (7, 8); the right arcs have radius 6, the left ones 5.
  const std::vector<PointF64> circle = approximate_circle_with_spline({2, 3}, 11);
  ASSERT_EQ(circle.size(), 13u);
  // With an odd diameter the first arc uses radius 6 and the last uses radius 5, so circle[12]
  // differs from circle[0]: their y values are 3 - 6kA and 3 - 5kA.
  EXPECT_EQ(circle[0], (PointF64{7, 3 - 6 * kA}));
  EXPECT_EQ(circle[1], (PointF64{13 - 6 * kB, 3 + 6 * kG}));
  EXPECT_EQ(circle[3], (PointF64{13 + 6 * kA, 8}));
  EXPECT_EQ(circle[6], (PointF64{7, 14 + 6 * kA}));
  EXPECT_EQ(circle[7], (PointF64{2 + 5 * kB, 14 - 5 * kG}));
  EXPECT_EQ(circle[9], (PointF64{2 - 5 * kA, 8}));
  EXPECT_EQ(circle[12], (PointF64{7, 3 - 5 * kA}));
}

TEST(ApproximateCircle, NeedsADiameterOfTwo) {
  // Diameters 0 and 1 fail with the same message as a zero-length leg.
  EXPECT_FATAL(approximate_circle_with_spline({0, 0}, 0), "What is (0,0)?");
  EXPECT_FATAL(approximate_circle_with_spline({4, 4}, 1), "What is (0,0)?");
  EXPECT_EQ(approximate_circle_with_spline({0, 0}, 2).size(), 13u);
}

}  // namespace
}  // namespace huemesh
