#pragma once
// The outline of one region: the outer outline first, then its holes, each an integer path, a
// float path or a spline, written as one path-data string relative to its first point.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "huemesh/path/paths.hpp"
#include "huemesh/path/spline.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

// Tag 0 PathI32, 1 PathF64, 2 Spline.
using CompoundPathElement = std::variant<PathI32, PathF64, Spline>;

struct CompoundPath {
  std::vector<CompoundPathElement> elements;

  friend bool operator==(const CompoundPath&, const CompoundPath&) = default;

  void add_path_i32(PathI32 path) { elements.emplace_back(std::move(path)); }
  void add_path_f64(PathF64 path) { elements.emplace_back(std::move(path)); }
  void add_spline(Spline spline) { elements.emplace_back(std::move(spline)); }
  // Moves all elements of other to the end.
  void append(CompoundPath other);
  // Keeps only the first element.
  void remove_holes();

  // The path data relative to the first point of the first element, and offset plus that point.
  // Fatal: the index error when the first element has no point; the spline's length error.
  std::pair<std::string, PointF64> to_svg_string(bool close, PointF64 offset,
                                                 std::optional<std::uint32_t> precision) const;
  // The same, the text appended to out; returns the translate point.
  PointF64 append_svg_string(std::string& out, bool close, PointF64 offset,
                             std::optional<std::uint32_t> precision) const;

  // Every path element smoothed into a float path (max_iterations 10).
  // Fatal: a spline element is not implemented.
  CompoundPath smooth(double corner_threshold, double outset_divisor,
                      double max_segment_length) const;

  // Every path element reduced at the tolerance (Path::reduce), in order; an element that
  // reduces to nothing is left out. The input is unchanged.
  // Fatal (src/path/compound): "not implemented: reducing a spline element"; Path::reduce's
  // errors for an empty or open path.
  CompoundPath reduce(double tolerance) const;
};

}  // namespace huemesh
