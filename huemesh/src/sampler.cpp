/*
 * Builds a square binary image of a requested side from a source image, optionally through a
 * square crop, and counts set pixels in rectangles of that image. Resampling picks the nearest
 * pixel by truncation: destination row i of n reads source row offset + extent*i/n, and source
 * positions outside the image read as unset. new_with_size_crop takes a plain crop, a copy, or
 * resample_square_image, which centres a non-square source inside a square. sample then reads the
 * stored image, using its width as the row stride.
 */
#include "huemesh/sampler.hpp"

#include <algorithm>

#include "huemesh/fatal.hpp"
#include "huemesh/wrap.hpp"
#include "image/bit_rows.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/sampler";

// An empty crop stands for the whole image, so callers pass BoundingRect{} for no crop.
BoundingRect source_rect(const BinaryImage& image, BoundingRect crop) noexcept {
  if (!crop.is_empty()) return crop;
  return {0, 0, static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height)};
}

// Position `offset + (extent * i) / count`, truncating toward zero. The product is formed in 64
// bits: in 32 bits it wraps for extents and counts near 46341 and sends rows and columns of
// ordinary large images outside the source.
std::int32_t scaled(std::int32_t offset, std::int32_t extent, std::int32_t i, std::int32_t count) noexcept {
  // With extent 10 and count 4, i = 0..3 gives 0, 2, 5 and 7: each step truncates, so shrinking
  // skips source rows and enlarging repeats them.
  const std::int64_t q = static_cast<std::int64_t>(extent) * i / count;
  return wrapping_add(offset, static_cast<std::int32_t>(q));
}

bool source_pixel(const BinaryImage& image, std::int32_t x, std::int32_t y) {
  return image.get_pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
}

}  // namespace

// The default side is the larger dimension, so a non-square image is padded with unset pixels to a
// square rather than shrunk.
Sampler Sampler::new_(const BinaryImage& image) {
  return new_with_size_crop(image, std::max(image.width, image.height), BoundingRect{});
}

Sampler Sampler::new_with_size(const BinaryImage& image, std::size_t size) {
  return new_with_size_crop(image, size, BoundingRect{});
}

Sampler Sampler::new_with_size_crop(const BinaryImage& image, std::size_t size, BoundingRect crop) {
  // Only square crops are accepted; unequal width and height are fatal.
  check_eq(crop.width(), crop.height(), kFatalErrorFile);
  // A square crop already at the requested side needs no scaling, and an uncropped image already
  // square at that side is kept as it is; anything else is resampled.
  if (!crop.is_empty() && crop.width() >= 0 && size == static_cast<std::size_t>(crop.width())) {
    return {image.crop_with_rect(crop)};
  }
  if (crop.is_empty() && size == image.width && size == image.height) return {image};
  return {resample_square_image(image, crop, size)};
}

BinaryImage Sampler::resample_square_image(const BinaryImage& image, BoundingRect crop,
                                           std::size_t size) {
  BinaryImage out = BinaryImage::new_w_h(size, size);
  const BoundingRect rect = source_rect(image, crop);
  const std::int32_t w = rect.width();
  const std::int32_t h = rect.height();
  const std::int32_t m = std::max(w, h);
  // Centring: the shorter side is widened to m by moving its start back by half the difference, so
  // a source 6 wide and 2 high gives m = 6 and a top moved up by 2.
  const std::int32_t left = wrapping_sub(rect.left, wrapping_sub(m, w) / 2);
  const std::int32_t top = wrapping_sub(rect.top, wrapping_sub(m, h) / 2);
  const auto n = static_cast<std::int32_t>(size);
  // A size whose int32 value is not positive returns the image as allocated.
  if (n <= 0) return out;
  const auto iw = static_cast<std::int32_t>(image.width);
  const auto ih = static_cast<std::int32_t>(image.height);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t y = scaled(top, m, i, n);
    if (y < 0 || y >= ih) continue;  // the new image is unset already
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t x = scaled(left, m, j, n);
      // Pixels are only ever set here, because the fresh image starts all unset; the index is
      // row-major with stride size.
      if (x >= 0 && x < iw && source_pixel(image, x, y)) {
        out.pixels.set_unchecked(static_cast<std::size_t>(i) * size + static_cast<std::size_t>(j), true);
      }
    }
  }
  return out;
}

