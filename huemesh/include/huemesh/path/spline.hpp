#pragma once
// A chain of cubic Bezier curves: the start point, then control 1, control 2 and end of every
// curve in turn (1 + 3n points).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "huemesh/path/paths.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

struct BinaryImage;

struct Spline {
  std::vector<PointF64> points;

  friend bool operator==(const Spline&, const Spline&) = default;

  static Spline new_(PointF64 start) { return Spline{{start}}; }
  // Appends one curve.
  void add(PointF64 control1, PointF64 control2, PointF64 end) {
    points.push_back(control1);
    points.push_back(control2);
    points.push_back(end);
  }
  std::size_t len() const noexcept { return points.size(); }

  // Windows of 4 points starting at 0, 3, 6, ... that fit in the list.
  std::vector<std::span<const PointF64>> get_control_points() const;

  // Path data: "M x y " then "C" and six numbers per curve, each followed by a blank, then "Z "
  // when closing; empty for fewer than 4 points.
  // Fatal (src/path/spline): "Invalid spline! Length must be 1+3n."
  std::string to_svg_string(bool close, PointF64 offset, std::optional<std::uint32_t> precision) const;
  void append_svg_string(std::string& out, bool close, PointF64 offset,
                         std::optional<std::uint32_t> precision) const;

  // The fitting (path/spline_fit.cpp); the rest is spline.cpp's.
  //
  // The closed spline of the outline of the image's first shape: walked, simplified, smoothed,
  // cut at splice points and fitted. The trace module (huemesh/trace.hpp) calls it with its
  // TraceSettings and an outset divisor of 8.
  static Spline from_image(const BinaryImage& image, bool clockwise, double corner_threshold,
                           double outset_divisor, double max_segment_length,
                           std::size_t max_iterations, double splice_threshold);
  // The closed spline of a closed float path.
  static Spline from_path_f64(const PathF64& path, double splice_threshold);
};

}  // namespace huemesh
