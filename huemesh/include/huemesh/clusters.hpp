#pragma once
// Connected shapes of one-bit images (the scans are in clusters.cpp); their tracing into compound
// paths is the trace module's (huemesh/trace.hpp), reached through the Cluster members below.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "huemesh/bound.hpp"
#include "huemesh/image/binary_image.hpp"
#include "huemesh/path/compound.hpp"
#include "huemesh/path/paths.hpp"
#include "huemesh/path/spline.hpp"
#include "huemesh/point.hpp"
#include "huemesh/trace.hpp"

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

  // Tracing, through the trace module (huemesh/trace.hpp), which holds the code.
  //
  // The traced outline and holes in the coordinates of the image the cluster came from.
  CompoundPath to_compound_path(const trace::TraceSettings& settings) const;
  // The traced outline and holes of image's first shape, moved by offset.
  static CompoundPath image_to_compound_path(PointI32 offset, const BinaryImage& image,
                                             const trace::TraceSettings& settings);
  static std::vector<PathI32> image_to_paths(const BinaryImage& image, PathMode mode);
  static std::vector<Spline> image_to_splines(const BinaryImage& image,
                                              const trace::TraceSettings& settings);
};

struct Clusters {
  std::vector<Cluster> clusters;
  BoundingRect rect;

  friend bool operator==(const Clusters&, const Clusters&) = default;

  void add_cluster(Cluster cluster);
};

// A stretch of set pixels in one row: x0 to x1 - 1 of row y.
struct Run {
  std::int32_t y = 0;
  std::int32_t x0 = 0;
  std::int32_t x1 = 0;

  friend bool operator==(const Run&, const Run&) = default;
};

// The 4-connected shapes of a one-bit image held as runs of pixels instead of pixel lists:
// the same shapes, pixels and rectangles as to_clusters(false), in the same order. Made by
// to_run_clusters for the callers that only draw each shape again, so that a
// large shape costs its runs rather than a point per pixel.
struct RunClusters {
  struct Shape {
    std::size_t first = 0;  // index of the shape's first run in runs
    std::size_t count = 0;  // number of its runs
    std::size_t area = 0;   // number of its pixels
    BoundingRect rect;

    friend bool operator==(const Shape&, const Shape&) = default;
  };
  // Shape by shape; each shape's runs in row order, and from left to right within a row.
  std::vector<Run> runs;
  std::vector<Shape> shapes;

  std::span<const Run> runs_of(const Shape& shape) const noexcept {
    return std::span<const Run>(runs).subspan(shape.first, shape.count);
  }
  // The shape drawn into an image of its rectangle's size, as Cluster::to_binary_image draws
  // the same shape.
  BinaryImage to_binary_image(const Shape& shape) const;
};

// The connected shapes of the set pixels, 4-connected, or 8-connected with connect_diagonal,
// in the order the scan created them (BinaryImage::to_clusters forwards here).
// Fatal: "overflow" when the labels run out.
Clusters to_clusters(const BinaryImage& image, bool connect_diagonal);

// The same shapes as to_clusters(image, false), in the same order, each held as its runs of
// pixels (BinaryImage::to_run_clusters forwards here). Fatal: "overflow" exactly where
// to_clusters(image, false) runs out of labels.
RunClusters to_run_clusters(const BinaryImage& image);

}  // namespace clusters

}  // namespace huemesh
