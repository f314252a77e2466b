/*
 * Smooths closed paths by repeated subdivision and supplies the pieces for fitting them with cubic
 * curves. Corners are found once, from each point's turn angle. Each pass of subdivide_into then
 * puts a point, pushed outward from the midpoint, into every long segment that is not bordered by
 * corners at both ends, and carries the corner flags along. Passes stop once no new half segment
 * is too long, or at the iteration limit. find_splice_points marks where a path is cut into runs,
 * and fit_points_with_bezier fits one run, moving handles that would make the curve loop.
 */
#include "huemesh/path/smooth.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "huemesh/fatal.hpp"
#include "huemesh/path/compound.hpp"
#include "huemesh/path/fit.hpp"
#include "huemesh/path/util.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/path/smooth";

constexpr double kTwoPi = 2 * std::numbers::pi;
// Outset lengths below this count as zero, which leaves the inserted point at the midpoint.
constexpr double kEpsilon = 2.220446049250313e-16;
// Largest distance, unsquared, between a run and the curve fitted to it.
constexpr double kFitMaxError = 10.0;
// Below this a cross product counts as zero in the crossing-handle correction.
constexpr double kParallel = 0.0000001;

// The number of distinct points of a closed path.
std::size_t distinct_count(std::size_t len) {
  // A closed path stores its first point again at the end, so len stored points hold len - 1
  // distinct ones; zero would underflow, so it stops here.
  if (len == 0) [[unlikely]] fatal("range out of bounds: the path has no point", kFatalErrorFile);
  return len - 1;
}

// The turn from direction angle a1 to a2, brought into (-pi, pi]. Not-a-number angles pass no
// comparison and give a not-a-number turn.
double turn_of_angles(double a1, double a2) noexcept {
  // Example: a1 = 3.0 and a2 = -3.0 give a2 of about 3.283 after adding 2 pi, and a turn of about
  // 0.283, a small turn across the seam at plus or minus pi rather than -6.
  if (a2 < a1) a2 += kTwoPi;
  double d = a2 - a1;
  if (d > std::numbers::pi) d -= kTwoPi;
  return d;
}

template <class T>
double direction(Point2<T> v) noexcept {
  return path::angle(path::normalize(v));
}

// Calls visit(i, turn) for every distinct point in order. The outgoing direction of one point
// is the incoming direction of the next, so each segment's angle is computed once.
template <class T, class Visit>
void for_each_turn(const std::vector<Point2<T>>& p, std::size_t n, Visit visit) {
  if (n == 0) return;
  // Point 0's incoming segment is the closing one from the last distinct point p[n - 1]; p[n]
  // repeats p[0], so next wraps to 0 instead.
  double incoming = direction(p[0] - p[n - 1]);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = i + 1 == n ? 0 : i + 1;
    const double outgoing = direction(p[next] - p[i]);
    visit(i, turn_of_angles(incoming, outgoing));
    incoming = outgoing;
  }
}

template <class T>
std::vector<bool> find_corners_impl(const Path<T>& path, double threshold) {
  const std::size_t n = distinct_count(path.len());
  std::vector<bool> corners(n, false);
  for_each_turn(path.path, n, [&](std::size_t i, double turn) {
    // A turn of exactly threshold in either direction counts as a corner.
    if (std::abs(turn) >= threshold) corners[i] = true;
  });
  return corners;
}

bool corner_at(const std::vector<bool>& corners, std::size_t i) {
  // An index past the flags stops with an index error rather than reading beyond them.
  if (i >= corners.size()) [[unlikely]] fatal_index(i, corners.size(), kFatalErrorFile);
  return corners[i];
}

