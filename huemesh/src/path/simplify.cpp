#include <cmath>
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
  // |q[u] - q[last]| for u from last + 1 on: the same for every k of the run, so each is taken
  // once and kept until a point is kept.
  std::vector<double> from_last;
  from_last.reserve(m);
  for (std::size_t k = 1; k < m; ++k) {
    if (k - last >= 2) {
      from_last.push_back(length(q[last], q[k - 1]));
      // The side from q[k] back to q[last] is shared by every point of the run.
      const double c = length(q[k], q[last]);
      // The maximum reaches 1 as soon as one penalty does.
      bool keep = false;
      for (std::size_t u = last + 1; u < k && !keep; ++u) {
        keep = penalty_of_sides(from_last[u - last - 1], length(q[u], q[k]), c) >= 1.0;
      }
      if (keep) {
        r.push_back(q[k - 1]);
        last = k - 1;
        from_last.clear();
      }
    }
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
