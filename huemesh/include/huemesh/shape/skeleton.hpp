#pragma once
// Skeletons of one-bit shapes: a thin line of pixels along the middle of a shape and the stroke
// width measured along it. Every pixel is judged once from the four straight runs of set pixels
// through it (horizontal, vertical and the two diagonals); there is no iterative thinning, so
// the time is proportional to the number of pixels whatever the stroke width.
//
//   skeleton::to_skeleton(image)     -> (skeleton, stroke widths)
//   BinaryImage::to_skeleton() const -> the same, forwarded here
//   Shape::to_skeleton() const       -> the same for the shape's image
//
// A pixel joins the skeleton when it is the middle pixel (the first of the two middle ones of
// an even run, in walking order) of its shortest run, ties going to horizontal, vertical,
// rising and then falling; a boundary pixel joins only where that run is one pixel long. Pixels
// left without a skeleton neighbour among their eight are dropped. The SampleStat holds the
// shortest run length of every remaining skeleton pixel, in row order.

#include <utility>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/shape/shape.hpp"
#include "huemesh/statistic.hpp"

namespace huemesh::skeleton {

// The skeleton of image and the stroke widths of its pixels in row order, as described above.
// Fatal: "image too large: width=<width>, height=<height>" above 65535 either way.
std::pair<BinaryImage, SampleStat> to_skeleton(const BinaryImage& image);

}  // namespace huemesh::skeleton
