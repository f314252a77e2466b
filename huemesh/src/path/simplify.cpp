#include <cmath>
#include <cstdint>
#include <vector>

#include "huemesh/path/paths.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

bool is_unit_step(PointI32 from, PointI32 to) noexcept {
  const PointI32 d = to - from;
  return wrapping_add(wrapping_abs(d.x), wrapping_abs(d.y)) == 1;
}

// |b - a| with the differences and their squares in wrapping 32-bit arithmetic, the squares
// added as floats.
double length(PointI32 a, PointI32 b) noexcept {
  const PointI32 d = b - a;
  return std::sqrt(static_cast<double>(wrapping_mul(d.y, d.y)) +
                   static_cast<double>(wrapping_mul(d.x, d.x)));
}

// c * h^2 / 4 for the segment from p to k replacing u, h being u's distance from the line through
// p and k (Heron's formula, multiplied in this order), from the side lengths a = |u - p|,
// b = |k - u| and c = |p - k|. Not-a-number (p equal to k, or a rounded negative product under
// the root) counts as 0.
double penalty_of_sides(double a, double b, double c) noexcept {
  const double s = ((a + b) + c) * 0.5;
  const double area = std::sqrt(((s * (s - a)) * (s - b)) * (s - c));
  const double result = (area * area) / c;
  return std::isnan(result) ? 0.0 : result;
}

// Pass 1: drops the inner corners of one-pixel steps. The outward corners of the walking
// direction (right turns of a clockwise outline, left turns of a counter-clockwise one) stay.
std::vector<PointI32> remove_staircase(const std::vector<PointI32>& p, bool clockwise) {
  std::vector<PointI32> q;
  const std::size_t n = p.size();
  if (n == 0) return q;
  q.reserve(n);
  q.push_back(p[0]);
  for (std::size_t i = 0; i + 2 < n; ++i) {
    const PointI32 a = p[i];
    const PointI32 b = p[i + 1];
    const PointI32 c = p[i + 2];
    if (!is_unit_step(a, b) && !is_unit_step(b, c)) {
      q.push_back(b);
      continue;
    }
    const std::int32_t cross =
        wrapping_sub(wrapping_mul(wrapping_sub(c.y, a.y), wrapping_sub(b.x, a.x)),
                     wrapping_mul(wrapping_sub(b.y, a.y), wrapping_sub(c.x, a.x)));
    if (cross != 0 && (cross <= 0) != clockwise) q.push_back(b);
  }
  if (n >= 2) q.push_back(p[n - 1]);
  return q;
}

// The points of the current run while they all lie on one segment from the run's first point
// (exactly, in integers). A point u on the segment from p to k costs no penalty: the sides'
// lengths are |u - p| + |k - u| = |k - p| before rounding, so the rounded lengths leave Heron's
// product at most about 3.6 * 2^-53 * C^2 for C = |k - p|^2, and the penalty at most about
// 3.6 * 2^-53 * C^1.5. That is below 0.05 while every coordinate lies within 2^15 - 1 of p's
// (C < 2^31, and the squares under each root add exactly). Such a run then costs nothing to
// extend, where reading it at every step made a long straight outline (a staircase at 45
// degrees) take time quadratic in its length.
class StraightRun {
 public:
  void restart(PointI32 first) noexcept {
    first_ = first;
    far_ = {0, 0};
    straight_ = true;
  }
  // Takes in the next point of the run.
  void add(PointI32 p) noexcept {
    if (!straight_) return;
    const Offset d = offset(p);
    if (!d.near) {
      straight_ = false;
    } else if (far_.x == 0 && far_.y == 0) {
      far_ = {d.x, d.y};
    } else if (!along(d)) {
      straight_ = false;
    } else if (d.x * d.x + d.y * d.y > far_.x * far_.x + far_.y * far_.y) {
      far_ = {d.x, d.y};
    }
  }
  // Whether every point of the run lies on the segment from the first point to k.
  bool ends_at(PointI32 k) const noexcept {
    if (!straight_) return false;
    const Offset d = offset(k);
    if (!d.near || (d.x == 0 && d.y == 0) || !along(d)) return false;
    return d.x * d.x + d.y * d.y >= far_.x * far_.x + far_.y * far_.y;
  }

 private:
  static constexpr std::int64_t kNear = (std::int64_t{1} << 15) - 1;
  struct Offset {
    std::int64_t x;
    std::int64_t y;
    bool near;
  };
  Offset offset(PointI32 p) const noexcept {
    const std::int64_t x = std::int64_t{p.x} - first_.x;
    const std::int64_t y = std::int64_t{p.y} - first_.y;
    return {x, y, x >= -kNear && x <= kNear && y >= -kNear && y <= kNear};
  }
  // On the ray from the first point through the farthest (any direction while that is the
  // first point itself).
  bool along(const Offset& d) const noexcept {
    return far_.x * d.y - far_.y * d.x == 0 && far_.x * d.x + far_.y * d.y >= 0;
  }

  PointI32 first_;
  // The run's point farthest from the first, as an offset from it.
  Point2<std::int64_t> far_;
  bool straight_ = true;
};

// Pass 2: greedy; a point is kept when the segment that would replace the run since the last
// kept point costs a penalty of 1 or more at any point of the run.
std::vector<PointI32> reduce_penalty(const std::vector<PointI32>& q) {
  std::vector<PointI32> r;
  const std::size_t m = q.size();
  if (m == 0) return r;
  // At most one point more than q: taken at once rather than grown point by point.
  r.reserve(m + 1);
  r.push_back(q[0]);
  if (m == 1) {
    r.push_back(q[0]);
    return r;
  }
  std::size_t last = 0;
  StraightRun run;
  run.restart(q[0]);
  // |q[u] - q[last]| for u from last + 1 on: the same for every k of the run, so each is taken
  // once and kept until a point is kept.
  std::vector<double> from_last;
  from_last.reserve(m);
  for (std::size_t k = 1; k < m; ++k) {
    if (k - last >= 2) {
      from_last.push_back(length(q[last], q[k - 1]));
      bool keep = false;
      if (!run.ends_at(q[k])) {
        // The side from q[k] back to q[last] is shared by every point of the run.
        const double c = length(q[k], q[last]);
        // The maximum reaches 1 as soon as one penalty does.
        for (std::size_t u = last + 1; u < k && !keep; ++u) {
          keep = penalty_of_sides(from_last[u - last - 1], length(q[u], q[k]), c) >= 1.0;
        }
      }
      if (keep) {
        r.push_back(q[k - 1]);
        last = k - 1;
        from_last.clear();
        run.restart(q[last]);
      }
    }
    run.add(q[k]);
    if (k == m - 1) r.push_back(q[m - 1]);
  }
  return r;
}

}  // namespace

template <>
PathI32 PathI32::image_to_path(const BinaryImage& image, bool clockwise, PathMode mode) {
  PathI32 baseline = image_to_path_baseline(image, clockwise);
  if (mode == PathMode::Polygon) return baseline.simplify(clockwise);
  return baseline;
}

template <>
PathI32 PathI32::simplify(bool clockwise) const {
  return PathI32{reduce_penalty(remove_staircase(path, clockwise))};
}

}  // namespace huemesh
