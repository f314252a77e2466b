/*
 * Checks the corner-keeping smoothing steps for paths of int32 and double points. find_corners
 * gives one flag per distinct point of a closed path, set where the turn there reaches the
 * threshold. subdivide_keep_corners takes those flags, inserts outward-pushed points into
 * segments, and returns the new path, its flags and a can_terminate result. Path::smooth starts
 * from the input's corner flags and feeds each pass's path and flags into the next, until a pass
 * can terminate or max_iterations passes have run, returning a double path. CompoundPath::smooth
 * applies Path::smooth to each path element and fails on a spline element.
 */
#include "huemesh/path/smooth.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "huemesh/path/compound.hpp"
#include "huemesh/path/util.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

constexpr double kPi = std::numbers::pi;

// Copies the listed points into a path; callers close it themselves by repeating the first point.
template <class T>
Path<T> make_path(std::initializer_list<Point2<T>> points) {
  return Path<T>{std::vector<Point2<T>>(points)};
}

// A closed 10 by 10 square: five points, the last repeating the first, so four distinct points and
// four flags from find_corners.
template <class T>
Path<T> square10() {
  return make_path<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
}

// ---------------------------------------------------------------------------------------------
// find_corners, for both point flavours.

template <class T>
class Smoothing : public ::testing::Test {};
using PointTypes = ::testing::Types<std::int32_t, double>;
// Each TYPED_TEST below runs once with int32 points and once with double points.
TYPED_TEST_SUITE(Smoothing, PointTypes);

