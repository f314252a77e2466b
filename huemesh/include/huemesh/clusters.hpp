#pragma once
// Connected shapes of one-bit images, and their tracing into compound paths.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "huemesh/bound.hpp"
#include "huemesh/image/binary_image.hpp"
#include "huemesh/path/compound.hpp"
#include "huemesh/path/paths.hpp"
#include "huemesh/path/spline.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

namespace clusters {

struct Clusters;

// One connected shape: its pixel positions and their bounding rectangle.
struct Cluster {
  std::vector<PointI32> points;
  BoundingRect rect;

  friend bool operator==(const Cluster&, const Cluster&) = default;

  void add(std::int32_t x, std::int32_t y) {
    points.push_back({x, y});
    rect.add_x_y(x, y);
  }
  void offset(std::int32_t dx, std::int32_t dy) noexcept;
  // The cluster drawn into an image of its rectangle's size.
  // Fatal: the bit-write bounds error for a point outside the rectangle.
  BinaryImage to_binary_image() const;
  // Boundary pixels of to_binary_image, rectangle-relative, in row order.
  std::vector<PointI32> boundary() const;
  // The cluster broken at thin diagonal bridges.
  Clusters break_cluster() &&;
  void break_cluster_recursive(Clusters& output) &&;

  // The traced outline and holes in the coordinates of the image the cluster came from.
  CompoundPath to_compound_path(PathMode mode, double corner_threshold, double length_threshold,
                                std::size_t max_iterations, double splice_threshold) const;
  // The traced outline and holes of image's first shape, moved by offset.
  static CompoundPath image_to_compound_path(PointI32 offset, const BinaryImage& image,
                                             PathMode mode, double corner_threshold,
                                             double length_threshold, std::size_t max_iterations,
                                             double splice_threshold);
  static std::vector<PathI32> image_to_paths(const BinaryImage& image, PathMode mode);
  static std::vector<Spline> image_to_splines(const BinaryImage& image, double corner_threshold,
                                              double length_threshold, std::size_t max_iterations,
                                              double splice_threshold);
};

struct Clusters {
  std::vector<Cluster> clusters;
  BoundingRect rect;

  friend bool operator==(const Clusters&, const Clusters&) = default;

  void add_cluster(Cluster cluster);
};

}  // namespace clusters

}  // namespace huemesh
