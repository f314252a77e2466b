#include "huemesh/path/reduce.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "huemesh/path/compound.hpp"
#include "huemesh/path/paths.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

template <class T>
using Points = std::vector<Point2<T>>;

// Runs f, expecting a FatalError with exactly this message raised from this source module.
template <class F>
void expect_fatal_from(F&& f, const std::string& message, const char* file) {
  try {
    f();
    ADD_FAILURE() << "expected FatalError \"" << message << "\"";
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), message);
    EXPECT_STREQ(e.file(), file);
  }
}

template <class T>
Points<T> convert(const Points<std::int32_t>& points) {
  Points<T> out;
  for (PointI32 p : points) out.push_back({static_cast<T>(p.x), static_cast<T>(p.y)});
  return out;
}

template <class T>
class Reduce : public ::testing::Test {};
using PointTypes = ::testing::Types<std::int32_t, double>;
TYPED_TEST_SUITE(Reduce, PointTypes);

TYPED_TEST(Reduce, FreeFunctionExamples) {
  using T = TypeParam;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Points<std::int32_t> bump{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {8, 0}};
  const struct {
    const char* name;
    Points<std::int32_t> points;
    double tolerance;
    Points<std::int32_t> expected;
  } cases[] = {
      {"empty", {}, 1.0, {}},
      {"one point", {{3, 4}}, 1.0, {{3, 4}}},
      {"two points", {{3, 4}, {3, 4}}, 5.0, {{3, 4}, {3, 4}}},
      {"tolerance 0 keeps everything", bump, 0.0, bump},
      // (3, 1) lies exactly at the tolerance from the chord and is not kept.
      {"at the tolerance", bump, 1.0, {{0, 0}, {8, 0}}},
      {"beyond the tolerance", bump, 0.9, {{0, 0}, {3, 1}, {8, 0}}},
      // Every point but the first lies within the radial distance: the first comes back twice.
      {"closed within the radial distance", {{0, 0}, {0, 1}, {0, 0}}, 2.0, {{0, 0}, {0, 0}}},
      // The radial pass drops points within sqrt(0.5) * tolerance of the last one kept, even
      // where they would matter to the line.
      {"radial pass", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, 2.0, {{0, 0}, {4, 0}}},
      // Not a number is not 0: nothing passes a comparison, so only the ends stay.
      {"not a number", bump, nan, {{0, 0}, {8, 0}}},
      // The radial pass drops (5, 1) but puts the last point back; then (5, 0) lies within the
      // tolerance of the chord.
      {"last point restored", {{0, 0}, {5, 0}, {5, 1}}, 2.0, {{0, 0}, {5, 1}}},
      // Two splits: the recursion on the left part and the loop on the right part keep path
      // order.
      {"zigzag",
       {{0, 0}, {2, 6}, {4, 0}, {6, 6}, {8, 0}, {10, 6}, {12, 0}},
       1.0,
       {{0, 0}, {2, 6}, {4, 0}, {6, 6}, {8, 0}, {10, 6}, {12, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Points<T> points = convert<T>(c.points);
    EXPECT_EQ(path::reduce(points, c.tolerance), convert<T>(c.expected));
  }
}

TEST(Reduce, IntegerRadialDistanceWraps) {
  // 65536^2 wraps to 0 in 32 bits, so the integer radial pass takes (65536, 0) for a point on
  // top of the origin; the float pass keeps it.
  const Points<std::int32_t> points{{0, 0}, {65536, 0}, {65536, 5}};
  EXPECT_EQ(path::reduce(points, 1.0), (Points<std::int32_t>{{0, 0}, {65536, 5}}));
  EXPECT_EQ(path::reduce(convert<double>(points), 1.0),
            (Points<double>{{0, 0}, {65536, 0}, {65536, 5}}));
}

// The textbook recursion on both halves; the step under test loops on the right half instead.
void reference_dp(const Points<double>& q, std::size_t first, std::size_t last, double threshold,
                  Points<double>& out) {
  if (first + 1 >= last) return;
  const PointF64 a = q[first];
  const PointF64 b = q[last];
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len_sq = dy * dy + dx * dx;
  double best = threshold;
  std::size_t index = 0;
  for (std::size_t i = first + 1; i < last; ++i) {
    const PointF64 p = q[i];
    PointF64 n = a;
    if (dx != 0.0 || dy != 0.0) {
      const double u = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len_sq;
      if (u > 1.0) {
        n = b;
      } else if (u > 0.0) {
        n = {dx * u + a.x, u * dy + a.y};
      }
    }
    const double d = (p.y - n.y) * (p.y - n.y) + (p.x - n.x) * (p.x - n.x);
    if (d > best) {
      best = d;
      index = i;
    }
  }
  if (index == 0) return;
  reference_dp(q, first, index, threshold, out);
  out.push_back(q[index]);
  reference_dp(q, index, last, threshold, out);
}

TEST(Reduce, DpStepMatchesTheTwoSidedRecursion) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> coord(-50.0, 50.0);
  for (int round = 0; round < 200; ++round) {
    Points<double> q(2 + round % 40);
    for (PointF64& p : q) p = {coord(gen), coord(gen)};
    const double threshold = (round % 7) * 3.0;
    Points<double> expected;
    reference_dp(q, 0, q.size() - 1, threshold, expected);
    Points<double> got;
    path::simplify_dp_step(q, 0, q.size() - 1, threshold, got);
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

TEST(Reduce, DpStepIndices) {
  const Points<std::int32_t> q{{0, 0}, {1, 5}, {2, 0}};
  Points<std::int32_t> out{{9, 9}};
  // Adjacent or crossed indices read nothing.
  path::simplify_dp_step(q, 2, 1, 1.0, out);
  path::simplify_dp_step(Points<std::int32_t>{}, 4, 5, 1.0, out);
  EXPECT_EQ(out, (Points<std::int32_t>{{9, 9}}));
  path::simplify_dp_step(q, 0, 2, 1.0, out);
  EXPECT_EQ(out, (Points<std::int32_t>{{9, 9}, {1, 5}}));
  expect_fatal_from([&] { path::simplify_dp_step(q, 0, 5, 1.0, out); },
                    "index out of bounds: the len is 3 but the index is 5", "src/path/reduce");
}

// The closed outline of a square with a bump on its right side; extremes: left index 0, top 1,
// right 3, bottom 6.
const Points<std::int32_t> kBumped{{0, 0}, {10, 0}, {10, 5}, {11, 6}, {10, 7}, {10, 10}, {0, 10},
                                   {0, 0}};

TYPED_TEST(Reduce, PathExamples) {
  using T = TypeParam;
  const Points<std::int32_t> thinned{{0, 0}, {10, 0}, {11, 6}, {10, 10}, {0, 10}, {0, 0}};
  // The outline of the 4 x 4 block without its corner pixels, as walked from (1, 0): the left
  // extreme (index 9) is not the start, and the cuts sorted are 1, 4, 7, 9.
  const Points<std::int32_t> notched{{1, 0}, {3, 0}, {3, 1}, {4, 1}, {4, 3}, {3, 3}, {3, 4},
                                     {1, 4}, {1, 3}, {0, 3}, {0, 1}, {1, 1}, {1, 0}};
  const Points<std::int32_t> notched_rotated{{3, 0}, {3, 1}, {4, 1}, {4, 3}, {3, 3},
                                             {3, 4}, {1, 4}, {1, 3}, {0, 3}, {0, 1},
                                             {1, 1}, {1, 0}, {3, 0}};
  const struct {
    const char* name;
    Points<std::int32_t> path;
    double tolerance;
    std::optional<Points<std::int32_t>> expected;
  } cases[] = {
      {"tolerance 0", kBumped, 0.0, kBumped},
      {"tolerance 0.5", kBumped, 0.5, kBumped},
      {"tolerance 1", kBumped, 1.0, thinned},
      {"tolerance 2", kBumped, 2.0, thinned},
      // Both extents, 11 and 10, are below the tolerance.
      {"smaller than the tolerance", kBumped, 20.0, std::nullopt},
      // One extent at or above the tolerance is enough to go on.
      {"one extent large enough", kBumped, 11.0,
       Points<std::int32_t>{{0, 0}, {10, 0}, {11, 6}, {0, 10}, {0, 0}}},
      {"rotated to the first cut", notched, 0.0, notched_rotated},
      {"single point", {{2, 3}, {2, 3}}, 1.0, std::nullopt},
      {"single point, tolerance 0", {{2, 3}, {2, 3}}, 0.0, std::nullopt},
      {"lone point", {{2, 3}}, 0.0, std::nullopt},
      // Four points remain: enough.
      {"triangle", {{0, 0}, {8, 0}, {0, 8}, {0, 0}}, 1.0,
       Points<std::int32_t>{{0, 0}, {8, 0}, {0, 8}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Path<T> input{convert<T>(c.path)};
    const std::optional<Path<T>> got = input.reduce(c.tolerance);
    if (!c.expected) {
      EXPECT_EQ(got, std::nullopt);
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->path, convert<T>(*c.expected));
    }
    EXPECT_EQ(input.path, convert<T>(c.path));  // read only
  }
}

TYPED_TEST(Reduce, PathFailures) {
  using T = TypeParam;
  expect_fatal_from([] { (void)Path<T>{}.reduce(1.0); },
                    "index out of bounds: the len is 0 but the index is 0", "src/path/reduce");
  const Path<T> open{convert<T>({{0, 0}, {4, 0}, {4, 4}})};
  expect_fatal_from([&] { (void)open.reduce(1.0); },
                    "assertion failed: self.path[0] == self.path[self.path.len() - 1]",
                    "src/path/reduce");
}

TEST(Reduce, CompoundPath) {
  const PathI32 pixel{{{5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}}};
  CompoundPath compound;
  compound.add_path_i32(PathI32{kBumped});
  compound.add_path_i32(pixel);  // extents 1: gone at tolerance 2
  compound.add_path_f64(PathI32{kBumped}.to_path_f64());
  const CompoundPath before = compound;

  const CompoundPath reduced = compound.reduce(2.0);
  const PathI32 thinned{{{0, 0}, {10, 0}, {11, 6}, {10, 10}, {0, 10}, {0, 0}}};
  CompoundPath expected;
  expected.add_path_i32(thinned);
  expected.add_path_f64(thinned.to_path_f64());
  EXPECT_EQ(reduced, expected);
  EXPECT_EQ(compound, before);

  EXPECT_EQ(CompoundPath{}.reduce(1.0), CompoundPath{});

  compound.add_spline(Spline::new_({0, 0}));
  expect_fatal_from([&] { (void)compound.reduce(2.0); },
                    "not implemented: reducing a spline element", "src/path/compound");
  // An open element fails inside the path reduction.
  CompoundPath open;
  open.add_path_i32(PathI32{{{0, 0}, {1, 0}}});
  EXPECT_FATAL((void)open.reduce(1.0),
               "assertion failed: self.path[0] == self.path[self.path.len() - 1]");
}

}  // namespace
}  // namespace huemesh
