#pragma once
// Polylines of integer or float points. A closed path repeats its first point as its last.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "huemesh/point.hpp"

namespace huemesh {

struct BinaryImage;

// How outlines become paths: the walked outline, the simplified polygon, or smoothed and fitted
// cubic curves.
enum class PathMode : std::uint8_t { None = 0, Polygon = 1, Spline = 2 };

template <class T>
struct Path {
  using Point = Point2<T>;

  std::vector<Point> path;

  friend bool operator==(const Path&, const Path&) = default;

  std::size_t len() const noexcept { return path.size(); }
  bool is_empty() const noexcept { return path.empty(); }
  void add(Point p) { path.push_back(p); }

  // Adds the offset to every point in place (integer points wrap in 32 bits).
  void offset(Point d) noexcept {
    for (Point& p : path) p = p + d;
  }

  // The same points with float coordinates (integer ones convert exactly).
  Path<double> to_path_f64() const {
    Path<double> out;
    out.path.reserve(path.size());
    for (const Point& p : path) out.path.push_back(to_point_f64(p));
    return out;
  }

  // The members below are each defined in the source file of their stage: path/walker.cpp,
  // path/simplify.cpp, path/smooth.cpp and path/reduce.cpp.
  //
  // walker.cpp: the walked outline of the shape that holds the image's first boundary pixel:
  // the start corner, every corner where the outline turns, and the start corner again; empty
  // for an image with no set pixel. Integer paths only.
  // Fatal (src/path/walker): "no way to go?", and the step-limit error "STUCK: shape should be
  // broken down first without diagonally connected component".
  static Path<std::int32_t> image_to_path_baseline(const BinaryImage& image, bool clockwise);
  // simplify.cpp: the baseline outline, simplified when mode is PathMode::Polygon. Integer paths
  // only.
  static Path<std::int32_t> image_to_path(const BinaryImage& image, bool clockwise, PathMode mode);

  // simplify.cpp: staircase removal, then penalty reduction; clockwise is the walking
  // direction. Integer paths only.
  Path<std::int32_t> simplify(bool clockwise) const;

  // smooth.cpp: subdivision smoothing that keeps corners (both flavours).
  // Fatal: "assertion failed: max_iterations > 0".
  Path<double> smooth(double corner_threshold, double outset_divisor, double max_segment_length,
                      std::size_t max_iterations) const;

  // reduce.cpp: the closed outline thinned at the tolerance (huemesh/path/reduce.hpp)
  // piecewise between its extreme points (first smallest x; last smallest y, largest x, largest
  // y), so those points stay; the result starts and ends at the first of them in path order.
  // Absent when both extents are below the tolerance or fewer than 4 points remain. Both
  // flavours.
  // Fatal (src/path/reduce): the index error for an empty path; "assertion failed:
  // self.path[0] == self.path[self.path.len() - 1]" for an open one.
  std::optional<Path> reduce(double tolerance) const;
};

using PathI32 = Path<std::int32_t>;
using PathF64 = Path<double>;

template <>
PathI32 PathI32::image_to_path_baseline(const BinaryImage& image, bool clockwise);
template <>
PathI32 PathI32::image_to_path(const BinaryImage& image, bool clockwise, PathMode mode);
template <>
PathI32 PathI32::simplify(bool clockwise) const;
template <>
PathF64 PathI32::smooth(double, double, double, std::size_t) const;
template <>
PathF64 PathF64::smooth(double, double, double, std::size_t) const;
template <>
std::optional<PathI32> PathI32::reduce(double tolerance) const;
template <>
std::optional<PathF64> PathF64::reduce(double tolerance) const;

}  // namespace huemesh
