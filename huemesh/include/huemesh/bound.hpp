#pragma once
// Integer and float rectangles. An integer rectangle bounds pixels: left and top inclusive,
// right and bottom exclusive; its outline runs along pixel edges.

#include <cstdint>
#include <vector>

#include "huemesh/point.hpp"

namespace huemesh {

struct BoundingRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  friend bool operator==(const BoundingRect&, const BoundingRect&) = default;

  // right - left and bottom - top, wrapping in 32 bits.
  constexpr std::int32_t width() const noexcept { return wrapping_sub(right, left); }
  constexpr std::int32_t height() const noexcept { return wrapping_sub(bottom, top); }
  // Empty only when both left == right and top == bottom.
  constexpr bool is_empty() const noexcept { return left == right && top == bottom; }

  // Grows the rectangle to take in pixel (x, y); an empty rectangle becomes (x, y, x+1, y+1).
  void add_x_y(std::int32_t x, std::int32_t y) noexcept;
  // Union with other; empty rectangles change nothing or are replaced.
  void merge(const BoundingRect& other) noexcept;

  // Whether p lies on the outline, the four edges lengthened (never moved) by the tolerance.
  bool have_point_on_boundary(PointI32 p, std::int32_t tolerance) const noexcept;
  bool have_point_on_boundary_or_inside(PointI32 p, std::int32_t tolerance) const noexcept;
  // The neighbouring point one step inside the rectangle from an outline point.
  // Fatal: "assertion failed: self.have_point_on_boundary(p, 0)",
  //        "assertion failed: self.width() * self.height() > 1".
  PointI32 get_closest_point_inside(PointI32 p) const;
  // The neighbouring point one step outside. Fatal: the outline assertion above.
  PointI32 get_closest_point_outside(PointI32 p) const;
  // The outline walked from p, clockwise on screen or against it; p is not repeated at the end.
  // Fatal: the outline assertion; the not-equal assertion when the walk cannot go on (zero width
  // or height). Rectangles one pixel wide and two or more high are walked correctly.
  std::vector<PointI32> get_boundary_points_from(PointI32 p, bool clockwise) const;
  // Squared distance of the centres (halves rounded toward minus infinity), wrapping.
  std::int32_t sq_dist(const BoundingRect& other) const noexcept;
};

struct BoundingRectF64 {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  friend bool operator==(const BoundingRectF64&, const BoundingRectF64&) = default;

  static constexpr BoundingRectF64 new_xy_wh(double x, double y, double w, double h) noexcept {
    return {x, y, x + w, y + h};
  }
};

}  // namespace huemesh