// One subdivision pass into out_points and out_corners, which are cleared first so that the
// smoothing loop can reuse their storage; returns can_terminate.
bool subdivide_into(const std::vector<PointF64>& p, const std::vector<bool>& corners,
                    double outset_divisor, double max_segment_length,
                    std::vector<PointF64>& out_points, std::vector<bool>& out_corners) {
  const std::size_t n = distinct_count(p.size());
  out_points.clear();
  out_corners.clear();
  // Each segment adds at most one point, and the closing repeat adds one more.
  out_points.reserve(2 * n + 1);
  out_corners.reserve(2 * n);
  bool can_terminate = true;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = i + 1 == n ? 0 : i + 1;
    const bool corner_i = corner_at(corners, i);
    out_points.push_back(p[i]);
    out_corners.push_back(corner_i);

    const double d = path::norm(p[i] - p[j]);
    // Segments no longer than max_segment_length are copied whole.
    if (max_segment_length >= d) continue;

    // A segment next to one at least twice as long stays whole.
    const std::size_t prev = i == 0 ? n - 1 : i - 1;
    const std::size_t k = j + 1 == n ? 0 : j + 1;
    if (path::norm(p[prev] - p[i]) / d >= 2.0 || path::norm(p[k] - p[j]) / d >= 2.0) continue;

    // The outset is measured against the neighbouring points across each non-corner end: a is p[i]
    // itself when i is a corner, otherwise the point before it, and likewise for b. With corners
    // at both ends there is nothing to bend against.
    const std::size_t a = corner_i ? i : prev;
    const std::size_t b = corner_at(corners, j) ? j : k;
    if (a == i && b == j) continue;

    const PointF64 mid = (p[i] + p[j]) * 0.5;
    const PointF64 outer = (p[a] + p[b]) * 0.5;
    const PointF64 o = mid - outer;
    const double t = path::norm(o);
    // The new point is the midpoint pushed along mid - outer by that distance divided by
    // outset_divisor. Example: mid = (5,2), outer = (5,0) and outset_divisor 8 give o = (0,2), u =
    // 0.25 and the point (5,2.25).
    const double u = t / outset_divisor;
    PointF64 inserted = mid;
    if (!(u < kEpsilon)) {
      const PointF64 unit = o.x * o.x + o.y * o.y == 0.0 ? PointF64{} : PointF64{o.x / t, o.y / t};
      inserted = mid + unit * u;
    }
    out_points.push_back(inserted);
    // Inserted points are never corners.
    out_corners.push_back(false);

    // If either half is still longer than the limit, another pass is needed.
    if (path::norm(p[i] - inserted) > max_segment_length ||
        path::norm(p[j] - inserted) > max_segment_length) {
      can_terminate = false;
    }
  }
  if (out_points.empty()) [[unlikely]] fatal_index(0, 0, kFatalErrorFile);
  const PointF64 first = out_points.front();
  // The new path is closed by repeating its first point, as distinct_count expects on the next
  // pass.
  out_points.push_back(first);
  return can_terminate;
}

// Corner flags come from the original path only; each pass copies the flags of the surviving
// points and adds false for new ones, so a corner stays sharp through every pass.
template <class T>
PathF64 smooth_impl(const Path<T>& self, double corner_threshold, double outset_divisor,
                    double max_segment_length, std::size_t max_iterations) {
  check(max_iterations > 0, "max_iterations > 0", kFatalErrorFile);
  std::vector<bool> corners = SubdivideSmooth::find_corners(self, corner_threshold);
  PathF64 work = self.to_path_f64();
  // Two buffers, swapped after each pass, so that later passes reuse earlier storage.
  PathF64 next;
  std::vector<bool> next_corners;
  for (std::size_t pass = 0; pass < max_iterations; ++pass) {
    const bool can_terminate = subdivide_into(work.path, corners, outset_divisor,
                                              max_segment_length, next.path, next_corners);
    std::swap(work, next);
    std::swap(corners, next_corners);
    // The loop ends after the first pass whose halves are all short enough, or after
    // max_iterations passes; work always holds the output of at least one pass.
    if (can_terminate) break;
  }
  return work;
}

}  // namespace

std::vector<bool> SubdivideSmooth::find_corners(const PathI32& path, double threshold) {
  return find_corners_impl(path, threshold);
}

std::vector<bool> SubdivideSmooth::find_corners(const PathF64& path, double threshold) {
  return find_corners_impl(path, threshold);
}

SubdividedPath SubdivideSmooth::subdivide_keep_corners(const PathF64& path,
                                                       const std::vector<bool>& corners,
                                                       double outset_divisor,
                                                       double max_segment_length) {
  SubdividedPath out;
  out.can_terminate = subdivide_into(path.path, corners, outset_divisor, max_segment_length,
                                     out.path.path, out.corners);
  return out;
}

