/*
 * Simplifies point chains and closed paths within a tolerance. reduce_impl first drops points
 * lying too close to the last kept one, then runs a Douglas-Peucker split (dp_step) over the rest,
 * keeping both ends. path_reduce cuts a closed path at its leftmost, topmost, rightmost and
 * bottommost points and reduces the four chains between them separately, so those extreme points
 * stay. It then joins the results into a closed path again, or gives nothing when the shape is
 * smaller than the tolerance or collapses. CompoundPath::reduce applies this to each element and
 * leaves out those that vanish.
 */
#include "huemesh/path/reduce.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "huemesh/fatal.hpp"
#include "huemesh/path/compound.hpp"
#include "huemesh/path/paths.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

// Module name passed to checked_at, check and fatal so that a failure names this source.
constexpr const char* kFatalErrorFile = "src/path/reduce";
// Compound paths report their own unimplemented cases under their module's name (see
// FatalError::file).
constexpr const char* kCompoundErrorFile = "src/path/compound";

// Squared distance between two points as the radial pass compares it: integer points square
// and add in wrapping 32-bit arithmetic before the conversion.
double radial_distance_sq(PointI32 a, PointI32 b) noexcept {
  const std::int32_t dx = wrapping_sub(a.x, b.x);
  const std::int32_t dy = wrapping_sub(a.y, b.y);
  return static_cast<double>(wrapping_add(wrapping_mul(dy, dy), wrapping_mul(dx, dx)));
}
double radial_distance_sq(PointF64 a, PointF64 b) noexcept {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dy * dy + dx * dx;
}

// Appends to out, in index order, the points strictly between first and last that the split keeps.
// The point farthest from segment q[first] to q[last] is kept when its squared distance exceeds
// threshold, and both sides are then split again. The end points themselves are never appended;
// the caller adds them.
template <class T>
void dp_step(std::span<const Point2<T>> q, std::size_t first, std::size_t last, double threshold,
             std::vector<Point2<T>>& out) {
  // The right-hand part of every split is handled by this loop, so the recursion only goes as
  // deep as the chain of left-hand splits.
  for (;;) {
    // With no point between the two ends there is nothing to test.
    if (first + 1 >= last) return;
    const PointF64 a = to_point_f64(checked_at(q, first, kFatalErrorFile));
    const PointF64 b = to_point_f64(checked_at(q, last, kFatalErrorFile));
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len_sq = dy * dy + dx * dx;
    // When both ends coincide, every point is measured from a.
    const bool degenerate = dx == 0.0 && dy == 0.0;

    // Starting from threshold means only a point strictly farther than it can be chosen, and a tie
    // keeps the earlier index.
    double best = threshold;
    std::size_t index = 0;
    bool found = false;
    for (std::size_t i = first + 1; i < last; ++i) {
      const PointF64 p = to_point_f64(q[i]);
      PointF64 nearest = a;
      if (!degenerate) {
        // u is the projection parameter along a to b, clamped to the segment: u at or below 0
        // keeps a, and u above 1 takes b. Example: a = (0,0), b = (10,0) and p = (5,3) give u =
        // 0.5, nearest (5,0) and d_sq = 9, which is kept for tolerance 2 (threshold 4).
        const double u = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len_sq;
        if (u > 1.0) {
          nearest = b;
        } else if (u > 0.0) {
          nearest = {dx * u + a.x, u * dy + a.y};
        }
      }
      const double ex = p.x - nearest.x;
      const double ey = p.y - nearest.y;
      const double d_sq = ey * ey + ex * ex;
      if (d_sq > best) {
        best = d_sq;
        index = i;
        found = true;
      }
    }
    if (!found) return;
    // Points left of index go out before index itself, which keeps out ordered; a gap of one index
    // holds no interior point, so no call is made.
    if (index - first >= 2) dp_step(q, first, index, threshold, out);
    out.push_back(q[index]);
    // Otherwise the right part is handled in place by moving first to index.
    if (last - index <= 1) return;
    first = index;
  }
}

// Reduces an open chain and always keeps its first and last point; a chain under three points, or
// a tolerance of zero, comes back unchanged.
template <class T>
std::vector<Point2<T>> reduce_impl(std::span<const Point2<T>> p, double tolerance) {
  const std::size_t n = p.size();
  if (n < 3 || tolerance == 0.0) return {p.begin(), p.end()};

  std::vector<Point2<T>> r;
  r.push_back(p[0]);
  Point2<T> last = p[0];
  // Radial pass: a point is kept only when its squared distance from the last kept point exceeds
  // tolerance squared over 2. Example: tolerance 2 gives min_sq 2, so a step of (1,1) is dropped
  // and one of (1,2), squared 5, is kept.
  const double min_sq = 0.5 * (tolerance * tolerance);
  for (std::size_t j = 1; j < n; ++j) {
    if (radial_distance_sq(p[j], last) > min_sq) {
      r.push_back(p[j]);
      last = p[j];
    }
  }
  // The chain's end point is kept even when it fell within the radial distance.
  if (!(last == p[n - 1])) r.push_back(p[n - 1]);

  std::vector<Point2<T>> out;
  out.push_back(r.front());
  // r holds at least one point, so r.size() - 1 cannot underflow; with a single point the split
  // does nothing and the result is that point twice.
  dp_step<T>(r, 0, r.size() - 1, tolerance * tolerance, out);
  out.push_back(r.back());
  return out;
}

