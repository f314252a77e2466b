/*
 * Maps points and rectangles from source_rect onto target_rect by linear scaling on each axis. The
 * x and y coordinates are scaled on their own, each between its pair of edges. transform_rect maps
 * a rectangle by mapping its left-top and right-bottom corners through transform.
 */
#include "huemesh/transform.hpp"

#include <limits>

#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/transform";

// Stops with a fatal error instead of dividing by zero, or dividing INT32_MIN by -1, whose result
// overflows.
std::int32_t checked_div(std::int32_t a, std::int32_t b) {
  if (b == 0) fatal_divide_by_zero(kFatalErrorFile);
  if (a == std::numeric_limits<std::int32_t>::min() && b == -1) {
    fatal("attempt to divide with overflow", kFatalErrorFile);
  }
  return a / b;
}

// Computes dst_lo + (v - src_lo) * (dst_hi - dst_lo) / (src_hi - src_lo) using wrapping steps, and
// the quotient truncates toward zero. Example: v = 5, source 0..10, target 0..100 gives 5 * 100 /
// 10 = 50.
std::int32_t scale(std::int32_t v, std::int32_t src_lo, std::int32_t src_hi, std::int32_t dst_lo,
                   std::int32_t dst_hi) {
  const std::int32_t product = wrapping_mul(wrapping_sub(v, src_lo), wrapping_sub(dst_hi, dst_lo));
  return wrapping_add(dst_lo, checked_div(product, wrapping_sub(src_hi, src_lo)));
}

}  // namespace

PointI32 RectangularTransform::transform(PointI32 p) const {
  // If either rectangle is empty, the point is returned unchanged.
  if (source_rect.is_empty() || target_rect.is_empty()) return p;
  const std::int32_t x = scale(p.x, source_rect.left, source_rect.right, target_rect.left,
                               target_rect.right);
  const std::int32_t y = scale(p.y, source_rect.top, source_rect.bottom, target_rect.top,
                               target_rect.bottom);
  return {x, y};
}

BoundingRect RectangularTransform::transform_rect(const BoundingRect& rect) const {
  const PointI32 lt = transform({rect.left, rect.top});
  const PointI32 rb = transform({rect.right, rect.bottom});
  return {lt.x, lt.y, rb.x, rb.y};
}

}  // namespace huemesh
