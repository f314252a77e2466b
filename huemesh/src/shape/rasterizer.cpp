/*
 * Fills triangles by walking their edges. BresenhamIterator yields each pixel of a segment from
 * start to end inclusive. walk_triangle gathers the pixels of all three edges and sorts them by
 * row, then column. TriangleRasterizer::next turns each row's points into one run from its
 * leftmost to its rightmost x, and rasterize_triangle sets every pixel that run yields.
 */
#include "huemesh/shape/rasterizer.hpp"

#include <algorithm>

#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

void append_segment(std::vector<PointI32>& out, PointI32 start, PointI32 end) {
  BresenhamIterator it = BresenhamIterator::new_(start, end);
  while (const auto p = it.next()) out.push_back(*p);
}

}  // namespace

BresenhamIterator BresenhamIterator::new_(PointI32 start, PointI32 end) noexcept {
  BresenhamIterator it;
  it.x = start.x;
  it.y = start.y;
  const std::int32_t dx = wrapping_sub(end.x, start.x);
  const std::int32_t dy = wrapping_sub(end.y, start.y);
  // A zero difference steps by -1; when start equals end, the first call yields start and the next
  // one stops.
  it.step_x = dx > 0 ? 1 : -1;
  it.step_y = dy > 0 ? 1 : -1;
  it.delta_x = wrapping_abs(dx);
  it.delta_y = wrapping_abs(dy);
  it.end_x = end.x;
  it.end_y = end.y;
  // The axis with the larger difference advances once per call, and the other moves when twice the
  // accumulated error reaches that difference; ties go to y.
  it.x_major = it.delta_x > it.delta_y;
  return it;
}

std::optional<PointI32> BresenhamIterator::next() noexcept {
  if (x_major) {
    if ((step_x < 0 && x < end_x) || (step_x > 0 && x > end_x)) return std::nullopt;
    const PointI32 p{x, y};
    error = wrapping_add(error, delta_y);
    if (wrapping_mul(2, error) >= delta_x) {
      y = wrapping_add(y, step_y);
      error = wrapping_sub(error, delta_x);
    }
    x = wrapping_add(x, step_x);
    return p;
  }
  if ((step_y < 0 && y < end_y) || (step_y > 0 && y > end_y)) return std::nullopt;
  const PointI32 p{x, y};
  error = wrapping_add(error, delta_x);
  if (wrapping_mul(2, error) >= delta_y) {
    x = wrapping_add(x, step_x);
    error = wrapping_sub(error, delta_y);
  }
  y = wrapping_add(y, step_y);
  return p;
}

std::optional<PointI32> TriangleRasterizer::next() noexcept {
  if (in_span) {
    if (x < span_end) {
      const PointI32 p{x, y};
      x = wrapping_add(x, 1);
      return p;
    }
    in_span = false;
    ++index;
  }
  const std::size_t n = points.size();
  if (index >= n) return std::nullopt;
  const PointI32 first = points[index];
  // A row with a single point, or the last point, is yielded alone.
  if (index + 1 == n || points[index + 1].y != first.y) {
    ++index;
    return first;
  }
  // Walk the row: a greater x opens a span up to it; equal x values are passed over.
  const std::int32_t current = first.x;
  while (index + 1 < n && points[index + 1].y == first.y) {
    if (points[index + 1].x > current) {
      in_span = true;
      span_end = points[index + 1].x;
      y = first.y;
      // Example: row x values 2, 2, 5 yield 2, then 3 and 4 from the span, then 5 once the span
      // ends at that point.
      x = wrapping_add(current, 1);
      return PointI32{current, first.y};
    }
    ++index;
  }
  ++index;  // the first point of the next row, or the end
  return PointI32{current, first.y};
}

TriangleRasterizer walk_triangle(const Triangle& triangle) {
  TriangleRasterizer r;
  append_segment(r.points, triangle[1], triangle[2]);
  append_segment(r.points, triangle[0], triangle[2]);
  append_segment(r.points, triangle[0], triangle[1]);
  // next relies on this row order; a point shared by two edges ends up next to its copy and is
  // passed over.
  std::stable_sort(r.points.begin(), r.points.end(), [](PointI32 a, PointI32 b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return r;
}

void rasterize_triangle(const Triangle& triangle, BinaryImage& image) {
  TriangleRasterizer r = walk_triangle(triangle);
  while (const auto p = r.next()) image.set_pixel_safe(p->x, p->y, true);
}

}  // namespace huemesh
