#pragma once
// Nearest-pixel resampling of one-bit images: a square copy of a shape at a chosen size that
// can count the set pixels of a window, and whole-image resampling into new or existing images.

#include <cstddef>

#include "huemesh/bound.hpp"
#include "huemesh/image/binary_image.hpp"

namespace huemesh {

struct Sampler {
  BinaryImage image;  // size x size pixels

  friend bool operator==(const Sampler&, const Sampler&) = default;

  // new_with_size_crop at the larger of width and height, without crop.
  static Sampler new_(const BinaryImage& image);
  // new_with_size_crop without crop.
  static Sampler new_with_size(const BinaryImage& image, std::size_t size);
  // A size x size square of the image, or of its crop when the crop is not empty. A crop whose
  // width is the size is cut out unchanged, an uncropped square image of that size is copied,
  // anything else goes through resample_square_image.
  // Fatal: "assertion `left == right` failed\n  left: <crop width>\n right: <crop height>" when
  // the crop is not square.
  static Sampler new_with_size_crop(const BinaryImage& image, std::size_t size, BoundingRect crop);

  // The crop (the whole image when the crop is empty) centred in a square of its larger side,
  // sampled at the nearest pixel into size x size; parts of the square outside the image are
  // unset, so the aspect ratio is kept.
  static BinaryImage resample_square_image(const BinaryImage& image, BoundingRect crop,
                                           std::size_t size);
  // The whole image stretched to width x height.
  static BinaryImage resample_image(const BinaryImage& image, std::size_t width, std::size_t height);
  // The crop (the whole image when empty) stretched to width x height.
  static BinaryImage resample_image_with_crop(const BinaryImage& image, BoundingRect crop,
                                              std::size_t width, std::size_t height);
  // resample_image_with_crop_to_image_overlay with overlay false.
  static void resample_image_with_crop_to_image(const BinaryImage& source, BoundingRect crop,
                                                BinaryImage& destination,
                                                BoundingRect destination_rect);
  // The crop of the source stretched onto destination_rect of the destination, which must lie
  // inside the destination (it is not clipped). Overlay: only set source pixels act and nothing
  // is cleared; otherwise every pixel of the rectangle is written, unset where the source
  // position lies outside the source image. An empty or inverted rectangle changes nothing.
  // Fatal: "index out of bounds: <index> >= <bit count>" for a pixel past the destination's bits.
  static void resample_image_with_crop_to_image_overlay(const BinaryImage& source,
                                                        BoundingRect crop,
                                                        BinaryImage& destination,
                                                        BoundingRect destination_rect,
                                                        bool overlay);

  // Rectangle of the set pixels; (0, 0, 0, 0) when none is set.
  BoundingRect bounding_rect() const { return image.bounding_rect(); }
  // Number of set pixels with left <= x < right and top <= y < bottom; 0 for an empty window.
  // Each pixel is bit y * size + x. Fatal: the absent-value error when a bit lies past the image.
  std::size_t sample(std::size_t left, std::size_t top, std::size_t right, std::size_t bottom) const;
};

}  // namespace huemesh
