/*
 * Holds an image as RGBA bytes, four per pixel, rows one after another. Pixel reads and writes go
 * through bounds checks on the byte buffer and end in a fatal error when out of range. The _safe
 * variants test the coordinates first and return nullopt instead. bilinear_interpolate blends the
 * four pixels around a fractional point. ColorImageIter walks pixels in buffer order from position
 * up to end.
 */
#include "huemesh/image/color_image.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "huemesh/fatal.hpp"
#include "huemesh/wrap.hpp"
#include "huemesh/huge_pages.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/image/color_image";

std::size_t byte_index(std::size_t x, std::size_t y, std::size_t width) noexcept {
  // A column past the width is not caught here: x = 5, y = 0, width = 4 gives byte 20, which is
  // pixel (1, 1); only the buffer length is checked afterwards.
  return (x + y * width) * 4;  // sizes wrap like the unsigned arithmetic they are
}

// The pixel whose bytes start at byte i, each byte's index tested in turn.
Color read_pixel_bytes(const ColorImage& image, std::size_t i) {
  const std::size_t len = image.pixels.size();
  for (std::size_t k = 0; k < 4; ++k) {
    // Every one of the four byte indices is tested, so a pixel running past the buffer end fails
    // at its first missing byte.
    if (i + k >= len) fatal_index(i + k, len, kFatalErrorFile);
  }
  const std::uint8_t* p = image.pixels.data() + i;
  return {p[0], p[1], p[2], p[3]};
}

Color read_pixel(const ColorImage& image, std::size_t x, std::size_t y) {
  return read_pixel_bytes(image, byte_index(x, y, image.width));
}

bool inside(const ColorImage& image, std::int32_t x, std::int32_t y) noexcept {
  // Negative coordinates are rejected before the width and height are compared as int32.
  return x >= 0 && y >= 0 && x < static_cast<std::int32_t>(image.width) &&
         y < static_cast<std::int32_t>(image.height);
}

}  // namespace

ColorImage ColorImage::new_w_h(std::size_t width, std::size_t height) {
  constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  // Rejects a byte count width * height * 4 above the int64 maximum, tested with divisions so the
  // test itself cannot overflow; a zero width skips it and yields an empty buffer.
  if (width != 0 && (height > kMax / width || width * height > kMax / 4)) {
    fatal("capacity overflow", kFatalErrorFile);
  }
  std::vector<std::uint8_t> pixels;
  reserve_huge(pixels, width * height * 4);
  // resize value-initialises, so a new image starts with every byte zero.
  pixels.resize(width * height * 4);
  return {std::move(pixels), width, height};
}

Color ColorImage::get_pixel(std::size_t x, std::size_t y) const { return read_pixel(*this, x, y); }

void ColorImage::set_pixel(std::size_t x, std::size_t y, Color color) {
  const std::size_t i = byte_index(x, y, width);
  const std::uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
  // Writes are bounds-checked byte by byte, the same way reads are.
  for (std::size_t k = 0; k < 4; ++k) checked_at(pixels, i + k, kFatalErrorFile) = bytes[k];
}

std::optional<Color> ColorImage::get_pixel_safe(std::int32_t x, std::int32_t y) const {
  if (!inside(*this, x, y)) return std::nullopt;
  return get_pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
}

Color ColorImage::sample_pixel_at(float x, float y) const { return bilinear_interpolate(*this, x, y); }

std::optional<Color> ColorImage::sample_pixel_at_safe(float x, float y) const {
  return bilinear_interpolate_safe(*this, x, y);
}

Color bilinear_interpolate(const ColorImage& image, float x, float y) {
  const float fx0 = std::floor(x);
  const float fy0 = std::floor(y);
  const std::size_t x0 = saturating_cast<std::size_t>(fx0);
  // x0 is the floor and x1 the ceiling, so x = 2.25 reads columns 2 and 3 with fx = 0.25; an
  // integral x reads the same column twice and fx is 0.
  const std::size_t x1 = saturating_cast<std::size_t>(std::ceil(x));
  const std::size_t y0 = saturating_cast<std::size_t>(fy0);
  const std::size_t y1 = saturating_cast<std::size_t>(std::ceil(y));
  const Color p00 = read_pixel(image, x0, y0);
  const Color p01 = read_pixel(image, x0, y1);
  const Color p10 = read_pixel(image, x1, y0);
  const Color p11 = read_pixel(image, x1, y1);
  const float fx = x - fx0;
  const float fy = y - fy0;
  const auto mix = [&](std::uint8_t c00, std::uint8_t c01, std::uint8_t c10, std::uint8_t c11) {
    const float v00 = c00, v01 = c01, v10 = c10, v11 = c11;
    // Weights are (1 - fx)(1 - fy) for p00, fx(1 - fy) for p10, (1 - fx)fy for p01 and fx·fy for
    // p11, summing to 1; fx = 0.25, fy = 0 gives 0.75·c00 + 0.25·c10.
    float v = (v00 * (1.0f - fx)) * (1.0f - fy) + (v10 * fx) * (1.0f - fy);
    v = v + ((1.0f - fx) * v01) * fy;
    v = v + (fx * v11) * fy;
    // Clamped first, so the integer conversion always receives a value between 0 and 255.
    v = std::clamp(v, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(saturating_cast<std::int32_t>(v));
  };
  return {mix(p00.r, p01.r, p10.r, p11.r), mix(p00.g, p01.g, p10.g, p11.g),
          mix(p00.b, p01.b, p10.b, p11.b), mix(p00.a, p01.a, p10.a, p11.a)};
}

std::optional<Color> bilinear_interpolate_safe(const ColorImage& image, float x, float y) {
  // signbit rejects -0.0 as well as negative values.
  if (std::signbit(x) || std::signbit(y)) return std::nullopt;
  // x may equal width - 1, so ceil(x) is at most width - 1 and all four reads stay inside the
  // image.
  if (x > static_cast<float>(image.width - 1)) return std::nullopt;
  if (y > static_cast<float>(image.height - 1)) return std::nullopt;
  return bilinear_interpolate(image, x, y);
}

std::optional<Color> ColorImageIter::next() {
  if (position >= end) return std::nullopt;
  // position and end count pixels, not bytes, and ignore row boundaries.
  const Color c = read_pixel_bytes(*image, position * 4);
  ++position;
  return c;
}

}  // namespace huemesh
