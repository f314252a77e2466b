#pragma once
// Cubic Bezier approximations of quarter circles and whole circles.

#include <array>
#include <cstdint>
#include <vector>

#include "huemesh/point.hpp"

namespace huemesh {

// The quarter circle from p0 to p2 that turns around the corner p1, as start, control 1,
// control 2 and end. The leg p0 -> p1 must be horizontal or vertical; the radius is
// |p2.x - p0.x|. For radius 1 about the origin, from the top to the right (y down), the ends
// lie 1.00005519 from the centre and the controls at (0.55342686, -0.99873585) and
// (0.99873585, -0.55342686).
// Fatal (src/shape/arc): "What is (<sx>,<sy>)?" with the signs of p1 - p0 when the leg is
// slanted or of length 0.
std::array<PointF64, 4> circular_arc(PointI32 p0, PointI32 p1, PointI32 p2);

// The closed spline of four quarter arcs inscribed in the square of side diameter whose
// top-left corner is given: 13 points, clockwise from the top centre. With k = diameter / 2 the
// centre is at corner + (k, k), so the right half is one unit wider for an odd diameter.
// Fatal (src/shape/arc): "What is (0,0)?" for a diameter of 0 or 1.
std::vector<PointF64> approximate_circle_with_spline(PointI32 top_left, std::int32_t diameter);

}  // namespace huemesh
