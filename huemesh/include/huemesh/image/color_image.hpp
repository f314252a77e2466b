#pragma once
// RGBA image of 8-bit channels: 4 bytes a pixel (r, g, b, a), rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>
#include <vector>

#include "huemesh/color.hpp"
#include "huemesh/image/binary_image.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

struct ColorImage {
  std::vector<std::uint8_t> pixels;
  std::size_t width = 0;
  std::size_t height = 0;

  friend bool operator==(const ColorImage&, const ColorImage&) = default;

  // All pixels (0, 0, 0, 0). Fatal: "capacity overflow" when width * height * 4 does not fit.
  static ColorImage new_w_h(std::size_t width, std::size_t height);

  // The pixel at byte (x + y * width) * 4; only the byte index is tested, so an x beyond the
  // width reads into the next row.
  // Fatal: "index out of bounds: the len is <len> but the index is <index>".
  Color get_pixel(std::size_t x, std::size_t y) const;
  // Writes r, g, b, a in that order, each after its own index test (same fatal error).
  void set_pixel(std::size_t x, std::size_t y, Color color);
  // Absent outside the image (coordinates compared with the size as signed 32-bit values).
  std::optional<Color> get_pixel_safe(std::int32_t x, std::int32_t y) const;
  std::optional<Color> get_pixel_at_point_safe(PointI32 p) const { return get_pixel_safe(p.x, p.y); }
  Color sample_pixel_at(float x, float y) const;
  std::optional<Color> sample_pixel_at_safe(float x, float y) const;

  // Whether the pixel bytes hold all width * height pixels, so that loops over them may read
  // unchecked (width * height wraps like the unsigned arithmetic it is).
  bool pixels_cover_size() const noexcept { return pixels.size() / 4 >= width * height; }

  // The pixel with byte offset index * 4, unchecked: for loops that proved their bounds.
  Color pixel_unchecked(std::size_t index) const noexcept {
    const std::uint8_t* p = pixels.data() + index * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  // A one-bit image of the same size, set where pred(pixel) holds; pred is called once per pixel
  // in row order.
  template <class Pred>
  BinaryImage to_binary_image(Pred&& pred) const {
    BinaryImage out = BinaryImage::new_w_h(width, height);
    const std::size_t n = width * height;
    if (!pixels_cover_size()) {
      // Bytes missing for the declared size: visit through the checked accessor so that the
      // first missing pixel raises the bounds error.
      for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
          if (pred(get_pixel(x, y))) out.pixels.set_unchecked(y * width + x, true);
        }
      }
      return out;
    }
    // A block of 32 pixels at a time, written once; the full blocks in a loop of fixed length
    // that the compiler can unroll.
    const std::span<std::uint32_t> blocks = out.pixels.blocks_mut();
    const std::size_t full = n / 32;
    for (std::size_t b = 0; b < full; ++b) {
      std::uint32_t word = 0;
      for (std::uint32_t j = 0; j < 32; ++j) {
        word |= static_cast<std::uint32_t>(pred(pixel_unchecked(b * 32 + j)) ? 1u : 0u) << j;
      }
      blocks[b] = word;
    }
    if (full * 32 < n) {
      std::uint32_t word = 0;
      for (std::size_t i = full * 32; i < n; ++i) {
        if (pred(pixel_unchecked(i))) word |= 1u << (i - full * 32);
      }
      blocks[full] = word;
    }
    return out;
  }
};

// Bilinear sample at (x, y) in 32-bit float arithmetic, clamped to 0..255 and truncated.
// Fatal: the bounds error of get_pixel.
Color bilinear_interpolate(const ColorImage& image, float x, float y);
// Absent for a negative (or negative-zero) coordinate or one beyond the last pixel.
std::optional<Color> bilinear_interpolate_safe(const ColorImage& image, float x, float y);

// The colours of pixel indices position .. end - 1 of an image that outlives the iterator.
struct ColorImageIter {
  const ColorImage* image = nullptr;
  std::size_t position = 0;
  std::size_t end = 0;

  // Fatal: the bounds error when a pixel's bytes are missing.
  std::optional<Color> next();
};

}  // namespace huemesh
