#pragma once
// A shape given by its pixels, and the boundary scanners that work on any one-bit image.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

struct SampleStat;

// Shape has no source file of its own: each group of members below names the file that defines
// it.
struct Shape {
  BinaryImage image;

  // Boundary scanners, in shape/geometry.cpp.
  //
  // The boundary image (exactly the boundary pixels set), the first boundary pixel in row
  // order, and the number of boundary pixels.
  static std::tuple<BinaryImage, std::optional<PointI32>, std::uint32_t>
  image_boundary_and_position_length(const BinaryImage& image);
  static BinaryImage image_boundary(const BinaryImage& image);
  // Positions of the boundary pixels in row order, or in column order when transpose is true.
  static std::vector<PointI32> image_boundary_list_transpose(const BinaryImage& image, bool transpose);
  static std::vector<PointI32> image_boundary_list(const BinaryImage& image) {
    return image_boundary_list_transpose(image, false);
  }

  // BinaryImage::to_skeleton of the shape's image (huemesh/shape/skeleton.hpp), in
  // shape/skeleton.cpp.
  std::pair<BinaryImage, SampleStat> to_skeleton() const;

  // Geometry tests (huemesh/shape/geometry.hpp) and the figures they draw, in
  // shape/geometry_figures.cpp. Each draws the ideal figure in an image of the
  // shape image's size w x h and accepts the shape when clustered_diff of the pixels where the
  // two differ stays within a share of w * h. The shape is only read.
  //
  // Not when |w - h| > max(w, h) / 4; otherwise is_ellipse.
  bool is_circle() const;
  // Not when w and h are both below 5, when either is 0, nor when two or more corner pixels
  // are set; otherwise against ellipse(w, h) within w * h / 2.
  // Fatal (src/image/binary_image): the absent-value error when the storage lacks a corner.
  bool is_ellipse() const;
  // Not when w and h are both below 3; otherwise against the triangle (0, h), (w / 2, 0),
  // (w, h) within w * h / 3.
  bool is_isosceles_triangle() const;
  // The walked outer outline reduced at min(w, h); its first four points are the corners of
  // the quadrilateral compared within w * h / 6. Not when there is no outline or the reduction
  // leaves none (the outline spans less than min(w, h) both ways).
  bool is_quadrilateral() const;

  // The disc of diameter min(w, h) about (w / 2, h / 2): offsets whose distance, rounded
  // half away from zero, is below min - min / 2.
  static BinaryImage circle(std::size_t width, std::size_t height);
  // The pixels (j, i) with sqrt(dx^2 / floor(w^2 / 4) + dy^2 / floor(h^2 / 4)) < 1, dx = j - w / 2
  // and dy = i - h / 2; empty when either size is 0 (or 1, whose quarter square is 0).
  static BinaryImage ellipse(std::size_t width, std::size_t height);
  // Whether the 4-connected clusters of a difference image weigh at most threshold: each adds
  // 3 * points - 2 * boundary points + 1, and the sum stops at the first excess.
  static bool clustered_diff(const BinaryImage& image, std::size_t threshold);
};

}  // namespace huemesh
