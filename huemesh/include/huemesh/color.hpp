#pragma once
// RGBA colours of 8-bit channels, their signed arithmetic twin and the HSV conversion.

#include <cstddef>
#include <cstdint>
#include <string>

namespace huemesh {

struct Hsv {
  double h = 0;  // hue, 0 <= h < 1
  double s = 0;  // saturation, 0..1
  double v = 0;  // value, 0..1
  friend bool operator==(const Hsv&, const Hsv&) = default;
};

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  friend bool operator==(const Color&, const Color&) = default;

  static constexpr Color new_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                  std::uint8_t a) noexcept {
    return {r, g, b, a};
  }
  // The little-endian 32-bit form: r in bits 0-7, g 8-15, b 16-23, a 24-31.
  static constexpr Color from_u32(std::uint32_t v) noexcept {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  }
  constexpr std::uint32_t to_u32() const noexcept {
    return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16) |
           (std::uint32_t{a} << 24);
  }

  // "#RRGGBB" in upper-case hexadecimal; alpha is not written.
  std::string to_hex_string() const;
  // "rgba(r,g,b,alpha)" with alpha = a / 255 in the shortest float text.
  std::string to_color_string() const;
  // Entry index mod 8 of the fixed palette.
  static Color get_palette_color(std::size_t index) noexcept;
  // Hue, saturation and value; alpha is ignored.
  Hsv to_hsv() const;
};

struct ColorI32 {
  std::int32_t r = 0;
  std::int32_t g = 0;
  std::int32_t b = 0;

  friend bool operator==(const ColorI32&, const ColorI32&) = default;

  // The opaque colour of the three channels.
  // Fatal: "assertion failed: 0 <= self.r && self.r < 256" (likewise g, b, tested in order).
  Color to_color() const;
};

}  // namespace huemesh
