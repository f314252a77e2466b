/*
 * Turns a right-angled corner between three integer points into four floating points that
 * approximate a quarter circle, and joins four such quarters into a closed circle. circular_arc
 * takes the start, the corner and the end, needs an axis-aligned first leg, and scales its fixed
 * fractions by the radius; approximate_circle_with_spline calls it once for each corner of the
 * bounding square.
 */
#include "huemesh/shape/arc.hpp"

#include <cmath>
#include <string>

#include "huemesh/fatal.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/shape/arc";

// Fractions of the radius: the outward shift of the end points, and the control points'
// distances along and across the legs, measured from the corner.
constexpr double kEndShift = 0.000055190000000093775;
constexpr double kAlong = 0.44657314000000004;
constexpr double kAcross = 0.0012641500000000194;

// -1, 0 or +1; the difference is taken in 64 bits so that it cannot overflow.
std::int32_t sign_of_difference(std::int32_t a, std::int32_t b) noexcept {
  const std::int64_t d = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
  return (d > 0) - (d < 0);
}

}  // namespace

// The radius is the x distance from start to end, which equals a leg length whichever leg is
// horizontal. s is the direction of the first leg and t or u that of the second; their signs point
// each offset back along a leg or across toward the other leg.
std::array<PointF64, 4> circular_arc(PointI32 p0, PointI32 p1, PointI32 p2) {
  const double r = std::fabs(static_cast<double>(p2.x) - static_cast<double>(p0.x));
  const double a = r * kEndShift;
  const double b = r * kAlong;
  const double g = r * kAcross;
  const PointF64 f0 = to_point_f64(p0);
  const PointF64 f1 = to_point_f64(p1);
  const PointF64 f2 = to_point_f64(p2);
  if (p0.y == p1.y && p0.x != p1.x) {
    const double s = sign_of_difference(p1.x, p0.x);
    const double t = sign_of_difference(p2.y, p1.y);
    return {PointF64{f0.x, f0.y - t * a}, PointF64{f1.x - s * b, f1.y + t * g},
            PointF64{f1.x - s * g, f1.y + t * b}, PointF64{f2.x + s * a, f2.y}};
  }
  if (p0.x == p1.x && p0.y != p1.y) {
    const double s = sign_of_difference(p1.y, p0.y);
    const double u = sign_of_difference(p2.x, p1.x);
    return {PointF64{f0.x - u * a, f0.y}, PointF64{f1.x + u * g, f1.y - s * b},
            PointF64{f1.x + u * b, f1.y - s * g}, PointF64{f2.x, f2.y + s * a}};
  }
  // A zero-length first leg, or one that is not axis-aligned, is fatal; the message shows the
  // first leg's sign pair, such as (0,0) when p0 equals p1.
  fatal("What is (" + std::to_string(sign_of_difference(p1.x, p0.x)) + "," +
            std::to_string(sign_of_difference(p1.y, p0.y)) + ")?",
        kFatalErrorFile);
}

std::vector<PointF64> approximate_circle_with_spline(PointI32 top_left, std::int32_t diameter) {
  const std::int32_t x = top_left.x;
  const std::int32_t y = top_left.y;
  const std::int32_t k = diameter / 2;
  const std::int32_t cx = wrapping_add(x, k);
  const std::int32_t cy = wrapping_add(y, k);
  const std::int32_t right = wrapping_add(x, diameter);
  const std::int32_t bottom = wrapping_add(y, diameter);
  // The quarters run from top middle to right middle, bottom middle, left middle and back, each
  // through one corner. An odd diameter truncates the half: diameter 5 gives k = 2, so the first
  // two arcs get radius 3 and the last two radius 2.
  const std::array<std::array<PointF64, 4>, 4> arcs{
      circular_arc({cx, y}, {right, y}, {right, cy}),
      circular_arc({right, cy}, {right, bottom}, {cx, bottom}),
      circular_arc({cx, bottom}, {x, bottom}, {x, cy}),
      circular_arc({x, cy}, {x, y}, {cx, y}),
  };
  // Each arc starts where the previous one ended.
  std::vector<PointF64> points(arcs[0].begin(), arcs[0].end());
  // The result holds 4 + 3 * 3 = 13 points, and the last equals the first.
  for (std::size_t i = 1; i < arcs.size(); ++i) points.insert(points.end(), arcs[i].begin() + 1, arcs[i].end());
  return points;
}

}  // namespace huemesh