// Extent between two extreme coordinates; integer ones subtract in wrapping 32-bit arithmetic.
double extent(std::int32_t lo, std::int32_t hi) noexcept {
  return std::fabs(static_cast<double>(wrapping_sub(lo, hi)));
}
double extent(double lo, double hi) noexcept { return std::fabs(lo - hi); }

template <class T>
std::optional<Path<T>> path_reduce(const Path<T>& self, double tolerance) {
  const std::vector<Point2<T>>& p = self.path;
  const std::size_t n = p.size();
  const Point2<T> front = checked_at(p, 0, kFatalErrorFile);
  // The path must be closed, its last point repeating its first; an empty path stops at
  // checked_at.
  check(front == p[n - 1], "self.path[0] == self.path[self.path.len() - 1]", kFatalErrorFile);

  struct Extreme {
    std::size_t index;
    Point2<T> point;
  };
  Extreme left{0, front};
  Extreme top{0, front};
  Extreme right{0, front};
  Extreme bottom{0, front};
  // The repeated closing point is left out.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Point2<T> q = p[i];
    // Ties resolve differently per side: left keeps the earliest minimal x, while top, right and
    // bottom take the latest index holding the extreme value.
    if (q.x < left.point.x) left = {i, q};
    if (q.y <= top.point.y) top = {i, q};
    if (q.x >= right.point.x) right = {i, q};
    if (q.y >= bottom.point.y) bottom = {i, q};
  }
  // A shape that is both narrower and shorter than the tolerance is dropped entirely.
  if (tolerance > extent(left.point.x, right.point.x) &&
      tolerance > extent(top.point.y, bottom.point.y)) {
    return std::nullopt;
  }

  std::array<std::size_t, 4> cut{left.index, top.index, right.index, bottom.index};
  // Sorting turns the four extremes into chain boundaries in path order; equal indices give empty
  // chains.
  std::stable_sort(cut.begin(), cut.end());

  const std::span<const Point2<T>> all(p);
  std::vector<Point2<T>> result;
  result.reserve(n);
  // Each chain ends where the next begins, so the shared point is taken from the next chain.
  for (std::size_t k = 0; k < 3; ++k) {
    std::vector<Point2<T>> part = reduce_impl(all.subspan(cut[k], cut[k + 1] - cut[k] + 1), tolerance);
    // A chain whose two cuts coincide reduces to its single point, and dropping the last point
    // leaves nothing of it.
    result.insert(result.end(), part.begin(), part.end() - 1);
  }
  // The wrap-around chain: from the last cut to the end (without the closing repeat), then from
  // the start to the first cut.
  std::vector<Point2<T>> wrap(all.begin() + static_cast<std::ptrdiff_t>(cut[3]),
                              all.begin() + static_cast<std::ptrdiff_t>(n - 1));
  // The wrap chain ends at p[cut[0]], the point result began with, so keeping its last point
  // closes the result again.
  wrap.insert(wrap.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut[0] + 1));
  std::vector<Point2<T>> tail = reduce_impl<T>(wrap, tolerance);
  result.insert(result.end(), tail.begin(), tail.end());

  // Fewer than four points means fewer than three distinct ones besides the closing repeat, which
  // encloses no area, so the path is dropped.
  if (result.size() < 4) return std::nullopt;
  return Path<T>{std::move(result)};
}

}  // namespace

namespace path {

// Entry points for open chains, running the same pass path_reduce uses on each chain.
std::vector<PointI32> reduce(std::span<const PointI32> points, double tolerance) {
  return reduce_impl(points, tolerance);
}
std::vector<PointF64> reduce(std::span<const PointF64> points, double tolerance) {
  return reduce_impl(points, tolerance);
}

void simplify_dp_step(std::span<const PointI32> points, std::size_t first, std::size_t last,
                      double threshold, std::vector<PointI32>& out) {
  dp_step(points, first, last, threshold, out);
}
void simplify_dp_step(std::span<const PointF64> points, std::size_t first, std::size_t last,
                      double threshold, std::vector<PointF64>& out) {
  dp_step(points, first, last, threshold, out);
}

}  // namespace path

template <>
std::optional<PathI32> PathI32::reduce(double tolerance) const {
  return path_reduce(*this, tolerance);
}
template <>
std::optional<PathF64> PathF64::reduce(double tolerance) const {
  return path_reduce(*this, tolerance);
}

CompoundPath CompoundPath::reduce(double tolerance) const {
  CompoundPath out;
  for (const CompoundPathElement& element : elements) {
    if (const auto* p = std::get_if<PathI32>(&element)) {
      // Elements whose reduction gives nothing are left out, so out may hold fewer elements than
      // this path.
      if (auto r = p->reduce(tolerance)) out.add_path_i32(std::move(*r));
    } else if (const auto* f = std::get_if<PathF64>(&element)) {
      if (auto r = f->reduce(tolerance)) out.add_path_f64(std::move(*r));
    } else {
      fatal("not implemented: reducing a spline element", kCompoundErrorFile);
    }
  }
  return out;
}

}  // namespace huemesh
