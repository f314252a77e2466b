/*
 * Turns a 128x128 image into a pyramid made by repeated halving (128, 64, ..., 1). It stores the
 * RGB bytes of every level from the 1x1 top down to full size, each level laid out in
 * grid::spiral_order. decode reads only the last 49152 bytes, the full-resolution level, back into
 * an opaque image. values_2nd returns the 4x4 level.
 */
#include "huemesh/image/embedding.hpp"

#include <string>
#include <utility>

#include "grid_support.hpp"
#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/image/embedding";
constexpr std::size_t kSide = 128;
// 128 * 128 * 3 = 49152.
constexpr std::size_t kLevelBytes = kSide * kSide * 3;  // 49152

// The next pyramid level: every pixel the floor of the mean of its four source pixels,
// channel by channel.
ColorImage half(const ColorImage& image) {
  // Odd sizes would lose their last row or column; the 128-pixel levels are always even until 1.
  const std::size_t w = image.width / 2;
  const std::size_t h = image.height / 2;
  ColorImage out = ColorImage::new_w_h(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* a = &image.pixels[((2 * y) * image.width + 2 * x) * 4];
      const std::uint8_t* b = &image.pixels[((2 * y + 1) * image.width + 2 * x) * 4];
      std::uint8_t* o = &out.pixels[(y * w + x) * 4];
      for (std::size_t c = 0; c < 4; ++c) {
        // The sum of four bytes, at most 1020, is computed in int and then floored: 1 + 2 + 2 + 2
        // = 7 gives 1. Alpha is averaged too, though encode never stores it.
        o[c] = static_cast<std::uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4]) / 4);
      }
    }
  }
  return out;
}

}  // namespace

ImageEmbedding ImageEmbedding::encode(ColorImage image) {
  // Only a 128x128 image is accepted.
  check_eq(image.width, kSide, kFatalErrorFile);
  check_eq(image.height, kSide, kFatalErrorFile);
  // A pixel buffer shorter than the declared size fails the bounds check here, before the
  // unchecked pyramid arithmetic.
  image.get_pixel(kSide - 1, kSide - 1);

  std::vector<ColorImage> levels;
  levels.push_back(std::move(image));
  while (levels.back().width > 1) levels.push_back(half(levels.back()));

  ImageEmbedding out;
  // The exact final size: 3 · (1 + 4 + 16 + ... + 16384) = 65535.
  out.values.reserve(65535);
  // Reverse order, so the 1x1 level comes first and full resolution last.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    for (const PointI32 p : grid::spiral_order(level->width)) {
      const std::uint8_t* px =
          &level->pixels[(static_cast<std::size_t>(p.y) * level->width + static_cast<std::size_t>(p.x)) * 4];
      // Only R, G and B are stored; alpha is dropped.
      out.values.insert(out.values.end(), px, px + 3);
    }
  }
  return out;
}

ColorImage ImageEmbedding::decode() const {
  ColorImage out = ColorImage::new_w_h(kSide, kSide);
  // The full-resolution level is the last kLevelBytes, so at least that many values are needed.
  if (values.size() < kLevelBytes) fatal_index(kLevelBytes - 1, values.size(), kFatalErrorFile);
  const std::uint8_t* v = values.data() + (values.size() - kLevelBytes);
  for (const PointI32 p : grid::spiral_order(kSide)) {
    // Alpha is set to 255 because encode keeps no alpha.
    out.set_pixel(static_cast<std::size_t>(p.x), static_cast<std::size_t>(p.y), {v[0], v[1], v[2], 255});
    v += 3;
  }
  return out;
}

std::span<const std::uint8_t> ImageEmbedding::values_2nd() const {
  // 63 is the end index 15 + 48 of the slice below.
  if (values.size() < 63) {
    fatal("range end index 63 out of range for slice of length " + std::to_string(values.size()),
          kFatalErrorFile);
  }
  // Skips the 1x1 level (3 bytes) and the 2x2 level (12 bytes); the next 48 bytes are the 16 RGB
  // pixels of the 4x4 level.
  return std::span<const std::uint8_t>(values).subspan(15, 48);
}

}  // namespace huemesh
