#include <cmath>
#include <cstdint>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/path/paths.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

using Points = std::vector<PointI32>;
using test_support::Rng;

struct SimplifyCase {
  const char* name;
  Points walked;
  bool clockwise;
  Points expected;
};

TEST(PathSimplify, Examples) {
  const SimplifyCase cases[] = {
      {"empty", {}, true, {}},
      {"one point", {{4, 5}}, true, {{4, 5}, {4, 5}}},
      {"two points", {{4, 5}, {4, 6}}, false, {{4, 5}, {4, 6}}},
      {"block", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, true,
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      // Every candidate costs at most 0.25, and the closing point coincides with the start.
      {"pixel", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, true, {{0, 0}, {0, 0}}},
      {"staircase cw",
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}},
       true,
       {{0, 0}, {3, 3}, {0, 3}, {0, 0}}},
      {"staircase ccw",
       {{0, 0}, {0, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 0}, {0, 0}},
       false,
       {{0, 0}, {0, 3}, {3, 2}, {0, 0}}},
      // The wrong direction keeps the concave corners (1, 1), (2, 2) and drops the convex ones.
      {"staircase cw walked, ccw flag",
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}},
       false,
       {{0, 0}, {2, 2}, {0, 3}, {0, 0}}},
      {"corners unset",
       {{1, 0}, {3, 0}, {3, 1}, {4, 1}, {4, 3}, {3, 3}, {3, 4}, {1, 4}, {1, 3}, {0, 3}, {0, 1},
        {1, 1}, {1, 0}},
       true,
       {{1, 0}, {4, 1}, {3, 4}, {0, 3}, {1, 0}}},
      // A long shallow slope: the run is replaced by one segment as long as no point lies far
      // enough off it.
      {"shallow slope",
       {{0, 0}, {10, 0}, {10, 1}, {20, 1}, {20, 2}, {30, 2}, {30, 40}, {0, 40}, {0, 0}},
       true,
       {{0, 0}, {10, 0}, {30, 2}, {30, 40}, {0, 40}, {0, 0}}},
      // On one line, but far enough apart for the squared length of the whole segment to wrap
      // in 32 bits: its penalty is no longer near 0, and the middle point is kept.
      {"collinear beyond the wrap",
       {{0, 0}, {23171, 23170}, {46342, 46340}},
       true,
       {{0, 0}, {23171, 23170}, {46342, 46340}}},
  };
  for (const SimplifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PathI32 walked{c.walked};
    EXPECT_EQ(walked.simplify(c.clockwise).path, c.expected);
    EXPECT_EQ(walked.path, c.walked);  // read only
  }
}

TEST(PathSimplify, ImageToPathByMode) {
  const BinaryImage staircase = BinaryImage::from_string("*--\n**-\n***\n");
  const Points walked{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}};
  EXPECT_EQ(PathI32::image_to_path(staircase, true, PathMode::None).path, walked);
  EXPECT_EQ(PathI32::image_to_path(staircase, true, PathMode::Spline).path, walked);
  EXPECT_EQ(PathI32::image_to_path(staircase, true, PathMode::Polygon).path,
            (Points{{0, 0}, {3, 3}, {0, 3}, {0, 0}}));
  EXPECT_EQ(PathI32::image_to_path(staircase, false, PathMode::Polygon).path,
            (Points{{0, 0}, {0, 3}, {3, 2}, {0, 0}}));
  const BinaryImage blank = BinaryImage::new_w_h(3, 3);
  for (const PathMode mode : {PathMode::None, PathMode::Polygon, PathMode::Spline}) {
    EXPECT_TRUE(PathI32::image_to_path(blank, true, mode).is_empty());
  }
}

// The greedy pass as plainly written: at every step each point of the run since the last kept
// point is weighed against the segment that would replace the run.
double plain_length(PointI32 a, PointI32 b) {
  const PointI32 d = b - a;
  return std::sqrt(static_cast<double>(wrapping_mul(d.y, d.y)) +
                   static_cast<double>(wrapping_mul(d.x, d.x)));
}

Points plain_reduce(const Points& q) {
  Points r;
  if (q.empty()) return r;
  r.push_back(q[0]);
  if (q.size() == 1) {
    r.push_back(q[0]);
    return r;
  }
  std::size_t last = 0;
  for (std::size_t k = 1; k < q.size(); ++k) {
    if (k - last >= 2) {
      bool keep = false;
      for (std::size_t u = last + 1; u < k; ++u) {
        const double a = plain_length(q[last], q[u]);
        const double b = plain_length(q[u], q[k]);
        const double c = plain_length(q[k], q[last]);
        const double s = ((a + b) + c) * 0.5;
        const double area = std::sqrt(((s * (s - a)) * (s - b)) * (s - c));
        const double penalty = (area * area) / c;
        if (!std::isnan(penalty) && penalty >= 1.0) keep = true;
      }
      if (keep) {
        r.push_back(q[k - 1]);
        last = k - 1;
      }
    }
    if (k == q.size() - 1) r.push_back(q.back());
  }
  return r;
}

// Outlines made of straight runs: along one direction, now and then back along it, staying in
// place, or a pixel off the line; with runs short and long, and coordinates far enough apart for
// the squared lengths to wrap. No step is a unit step, so the staircase pass keeps every point
// and simplify is the greedy pass alone.
Points straight_runs(Rng& rng) {
  Points p;
  PointI32 at{static_cast<std::int32_t>(rng.below(200)) - 100,
              static_cast<std::int32_t>(rng.below(200)) - 100};
  if (rng.chance(10)) at = {2147480000, -2147480000};
  p.push_back(at);
  const std::int32_t scale = rng.pick<std::int32_t>({1, 1, 1, 40, 3000, 20000});
  const int runs = 1 + static_cast<int>(rng.below(6));
  for (int run = 0; run < runs; ++run) {
    PointI32 d{0, 0};
    while (std::abs(d.x) + std::abs(d.y) < 2) {
      d = {static_cast<std::int32_t>(rng.below(7)) - 3, static_cast<std::int32_t>(rng.below(7)) - 3};
    }
    const int steps = 1 + static_cast<int>(rng.below(rng.chance(30) ? 300 : 12));
    for (int i = 0; i < steps; ++i) {
      std::int32_t times = scale;
      if (rng.chance(8)) times = 0;
      if (rng.chance(8)) times = -scale;
      PointI32 step{wrapping_mul(d.x, times), wrapping_mul(d.y, times)};
      if (rng.chance(4)) step.x = wrapping_add(step.x, rng.chance(50) ? 2 : -2);
      if (std::abs(step.x) + std::abs(step.y) == 1) step = {step.x * 3, step.y * 3};
      at = {wrapping_add(at.x, step.x), wrapping_add(at.y, step.y)};
      p.push_back(at);
    }
  }
  return p;
}

TEST(PathSimplify, StraightRunsAgreeWithThePlainGreedy) {
  Rng rng{7};
  for (int round = 0; round < 3000; ++round) {
    const Points q = straight_runs(rng);
    SCOPED_TRACE(round);
    ASSERT_EQ(PathI32{q}.simplify(true).path, plain_reduce(q));
  }
}

}  // namespace
}  // namespace huemesh
