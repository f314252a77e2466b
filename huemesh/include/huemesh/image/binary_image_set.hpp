#pragma once
// Set operations and scores of one-bit images. The BinaryImage members of the same names
// forward here.

#include <cstddef>
#include <cstdint>

#include "huemesh/image/binary_image.hpp"

namespace huemesh::binary_image_set {

// Set operations of two images of the same size. They combine the byte forms of the bit
// vectors, so the result has a's width and height and a's bit count rounded up to a multiple
// of 8; bytes of a beyond b's pass unchanged.
// Fatal: "assertion `left == right` failed\n  left: <a.width>\n right: <b.width>" for
// different widths, then the same for the heights.
//
// a exclusive-or b: the pixels where the two differ.
BinaryImage diff(const BinaryImage& a, const BinaryImage& b);
// a or b ("union" is a C++ keyword).
BinaryImage union_(const BinaryImage& a, const BinaryImage& b);
// a and b.
BinaryImage intersect(const BinaryImage& a, const BinaryImage& b);
// The number of bits set in diff(a, b), rounding bits included, without building it.
std::size_t diff_and_count(const BinaryImage& a, const BinaryImage& b);

// An image of (width + s) x (height + s) in which every set pixel (x, y) stamps the disc of
// offsets dx, dy in [-r, r - 1] with floor(sqrt(dx^2 + dy^2)) < r, r = s / 2, centred at
// (x + r, y + r); clear for s below 2.
// Fatal: the absent-value error when the storage holds fewer than width * height bits.
BinaryImage stroke(const BinaryImage& image, std::uint32_t s);

// How much the image's 4-connected shapes weigh against a reference area: the sum over the
// shapes of points * skeleton samples * whole mean stroke width * 65536 / perimeter, divided
// by reference_area * width, all in wrapping unsigned 64-bit arithmetic. Shapes stop being
// added once the sum reaches threshold * reference_area * width.
// Fatal: "attempt to divide by zero" when reference_area or the width is 0.
std::size_t significance(const BinaryImage& image, std::size_t reference_area,
                         std::uint32_t threshold);
// significance of diff(a, b) against a's area, threshold 4294967295, low 32 bits.
// Fatal: the size assertions of diff; "attempt to divide by zero" when a has no set bit.
std::uint32_t clustered_diff(const BinaryImage& a, const BinaryImage& b);

}  // namespace huemesh::binary_image_set