// Marks the points where a run should end: at an inflection, where the turn's sign differs from
// the previous point's, or where the turns summed since the last mark reach threshold in size. A
// mark resets the sum. Point 0 only sets the starting sign, but the sum can still mark it.
std::vector<bool> SubdivideSmooth::find_splice_points(const PathF64& path, double threshold) {
  const std::size_t n = distinct_count(path.len());
  std::vector<bool> splice(n, false);
  bool negative = false;
  double accumulated = 0.0;
  for_each_turn(path.path, n, [&](std::size_t i, double turn) {
    bool flag = false;
    if (i == 0) {
      negative = std::signbit(turn);
    } else if (std::signbit(turn) != negative) {
      flag = true;  // an inflection
      negative = std::signbit(turn);
    }
    accumulated += turn;
    if (std::abs(accumulated) >= threshold) flag = true;
    if (flag) {
      splice[i] = true;
      accumulated = 0.0;
    }
  });
  return splice;
}

// Fits one cubic to the run with an error of at most kFitMaxError; when no curve is found, four
// value-initialized points come back.
std::array<PointF64, 4> SubdivideSmooth::fit_points_with_bezier(std::span<const PointF64> points) {
  const std::optional<path::CubicBezier> curve = path::fit_first_curve(points, kFitMaxError);
  if (!curve) return {};
  PointF64 h1 = curve->control1;
  PointF64 h2 = curve->control2;
  // The run's own ends, not the fitted ones: consecutive runs share their cut points exactly.
  const PointF64 s = points.front();
  const PointF64 e = points.back();

  const double first_handle = direction(h1 - s);
  const double turn_in = turn_of_angles(direction(s - e), first_handle);
  const double turn_handles = turn_of_angles(first_handle, direction(h2 - h1));
  // The handles cross when the turn into the first handle, measured from the chord direction e to
  // s, bends the other way from the turn between the two handles.
  if (std::signbit(turn_in) != std::signbit(turn_handles)) {
    // The handles cross and the curve would loop: meet where the two handle lines do.
    const auto cross = [](PointF64 u, PointF64 v) { return u.x * v.y - u.y * v.x; };
    const PointF64 d1 = h1 - s;
    const PointF64 d2 = e - h2;
    // Solving s + t d1 = h2 + v d2 by crossing both sides with d2 gives t = cross(d2, s - h2) /
    // cross(d1, d2).
    const double denom = cross(d1, d2);
    const double num = cross(d2, s - h2);
    if (!(std::abs(denom) < kParallel)) {
      const double t = num / denom;
      h1 = s + d1 * t;
      h2 = h1;
    } else if (std::abs(cross(d1, s - h2)) < kParallel && std::abs(num) < kParallel) {
      h1 = (h1 + s) * 0.5;
      h2 = h1;
    }
  }
  return {s, h1, h2, e};
}

template <>
PathF64 PathI32::smooth(double corner_threshold, double outset_divisor, double max_segment_length,
                        std::size_t max_iterations) const {
  return smooth_impl(*this, corner_threshold, outset_divisor, max_segment_length, max_iterations);
}

template <>
PathF64 PathF64::smooth(double corner_threshold, double outset_divisor, double max_segment_length,
                        std::size_t max_iterations) const {
  return smooth_impl(*this, corner_threshold, outset_divisor, max_segment_length, max_iterations);
}

CompoundPath CompoundPath::smooth(double corner_threshold, double outset_divisor,
                                  double max_segment_length) const {
  // Each element gets at most ten passes, and every element, integer or float, comes out as a
  // float path.
  constexpr std::size_t kIterations = 10;
  CompoundPath out;
  out.elements.reserve(elements.size());
  for (const CompoundPathElement& element : elements) {
    if (const auto* p = std::get_if<PathI32>(&element)) {
      out.add_path_f64(p->smooth(corner_threshold, outset_divisor, max_segment_length, kIterations));
    } else if (const auto* f = std::get_if<PathF64>(&element)) {
      out.add_path_f64(f->smooth(corner_threshold, outset_divisor, max_segment_length, kIterations));
    } else {
      fatal("not implemented: smoothing a spline element", kFatalErrorFile);
    }
  }
  return out;
}

}  // namespace huemesh
