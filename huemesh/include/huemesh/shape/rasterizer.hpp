#pragma once
// Triangles with integer corners turned into the pixels they cover: the three edges are drawn
// with Bresenham's algorithm and every row is filled between its leftmost and rightmost edge
// pixel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

using Triangle = std::array<PointI32, 3>;

// The pixels of a segment from start to end, both included, one per step of the major axis.
// The pixels depend on the drawing direction. Coordinates are expected well inside the 32-bit
// range (the doubled error term must not overflow).
struct BresenhamIterator {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t step_x = 0;
  std::int32_t step_y = 0;
  std::int32_t error = 0;
  std::int32_t delta_x = 0;
  std::int32_t delta_y = 0;
  std::int32_t end_x = 0;
  std::int32_t end_y = 0;
  bool x_major = false;  // a 45-degree segment or a single point is not x-major

  static BresenhamIterator new_(PointI32 start, PointI32 end) noexcept;
  // The next pixel, or absent past the end point.
  std::optional<PointI32> next() noexcept;
};

// The covered pixels row by row, each row from its smallest to its largest edge-pixel x.
struct TriangleRasterizer {
  std::vector<PointI32> points;  // edge pixels sorted by y, then x
  bool in_span = false;
  std::int32_t x = 0;
  std::int32_t span_end = 0;
  std::int32_t y = 0;
  std::size_t index = 0;

  // The next covered pixel, or absent when the triangle is exhausted.
  std::optional<PointI32> next() noexcept;
};

// The rasteriser of a triangle, before its first pixel. The edges are drawn p1 -> p2, p0 -> p2,
// p0 -> p1, so the order of the corners can change the pixels.
TriangleRasterizer walk_triangle(const Triangle& triangle);

// Sets every covered pixel that lies inside the image; never clears a pixel.
void rasterize_triangle(const Triangle& triangle, BinaryImage& image);

}  // namespace huemesh
