/*
 * Integer rectangles whose right and bottom lie one past their last pixel: growing them by single
 * pixels or by other rectangles, testing points against the outline, stepping across it, walking
 * it as a list of points, and comparing rectangle centres. The outline counts the lines x == left,
 * x == right, y == top and y == bottom, so it rings the covered pixels. Every method that takes an
 * outline point first checks that p lies on it.
 */
#include "huemesh/bound.hpp"

#include <algorithm>

#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/bound";

// Stops fatally through check, with the expression as its message, when p is off the outline at
// tolerance 0.
void check_on_boundary(const BoundingRect& r, PointI32 p) {
  check(r.have_point_on_boundary(p, 0), "self.have_point_on_boundary(p, 0)", kFatalErrorFile);
}

}  // namespace

void BoundingRect::add_x_y(std::int32_t x, std::int32_t y) noexcept {
  const std::int32_t x1 = wrapping_add(x, 1);
  const std::int32_t y1 = wrapping_add(y, 1);
  // An empty rectangle takes the pixel alone: (3, 5) gives {3, 5, 4, 6}; adding (7, 5) next moves
  // only right, to 8.
  if (is_empty()) {
    *this = {x, y, x1, y1};
    return;
  }
  if (x < left) {
    left = x;
  } else if (x1 > right) {
    right = x1;
  }
  if (y < top) {
    top = y;
  } else if (y1 > bottom) {
    bottom = y1;
  }
}

void BoundingRect::merge(const BoundingRect& other) noexcept {
  // Empty rectangles on either side add nothing; otherwise each side takes the outer of the two
  // values.
  if (other.is_empty()) return;
  if (is_empty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

bool BoundingRect::have_point_on_boundary(PointI32 p, std::int32_t tolerance) const noexcept {
  // The tolerance stretches each edge past its ends: in {0, 0, 4, 4} with tolerance 1, (0, 5)
  // counts, while (1, 1) never does.
  const bool on_vertical = (p.x == left || p.x == right) && wrapping_sub(top, tolerance) <= p.y &&
                           p.y <= wrapping_add(bottom, tolerance);
  const bool on_horizontal = (p.y == top || p.y == bottom) &&
                             wrapping_sub(left, tolerance) <= p.x &&
                             p.x <= wrapping_add(right, tolerance);
  return on_vertical || on_horizontal;
}

bool BoundingRect::have_point_on_boundary_or_inside(PointI32 p,
                                                    std::int32_t tolerance) const noexcept {
  // Strict on all four sides, so points on the edges pass only through the outline test.
  return have_point_on_boundary(p, tolerance) ||
         (left < p.x && p.x < right && top < p.y && p.y < bottom);
}

PointI32 BoundingRect::get_closest_point_inside(PointI32 p) const {
  check_on_boundary(*this, p);
  check(wrapping_mul(width(), height()) > 1, "self.width() * self.height() > 1", kFatalErrorFile);
  // Each axis on which p lies on an edge steps one inward, so a corner moves diagonally: in {0, 0,
  // 4, 4}, (0, 4) gives (1, 3).
  const std::int32_t dx = p.x == left ? 1 : (p.x == right ? -1 : 0);
  const std::int32_t dy = p.y == top ? 1 : (p.y == bottom ? -1 : 0);
  return {wrapping_add(p.x, dx), wrapping_add(p.y, dy)};
}

PointI32 BoundingRect::get_closest_point_outside(PointI32 p) const {
  check_on_boundary(*this, p);
  // The mirror of the inward step: (0, 4) gives (-1, 5).
  const std::int32_t dx = p.x == left ? -1 : (p.x == right ? 1 : 0);
  const std::int32_t dy = p.y == top ? -1 : (p.y == bottom ? 1 : 0);
  return {wrapping_add(p.x, dx), wrapping_add(p.y, dy)};
}

std::vector<PointI32> BoundingRect::get_boundary_points_from(PointI32 p, bool clockwise) const {
  check_on_boundary(*this, p);
  std::vector<PointI32> out{p};
  // The first step goes up on the left edge, right on the top, down on the right and left along
  // the bottom; counter-clockwise reverses it.
  std::int32_t dx = -1;
  std::int32_t dy = 0;
  if (p.x == left) {
    dx = 0;
    dy = -1;
  } else if (p.y == top) {
    dx = 1;
    dy = 0;
  } else if (p.x == right) {
    dx = 0;
    dy = 1;
  }
  const PointI32 dir = clockwise ? PointI32{dx, dy} : PointI32{wrapping_neg(dx), wrapping_neg(dy)};
  PointI32 next = p + dir;
  // At a corner the first step leaves the outline, so it turns (dx, dy) into (-dy, dx): up at the
  // top-left corner becomes right.
  if (!have_point_on_boundary(next, 0)) next = {wrapping_sub(p.x, dy), wrapping_add(p.y, dx)};

  // A rectangle one pixel wide has both of its long edges one step apart, so the horizontal
  // neighbour is an outline point too; it is taken only at the top and bottom edges, where the
  // walk must cross over.
  const bool narrow = width() == 1;
  PointI32 prev = p;
  PointI32 current = next;
  // Each later step takes the first of right, left, down and up that lies on the outline and is
  // not the previous point; the walk ends back at p, which is listed once.
  while (current != p) {
    out.push_back(current);
    const PointI32 candidates[4] = {{wrapping_add(current.x, 1), current.y},
                                    {wrapping_sub(current.x, 1), current.y},
                                    {current.x, wrapping_add(current.y, 1)},
                                    {current.x, wrapping_sub(current.y, 1)}};
    PointI32 following = current;
    for (int k = 0; k < 4; ++k) {
      const PointI32 c = candidates[k];
      if (c == prev || !have_point_on_boundary(c, 0)) continue;
      if (narrow && k < 2 && current.y != top && current.y != bottom) continue;
      following = c;
      break;
    }
    // With no such neighbour, following stays at current and the walk stops fatally with the
    // equality assertion.
    if (following == out.back()) {
      fatal("assertion `left != right` failed\n  left: " + debug_string(following) +
                "\n right: " + debug_string(out.back()),
            kFatalErrorFile);
    }
    prev = current;
    current = following;
  }
  return out;
}

std::int32_t BoundingRect::sq_dist(const BoundingRect& other) const noexcept {
  // The centres are rounded down by the arithmetic shift, and the result wraps. For example, {0,
  // 0, 4, 4} and {6, 0, 10, 4} have centres (2, 2) and (8, 2), which gives 36.
  const std::int32_t cx = wrapping_add(left, right) >> 1;
  const std::int32_t cy = wrapping_add(top, bottom) >> 1;
  const std::int32_t ox = wrapping_add(other.left, other.right) >> 1;
  const std::int32_t oy = wrapping_add(other.top, other.bottom) >> 1;
  const std::int32_t dx = wrapping_sub(cx, ox);
  const std::int32_t dy = wrapping_sub(cy, oy);
  return wrapping_add(wrapping_mul(dx, dx), wrapping_mul(dy, dy));
}

}  // namespace huemesh
