/*
 * Decides whether a picture is keyed, picks a key colour found in none of its pixels, and paints
 * its fully transparent pixels with that key. needs_keying counts alpha-0 pixels in five sampled
 * rows. choose_key_color tests six fixed candidates, then six random ones, through color_occurs.
 * repaint_transparent then overwrites every alpha-0 pixel. color_occurs and repaint_transparent
 * read the raw bytes four at a time when pixels_cover_size() holds, and otherwise go pixel by
 * pixel through get_pixel and set_pixel.
 */
#include "converter/keying.hpp"

#include <array>

#include "converter/random.hpp"
#include "huemesh/wrap.hpp"

namespace lineweave {
namespace {

using huemesh::Color;
using huemesh::ColorImage;

constexpr std::array<Color, 6> kFixedKeys = {
    Color{255, 0, 0, 255},   Color{0, 255, 0, 255},   Color{0, 0, 255, 255},
    Color{255, 255, 0, 255}, Color{0, 255, 255, 255}, Color{255, 0, 255, 255},
};
constexpr int kRandomKeys = 6;

// The r, g, b of a pixel as the low 24 bits of its little-endian word.
std::uint32_t rgb_of(const std::uint8_t* pixel) noexcept {
  return std::uint32_t{pixel[0]} | (std::uint32_t{pixel[1]} << 8) | (std::uint32_t{pixel[2]} << 16);
}

// Whether any pixel, in row order, has the r, g, b of candidate.
bool color_occurs(const ColorImage& image, Color candidate) {
  const std::uint32_t wanted = candidate.to_u32() & 0x00ffffffu;
  // Without full pixel bytes, each pixel goes through get_pixel, which stops with its bounds error
  // on the first one that is missing.
  if (!image.pixels_cover_size()) {
    for (std::size_t y = 0; y < image.height; ++y) {
      for (std::size_t x = 0; x < image.width; ++x) {
        const Color c = image.get_pixel(x, y);
        if (c.r == candidate.r && c.g == candidate.g && c.b == candidate.b) return true;
      }
    }
    return false;
  }
  // Each pixel is four bytes, r, g, b, a in order, so p steps by 4 and rgb_of reads the first
  // three.
  const std::size_t n = image.width * image.height;
  const std::uint8_t* p = image.pixels.data();
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    if (rgb_of(p) == wanted) return true;
  }
  return false;
}

}  // namespace

std::uint64_t keying_threshold(std::size_t width) noexcept {
  // Width 7 gives 14 × 0.2f ≈ 2.8, truncated to 2; widths 1 and 2 give 0.
  const float doubled = static_cast<float>(2 * width);
  const float fifth = 0.2f;
  const float product = doubled * fifth;
  return huemesh::saturating_cast<std::uint64_t>(product);
}

bool needs_keying(const ColorImage& image) {
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  if (w == 0 || h == 0) return false;
  const std::uint64_t threshold = keying_threshold(w);
  // Rows may repeat and are then counted again: h = 3 scans rows 0, 0, 1, 2, 2.
  const std::size_t rows[5] = {0, h / 4, h / 2, 3 * h / 4, h - 1};
  std::uint64_t count = 0;
  for (const std::size_t y : rows) {
    for (std::size_t x = 0; x < w; ++x) {
      if (image.get_pixel(x, y).a == 0) ++count;
      // The test follows each pixel, so a threshold of 0 returns true on the very first pixel.
      if (count >= threshold) return true;
    }
  }
  return false;
}

std::optional<Color> choose_key_color(const ColorImage& image) {
  // The thread's generator is stepped here even when a fixed key is found, so it always advances
  // by one step.
  WyRand local{thread_random_next()};
  for (const Color& candidate : kFixedKeys) {
    if (!color_occurs(image, candidate)) return candidate;
  }
  for (int i = 0; i < kRandomKeys; ++i) {
    // Only the low byte of each step is kept, and three steps make one candidate.
    const auto r = static_cast<std::uint8_t>(local.next());
    const auto g = static_cast<std::uint8_t>(local.next());
    const auto b = static_cast<std::uint8_t>(local.next());
    const Color candidate{r, g, b, 255};
    if (!color_occurs(image, candidate)) return candidate;
  }
  return std::nullopt;
}

void repaint_transparent(ColorImage& image, Color key) {
  // Same fallback as in color_occurs: per-pixel access when the bytes do not cover the size.
  if (!image.pixels_cover_size()) {
    for (std::size_t y = 0; y < image.height; ++y) {
      for (std::size_t x = 0; x < image.width; ++x) {
        if (image.get_pixel(x, y).a == 0) image.set_pixel(x, y, key);
      }
    }
    return;
  }
  const std::size_t n = image.width * image.height;
  std::uint8_t* p = image.pixels.data();
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    if (p[3] == 0) {
      // All four channels come from key, so a key of alpha 255 leaves no alpha-0 pixel behind.
      p[0] = key.r;
      p[1] = key.g;
      p[2] = key.b;
      p[3] = key.a;
    }
  }
}

}  // namespace lineweave
