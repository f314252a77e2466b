#pragma once
// Smoothing of closed polygons by subdivision that keeps corners, and the cutting of a smoothed
// polygon into runs fitted with one cubic curve each.
//
// A closed path of length len has the distinct points 0 .. n - 1, n = len - 1 (the last point
// repeats the first); every operation here treats them cyclically. The turn at a distinct point
// runs from the direction of its incoming segment to that of its outgoing one and lies in
// (-pi, pi], positive clockwise on screen; a zero-length segment gives a not-a-number turn,
// which passes no comparison.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "huemesh/path/paths.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

// One subdivision pass: the new closed path, one corner flag per distinct point of it, and
// whether no inserted point lies farther than the segment limit from either end of its segment.
struct SubdividedPath {
  PathF64 path;
  std::vector<bool> corners;
  bool can_terminate = true;
};

struct SubdivideSmooth {
  // One flag per distinct point: true where |turn| >= threshold. Integer paths form their
  // differences and squared lengths in wrapping 32-bit arithmetic.
  // Fatal (src/path/smooth): "range out of bounds: the path has no point".
  static std::vector<bool> find_corners(const PathI32& path, double threshold);
  static std::vector<bool> find_corners(const PathF64& path, double threshold);

  // Splits every segment longer than max_segment_length whose neighbours are both shorter than
  // twice it and whose ends are not both corners, inserting a point pushed outward by
  // 1 / outset_divisor of the distance between the segment's midpoint and the midpoint of the
  // outer neighbours. Corners never move; inserted points are never corners.
  // Fatal (src/path/smooth): the range error for an empty path; the index error for a path of
  // one point, or for fewer corner flags than distinct points.
  static SubdividedPath subdivide_keep_corners(const PathF64& path,
                                               const std::vector<bool>& corners,
                                               double outset_divisor, double max_segment_length);

  // One flag per distinct point: true at an inflection (the turn's sign bit differs from the
  // previous turn's; never at point 0) or where the turn accumulated since the last flag
  // reaches the threshold in magnitude.
  // Fatal (src/path/smooth): the range error for an empty path.
  static std::vector<bool> find_splice_points(const PathF64& path, double threshold);

  // One cubic curve (start, control 1, control 2, end) through the run: the first curve fitted
  // within 10.0, moved to start and end exactly at the run's first and last point, with
  // crossing handles pulled to the intersection of the two handle lines. Four zero points for
  // a run of fewer than two points.
  static std::array<PointF64, 4> fit_points_with_bezier(std::span<const PointF64> points);
};

}  // namespace huemesh
