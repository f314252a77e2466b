#pragma once
// Thinning of polylines to the points that matter at a tolerance: a radial-distance pass that
// drops points close to the last one kept, then Douglas-Peucker. Path::reduce and
// CompoundPath::reduce (declared with their types) apply it to closed outlines.

#include <cstddef>
#include <span>
#include <vector>

#include "huemesh/point.hpp"

namespace huemesh::path {

// The points kept at the tolerance (in pixels): the first and last always, and the points
// farther than the tolerance from the reduced line. Fewer than 3 points, or a tolerance of
// exactly 0, give an unchanged copy. The radial pass drops a point whose squared distance to the
// last kept point is at most 0.5 * tolerance^2 (integer points: the squared distance formed in
// wrapping 32-bit arithmetic); the Douglas-Peucker pass keeps a point whose squared distance to
// the segment is above tolerance^2 (integer points converted to floats first). A single point
// left by the radial pass comes back twice.
std::vector<PointI32> reduce(std::span<const PointI32> points, double tolerance);
std::vector<PointF64> reduce(std::span<const PointF64> points, double tolerance);

// One Douglas-Peucker step over the points strictly between first and last: appends to out, in
// path order, every point whose squared distance to its enclosing chord is above threshold (a
// squared distance; ties keep the earlier point). Requires first and last inside points (the
// index error otherwise, once a point between them is read).
// Fatal (src/path/reduce): the index error for an index outside points.
void simplify_dp_step(std::span<const PointI32> points, std::size_t first, std::size_t last,
                      double threshold, std::vector<PointI32>& out);
void simplify_dp_step(std::span<const PointF64> points, std::size_t first, std::size_t last,
                      double threshold, std::vector<PointF64>& out);

}  // namespace huemesh::path
