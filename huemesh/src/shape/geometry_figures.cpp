// The figure tests of shapes and the reference figures they compare against.
#include "huemesh/shape/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>

#include "huemesh/clusters.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/path/compound.hpp"
#include "huemesh/shape/rasterizer.hpp"
#include "huemesh/trace.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

// The geometry module's name, as its other file reports it (see FatalError::file).
constexpr const char* kFatalErrorFile = "src/shape/geometry";

// A size as the figures take it: a signed 32-bit value (the low 32 bits).
std::int32_t as_i32(std::size_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Whether the shape differs from the figure by at most threshold.
bool matches(const BinaryImage& shape, const BinaryImage& figure, std::size_t threshold) {
  return Shape::clustered_diff(BinaryImage::diff(shape, figure), threshold);
}

// The pixel that a corner of the outline bounds on the side of the point (cx, cy) / 4: the
// outline runs along pixel edges, so a corner at x belongs to pixel x when the inside lies to
// its right and to pixel x - 1 when it lies to its left; likewise for y.
PointI32 inward_pixel(PointI32 corner, std::int64_t sum_x, std::int64_t sum_y) noexcept {
  const bool inside_left = 4 * static_cast<std::int64_t>(corner.x) > sum_x;
  const bool inside_up = 4 * static_cast<std::int64_t>(corner.y) > sum_y;
  return {inside_left ? wrapping_sub(corner.x, 1) : corner.x,
          inside_up ? wrapping_sub(corner.y, 1) : corner.y};
}

}  // namespace

bool Shape::is_circle() const {
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  const std::size_t difference = w > h ? w - h : h - w;
  if (difference > std::max(w, h) / 4) return false;
  return is_ellipse();
}

bool Shape::is_ellipse() const {
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  if (w < 5 && h < 5) return false;
  // An image without pixels has no corners to read and is no ellipse.
  if (w == 0 || h == 0) return false;
  // Read in this order: top left, top right, bottom right, bottom left.
  int corners = image.get_pixel(0, 0);
  corners += image.get_pixel(w - 1, 0);
  corners += image.get_pixel(w - 1, h - 1);
  corners += image.get_pixel(0, h - 1);
  if (corners > 1) return false;
  return matches(image, ellipse(w, h), w * h / 2);
}

bool Shape::is_isosceles_triangle() const {
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  if (w < 3 && h < 3) return false;
  BinaryImage triangle = BinaryImage::new_w_h(w, h);
  const std::int32_t wi = as_i32(w);
  const std::int32_t hi = as_i32(h);
  // The base corners lie one pixel past the image; only their in-image pixels are drawn.
  rasterize_triangle({PointI32{0, hi}, PointI32{wi / 2, 0}, PointI32{wi, hi}}, triangle);
  return matches(image, triangle, w * h / 3);
}

bool Shape::is_quadrilateral() const {
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  // The walked outline: the thresholds play no part outside spline mode.
  const trace::TraceSettings walked{.mode = PathMode::None,
                                    .corner_threshold = 0.0,
                                    .length_threshold = 0.0,
                                    .max_iterations = 0,
                                    .splice_threshold = 0.0};
  CompoundPath outline = trace::to_compound_path(PointI32{0, 0}, image, walked);
  outline.remove_holes();
  const CompoundPath reduced = outline.reduce(static_cast<double>(std::min(w, h)));
  // No outline (no set pixel), or one that spans less than the tolerance both ways, leaves no
  // four corners to compare: such a shape is no quadrilateral.
  if (reduced.elements.empty()) return false;
  const auto* path = std::get_if<PathI32>(&reduced.elements.front());
  if (path == nullptr) fatal("internal error: entered unreachable code", kFatalErrorFile);
  if (path->len() < 4) return false;
  const PointI32 p[4] = {path->path[0], path->path[1], path->path[2], path->path[3]};

  // The corners are pixel corners; the rasteriser wants pixels. Each corner gives the pixel it
  // bounds on the side of the corners' centre, which does not depend on where the outline
  // starts or which way it runs.
  std::int64_t sum_x = 0;
  std::int64_t sum_y = 0;
  for (const PointI32 q : p) {
    sum_x += q.x;
    sum_y += q.y;
  }
  PointI32 c[4];
  for (int i = 0; i < 4; ++i) c[i] = inward_pixel(p[i], sum_x, sum_y);

  BinaryImage quadrilateral = BinaryImage::new_w_h(w, h);
  rasterize_triangle({c[0], c[1], c[2]}, quadrilateral);
  rasterize_triangle({c[0], c[2], c[3]}, quadrilateral);
  return matches(image, quadrilateral, w * h / 6);
}

BinaryImage Shape::circle(std::size_t width, std::size_t height) {
  BinaryImage out = BinaryImage::new_w_h(width, height);
  const std::int32_t m = as_i32(std::min(width, height));
  const std::int32_t r = m / 2;
  const std::int32_t limit = m - r;
  const std::int32_t cx = as_i32(width) / 2;
  const std::int32_t cy = as_i32(height) / 2;
  for (std::int32_t dy = -r; dy <= r; ++dy) {
    for (std::int32_t dx = -r; dx <= r; ++dx) {
      const std::int32_t sq = wrapping_add(wrapping_mul(dx, dx), wrapping_mul(dy, dy));
      // std::round takes halves away from zero.
      if (std::round(std::sqrt(static_cast<double>(sq))) < static_cast<double>(limit)) {
        out.set_pixel_at({wrapping_add(cx, dx), wrapping_add(cy, dy)}, true);
      }
    }
  }
  return out;
}

BinaryImage Shape::ellipse(std::size_t width, std::size_t height) {
  BinaryImage out = BinaryImage::new_w_h(width, height);
  const std::int32_t w = as_i32(width);
  const std::int32_t h = as_i32(height);
  if (w <= 0 || h <= 0) return out;
  const double qw = static_cast<double>(wrapping_mul(w, w) >> 2);
  const double qh = static_cast<double>(wrapping_mul(h, h) >> 2);
  for (std::int32_t i = 0; i < h; ++i) {
    const double dy = static_cast<double>(i - h / 2);
    for (std::int32_t j = 0; j < w; ++j) {
      const double dx = static_cast<double>(j - w / 2);
      if (std::sqrt(dx * dx / qw + dy * dy / qh) < 1.0) {
        out.set_pixel(static_cast<std::size_t>(j), static_cast<std::size_t>(i), true);
      }
    }
  }
  return out;
}

bool Shape::clustered_diff(const BinaryImage& image, std::size_t threshold) {
  const clusters::Clusters found = image.to_clusters(false);
  std::uint64_t sum = 0;
  for (const clusters::Cluster& cluster : found.clusters) {
    const std::uint64_t points = cluster.points.size();
    const std::uint64_t boundary = cluster.boundary().size();
    sum += 3 * points - 2 * boundary + 1;
    if (sum > threshold) return false;
  }
  return true;
}

}  // namespace huemesh
