#pragma once
// A shape given by its pixels, and the boundary scanners that work on any one-bit image.

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

struct SampleStat;

struct Shape {
  BinaryImage image;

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

  // BinaryImage::to_skeleton of the shape's image (huemesh/shape/skeleton.hpp).
  std::pair<BinaryImage, SampleStat> to_skeleton() const;
};

}  // namespace huemesh