BinaryImage Sampler::resample_image(const BinaryImage& image, std::size_t width, std::size_t height) {
  return resample_image_with_crop(image, BoundingRect{}, width, height);
}

BinaryImage Sampler::resample_image_with_crop(const BinaryImage& image, BoundingRect crop,
                                              std::size_t width, std::size_t height) {
  BinaryImage out = BinaryImage::new_w_h(width, height);
  const BoundingRect dest{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  resample_image_with_crop_to_image_overlay(image, crop, out, dest, false);
  return out;
}

void Sampler::resample_image_with_crop_to_image(const BinaryImage& source, BoundingRect crop,
                                                BinaryImage& destination,
                                                BoundingRect destination_rect) {
  resample_image_with_crop_to_image_overlay(source, crop, destination, destination_rect, false);
}

// Stretches each axis of the source rectangle separately onto destination_rect. With overlay only
// set source pixels are copied and the rest of the destination is kept, so several sources can be
// stacked; without it every covered destination pixel is overwritten, and positions outside the
// source are cleared.
void Sampler::resample_image_with_crop_to_image_overlay(const BinaryImage& source,
                                                        BoundingRect crop,
                                                        BinaryImage& destination,
                                                        BoundingRect destination_rect,
                                                        bool overlay) {
  const BoundingRect rect = source_rect(source, crop);
  const std::int32_t sw = rect.width();
  const std::int32_t sh = rect.height();
  const std::int32_t dw = destination_rect.width();
  const std::int32_t dh = destination_rect.height();
  if (dh <= 0 || dw <= 0) return;
  const auto iw = static_cast<std::int32_t>(source.width);
  const auto ih = static_cast<std::int32_t>(source.height);
  const auto dest_width = static_cast<std::int64_t>(destination.width);
  for (std::int32_t i = 0; i < dh; ++i) {
    const std::int32_t y = scaled(rect.top, sh, i, dh);
    const bool row_inside = y >= 0 && y < ih;
    // An overlay skips rows outside the source, since they could only write unset pixels.
    if (overlay && !row_inside) continue;
    // Sign-extended destination index in wrapping 64-bit arithmetic: a rectangle reaching above
    // or left of the image gives a huge index and the bounds error.
    const std::int64_t row_start =
        wrapping_add(wrapping_mul(static_cast<std::int64_t>(wrapping_add(destination_rect.top, i)),
                                  dest_width),
                     static_cast<std::int64_t>(destination_rect.left));
    for (std::int32_t j = 0; j < dw; ++j) {
      const std::int32_t x = scaled(rect.left, sw, j, dw);
      const bool inside = row_inside && x >= 0 && x < iw;
      const auto index = static_cast<std::size_t>(wrapping_add(row_start, static_cast<std::int64_t>(j)));
      if (overlay) {
        if (inside && source_pixel(source, x, y)) destination.pixels.set(index, true);
      } else {
        destination.pixels.set(index, inside && source_pixel(source, x, y));
      }
    }
  }
}

// Counts set pixels in the half-open rectangle [left, right) by [top, bottom), row by row through
// the bit-row popcount; an empty or inverted range returns 0.
std::size_t Sampler::sample(std::size_t left, std::size_t top, std::size_t right,
                            std::size_t bottom) const {
  if (left >= right || top >= bottom) return 0;
  const std::size_t size = image.width;
  std::size_t n = 0;
  for (std::size_t y = top; y < bottom; ++y) {
    const std::size_t begin = y * size + left;
    const std::size_t end = y * size + right;
    // A row ending past the pixel buffer is fatal rather than read.
    if (end > image.pixels.len()) fatal_absent(kFatalErrorFile);
    n += bit_rows::count_set_bits(image.pixels, begin, end);
  }
  return n;
}

}  // namespace huemesh
