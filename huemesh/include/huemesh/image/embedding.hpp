#pragma once
// A 128 x 128 colour image as a coarse-to-fine byte string: the image pyramid from 1 x 1 to
// 128 x 128, each level's pixels as r, g, b bytes in centre spiral order, so that a prefix of the
// string describes the image at a lower resolution.

#include <cstdint>
#include <span>
#include <vector>

#include "huemesh/image/color_image.hpp"

namespace huemesh {

struct ImageEmbedding {
  std::vector<std::uint8_t> values;  // 65535 bytes when made by encode

  friend bool operator==(const ImageEmbedding&, const ImageEmbedding&) = default;

  // The pyramid of the image (each level's channels the floor of the mean of four pixels),
  // written smallest level first; alpha is not kept.
  // Fatal: "assertion `left == right` failed\n  left: <width>\n right: 128", then the same for
  // the height.
  static ImageEmbedding encode(ColorImage image);

  // The 128 x 128 image of the last 49152 bytes, every pixel opaque.
  // Fatal: "index out of bounds: the len is <len> but the index is 49151" for fewer bytes.
  ColorImage decode() const;

  // The 4 x 4 level: the 48 bytes at offsets 15 to 62.
  // Fatal: "range end index 63 out of range for slice of length <len>" for fewer than 63 bytes.
  std::span<const std::uint8_t> values_2nd() const;
};

}  // namespace huemesh