// Square corners turn by pi/2, so pi/2 itself still flags them and 3.2, above pi, flags none; a
// full reversal turns by exactly pi; a straight-through point and both ends of a zero-length
// segment stay unflagged here even at threshold 0.1 or 0.
TYPED_TEST(Smoothing, FindCornersFlagsTurnsAtOrAboveTheThreshold) {
  using P = Path<TypeParam>;
  const struct {
    const char* name;
    P path;
    double threshold;
    std::vector<bool> expected;
  } cases[] = {
      {"square, pi/3", square10<TypeParam>(), kPi / 3, {true, true, true, true}},
      {"square, exactly pi/2", square10<TypeParam>(), kPi / 2, {true, true, true, true}},
      {"square, above pi", square10<TypeParam>(), 3.2, {false, false, false, false}},
      {"straight run", make_path<TypeParam>({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
       0.1, {true, false, true, true, true}},
      {"full reversal, pi", make_path<TypeParam>({{0, 0}, {10, 0}, {0, 0}}), kPi, {true, true}},
      {"full reversal, above pi", make_path<TypeParam>({{0, 0}, {10, 0}, {0, 0}}), 3.15,
       {false, false}},
      {"one distinct point", make_path<TypeParam>({{3, 4}, {3, 4}}), 0.0, {false}},
      {"zero-length segment", make_path<TypeParam>({{0, 0}, {10, 0}, {10, 0}, {0, 10}, {0, 0}}),
       0.0, {true, false, false, true}},
  };
  for (const auto& c : cases) {
    // Names the failing case in the test output, since all cases share one loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SubdivideSmooth::find_corners(c.path, c.threshold), c.expected);
  }
}

TYPED_TEST(Smoothing, FindCornersNeedsAPoint) {
  // An empty path is a fatal error with this message, not an empty flag list.
  EXPECT_FATAL(SubdivideSmooth::find_corners(Path<TypeParam>{}, 1.0),
               "range out of bounds: the path has no point");
}

// Coordinates stay within ±50, so a squared segment length is at most 20000 and the int32
// arithmetic cannot wrap; on such paths both flavours must flag the same points, including where
// random points repeat and make zero-length segments.
TEST(FindCornersFlavours, IntegerAndFloatPathsAgree) {
  // Fixed seed, so every run checks the same 200 paths.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> coord(-50, 50);
  for (int trial = 0; trial < 200; ++trial) {
    PathI32 path;
    // Between 2 and 13 random points, plus the closing copy added below.
    const int n = 2 + trial % 12;
    for (int i = 0; i < n; ++i) path.add({coord(rng), coord(rng)});
    path.add(path.path[0]);
    for (const double threshold : {0.3, 1.0, 2.0}) {
      EXPECT_EQ(SubdivideSmooth::find_corners(path, threshold),
                SubdivideSmooth::find_corners(path.to_path_f64(), threshold));
    }
  }
}

TEST(FindCornersFlavours, IntegerLengthsWrapInThirtyTwoBits) {
  // 46341^2 wraps to a negative squared length: the unit vector is not a number and no
  // comparison holds at either end of that segment.
  const PathI32 path = make_path<std::int32_t>(
      {{0, 0}, {46341, 0}, {46341, 10}, {23170, 10}, {0, 10}, {0, 0}});
  // Both ends of the 46341-long segment, points 0 and 1, lose their flags; points 2 and 4 are
  // right-angle turns, and point 3 sits on a straight edge.
  EXPECT_EQ(SubdivideSmooth::find_corners(path, 1.0),
            (std::vector<bool>{false, false, true, false, true}));
  // In doubles the long segment has a finite length, so points 0 and 1 are flagged as the right
  // angles they are.
  EXPECT_EQ(SubdivideSmooth::find_corners(path.to_path_f64(), 1.0),
            (std::vector<bool>{true, true, true, false, true}));
}

// ---------------------------------------------------------------------------------------------
// subdivide_keep_corners

const std::vector<PointF64> kSquareOnePass = {{0, 0},     {5, -1.25}, {10, 0},  {11.25, 5},
                                              {10, 10},   {5, 11.25}, {0, 10},  {-1.25, 5},
                                              {0, 0}};

// At pi/3 every square corner is flagged, so nothing is split: path and flags come back as they
// were and the pass can terminate.
TEST(SubdivideKeepCorners, AllCornersInsertNothing) {
  const PathF64 square = square10<double>();
  const auto corners = SubdivideSmooth::find_corners(square, kPi / 3);
  const SubdividedPath out = SubdivideSmooth::subdivide_keep_corners(square, corners, 8.0, 4.0);
  EXPECT_EQ(out.path, square);
  EXPECT_EQ(out.corners, corners);
  EXPECT_TRUE(out.can_terminate);
}

// With no flags each side gains one point; the values match pushing the midpoint away from the
// midpoint of the points before and after the segment by an eighth of their gap, e.g. (5,0) +
// ((5,0) − (5,10)) / 8 = (5,−1.25).
TEST(SubdivideKeepCorners, SquareWithoutCornersBulgesOutward) {
  const PathF64 square = square10<double>();
  const std::vector<bool> none(4, false);
  const SubdividedPath first = SubdivideSmooth::subdivide_keep_corners(square, none, 8.0, 4.0);
  EXPECT_EQ(first.path.path, kSquareOnePass);
  // Eight segments now, none of them flagged.
  EXPECT_EQ(first.corners, std::vector<bool>(8, false));
  EXPECT_FALSE(first.can_terminate);  // the inserted points are about 5.15 from their ends

  const SubdividedPath second =
      SubdivideSmooth::subdivide_keep_corners(first.path, first.corners, 8.0, 4.0);
  // Each of the 8 segments is split again: 16 segments, 17 points with the closing copy.
  EXPECT_EQ(second.path.len(), 17u);
  EXPECT_EQ(second.path.path.front(), second.path.path.back());
  EXPECT_TRUE(second.can_terminate);
  // The points of the first pass stay, at every other position.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(second.path.path[2 * i], kSquareOnePass[i]);
}

// The short sides, 5 long, gain no point in any case; a long side, 20 long, gains one only where
// one of its ends is unflagged, e.g. (10,0) + ((10,0) − (10,5)) / 8 = (10,−0.625).
TEST(SubdivideKeepCorners, SegmentRules) {
  // A 20 by 5 rectangle: the short sides lie next to sides four times their length.
  const PathF64 rect = make_path<double>({{0, 0}, {20, 0}, {20, 5}, {0, 5}, {0, 0}});
  const struct {
    const char* name;
    std::vector<bool> corners;
    std::vector<PointF64> expected;
  } cases[] = {
      // Outer points are the neighbours: mid (10,0), outer ((0,5)+(20,5))/2 = (10,5).
      {"no corners", {false, false, false, false},
       {{0, 0}, {10, -0.625}, {20, 0}, {20, 5}, {10, 5.625}, {0, 5}, {0, 0}}},
      // Both ends of both long sides are corners: nothing to split.
      {"all corners", {true, true, true, true}, {{0, 0}, {20, 0}, {20, 5}, {0, 5}, {0, 0}}},
      // A corner end is its own outer point: on the top side outer = ((0,0)+(20,5))/2.
      {"corner at 0", {true, false, false, false},
       {{0, 0}, {10, -0.3125}, {20, 0}, {20, 5}, {10, 5.625}, {0, 5}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SubdividedPath out = SubdivideSmooth::subdivide_keep_corners(rect, c.corners, 8.0, 4.0);
    EXPECT_EQ(out.path.path, c.expected);
  }
}

// A path of one repeated point has a single zero-length segment; it comes back as is, with its
// single false flag, for either limit.
TEST(SubdivideKeepCorners, OneDistinctPointComesBackUnchanged) {
  const PathF64 path = make_path<double>({{3, 4}, {3, 4}});
  for (const double limit : {0.0, 4.0}) {
    const SubdividedPath out = SubdivideSmooth::subdivide_keep_corners(path, {false}, 8.0, limit);
    EXPECT_EQ(out.path, path);
    EXPECT_EQ(out.corners, std::vector<bool>{false});
    EXPECT_TRUE(out.can_terminate);
  }
}

// The flags must cover every distinct point, one per point but the closing copy: the one-point
// path still reads flag 0 of an empty list, and the square's four distinct points need four flags,
// not two.
TEST(SubdivideKeepCorners, Failures) {
  EXPECT_FATAL(SubdivideSmooth::subdivide_keep_corners(PathF64{}, {}, 8.0, 4.0),
               "range out of bounds: the path has no point");
  EXPECT_FATAL(SubdivideSmooth::subdivide_keep_corners(make_path<double>({{1, 1}}), {}, 8.0, 4.0),
               "index out of bounds: the len is 0 but the index is 0");
  EXPECT_FATAL(
      SubdivideSmooth::subdivide_keep_corners(square10<double>(), {false, false}, 8.0, 4.0),
      "index out of bounds: the len is 2 but the index is 2");
}

// ---------------------------------------------------------------------------------------------
// Path::smooth

TYPED_TEST(Smoothing, SmoothSquareStopsAfterTwoPasses) {
  // At 3.2 no square corner is flagged; the first pass cannot terminate and the second can, so 17
  // points come out although up to 10 passes are allowed, and int32 input comes back as doubles.
  const PathF64 smoothed = square10<TypeParam>().smooth(3.2, 8.0, 4.0, 10);
  EXPECT_EQ(smoothed.len(), 17u);
  const std::vector<bool> none(4, false);
  const SubdividedPath first =
      SubdivideSmooth::subdivide_keep_corners(square10<double>(), none, 8.0, 4.0);
  const SubdividedPath second =
      SubdivideSmooth::subdivide_keep_corners(first.path, first.corners, 8.0, 4.0);
  EXPECT_EQ(smoothed, second.path);
}

TYPED_TEST(Smoothing, SmoothRunsAtMostMaxIterationsPasses) {
  // max_iterations 1 stops after the first pass even though that pass could not terminate; with
  // pi/3 all four input corners are flagged, so the square comes back unchanged.
  EXPECT_EQ(square10<TypeParam>().smooth(3.2, 8.0, 4.0, 1).path, kSquareOnePass);
  // Corners found on the input are kept through every pass.
  EXPECT_EQ(square10<TypeParam>().smooth(kPi / 3, 8.0, 4.0, 10), square10<double>());
}

TYPED_TEST(Smoothing, SmoothNeedsAPass) {
  // Zero passes is an assertion failure, not a copy of the input.
  EXPECT_FATAL(square10<TypeParam>().smooth(1.0, 8.0, 4.0, 0),
               "assertion failed: max_iterations > 0");
}

TEST(PathSmooth, EqualsRepeatedPasses) {
  // An irregular outline with corners and long edges: Path::smooth with max_iterations k equals
  // k passes (or fewer, once a pass can terminate) that carry their flags along.
  const PathI32 outline = make_path<std::int32_t>(
      {{0, 0}, {30, 0}, {34, 12}, {60, 15}, {58, 40}, {20, 44}, {3, 30}, {0, 0}});
  // Builds the expected result by hand for 1 to 6 passes.
  for (std::size_t iterations = 1; iterations <= 6; ++iterations) {
    SCOPED_TRACE(iterations);
    PathF64 path = outline.to_path_f64();
    // Flags come from the integer outline while the passes work on its double copy, and smooth
    // must give the same result.
    std::vector<bool> corners = SubdivideSmooth::find_corners(outline, 1.0);
    for (std::size_t pass = 0; pass < iterations; ++pass) {
      SubdividedPath out = SubdivideSmooth::subdivide_keep_corners(path, corners, 8.0, 3.0);
      path = std::move(out.path);
      corners = std::move(out.corners);
      // The pass that reports it can terminate is still kept; only the later ones are skipped.
      if (out.can_terminate) break;
    }
    EXPECT_EQ(outline.smooth(1.0, 8.0, 3.0, iterations), path);
  }
}

// ---------------------------------------------------------------------------------------------
// CompoundPath::smooth

TEST(CompoundPathSmooth, PathElementsBecomeSmoothedFloatPaths) {
  CompoundPath compound;
  compound.add_path_i32(square10<std::int32_t>());
  const PathF64 hole = make_path<double>({{2.5, 2.5}, {2.5, 7.5}, {7.5, 7.5}, {7.5, 2.5}, {2.5, 2.5}});
  compound.add_path_f64(hole);
  // A copy, to check that smooth leaves the compound as it was and returns a new one.
  const CompoundPath before = compound;
  // Only three arguments: as the two checks below show, each element is smoothed with
  // max_iterations 10.
  const CompoundPath out = compound.smooth(3.2, 8.0, 4.0);
  EXPECT_EQ(compound, before);
  ASSERT_EQ(out.elements.size(), 2u);
  // The int32 element comes back as a double path too.
  ASSERT_TRUE(std::holds_alternative<PathF64>(out.elements[0]));
  ASSERT_TRUE(std::holds_alternative<PathF64>(out.elements[1]));
  EXPECT_EQ(std::get<PathF64>(out.elements[0]), square10<std::int32_t>().smooth(3.2, 8.0, 4.0, 10));
  EXPECT_EQ(std::get<PathF64>(out.elements[1]), hole.smooth(3.2, 8.0, 4.0, 10));
}

TEST(CompoundPathSmooth, SplinesAreNotImplemented) {
  CompoundPath compound;
  compound.add_path_i32(square10<std::int32_t>());
  compound.add_spline(Spline{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}});
  // The spline element is fatal even though the path element before it could be smoothed.
  EXPECT_FATAL(compound.smooth(1.0, 8.0, 4.0), "not implemented: smoothing a spline element");
}

}  // namespace
}  // namespace huemesh
