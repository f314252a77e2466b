/*
 * Formats colours as "#RRGGBB" hex and CSS rgba() strings, picks colours from a fixed table of
 * eight, converts RGB to HSV, and narrows an integer colour to 8-bit channels with range checks.
 */
#include "huemesh/color.hpp"

#include <algorithm>
#include <optional>

#include "huemesh/fatal.hpp"
#include "huemesh/point.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/color";

constexpr std::uint32_t kPalette[8] = {
    0xff4a33d8u, 0xff60e8ffu, 0xff68d4a0u, 0xffadcf48u,
    0xffe9c14fu, 0xffec9c5du, 0xffb76780u, 0xffec92acu,
};

}  // namespace

std::string Color::to_hex_string() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // All seven characters start as '#'; the loop overwrites positions 1 to 6, so only the leading
  // '#' stays.
  std::string out(7, '#');
  const std::uint8_t channels[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    out[1 + 2 * i] = kHex[channels[i] >> 4];
    out[2 + 2 * i] = kHex[channels[i] & 15];
  }
  return out;
}

std::string Color::to_color_string() const {
  // Alpha is scaled from 0..255 to 0..1, so 255 passes 1.0 to number_format.
  return "rgba(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," +
         number_format(static_cast<double>(a) / 255.0, std::nullopt) + ")";
}

Color Color::get_palette_color(std::size_t index) noexcept {
  // The index wraps modulo 8, so index 9 gives entry 1.
  return from_u32(kPalette[index % 8]);
}

Hsv Color::to_hsv() const {
  const double rf = static_cast<double>(r) / 255.0;
  const double gf = static_cast<double>(g) / 255.0;
  const double bf = static_cast<double>(b) / 255.0;
  const double max = std::max(rf, std::max(gf, bf));
  const double min = std::min(rf, std::min(gf, bf));
  const double delta = max - min;
  double h = 0;
  if (delta != 0) {
    if (max == rf) {
      // Adding 6 when g < b keeps the hue non-negative: r=1, g=0, b=0.5 gives 5.5, then 5.5/6 ≈
      // 0.917.
      h = (gf - bf) / delta + (gf < bf ? 6.0 : 0.0);
    } else if (max == gf) {
      h = (bf - rf) / delta + 2.0;
    } else if (max == bf) {
      h = (rf - gf) / delta + 4.0;
    } else {
      fatal("internal error: entered unreachable code", kFatalErrorFile);
    }
    h = h / 6.0;
  }
  // Black has max 0, so its saturation is set to 0 rather than divided by zero.
  const double s = max != 0 ? delta / max : 0.0;
  return {h, s, max};
}

Color ColorI32::to_color() const {
  // Each channel must be within 0..255 before narrowing, and alpha is always 255.
  check(0 <= r && r < 256, "0 <= self.r && self.r < 256", kFatalErrorFile);
  check(0 <= g && g < 256, "0 <= self.g && self.g < 256", kFatalErrorFile);
  check(0 <= b && b < 256, "0 <= self.b && self.b < 256", kFatalErrorFile);
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
          255};
}

}  // namespace huemesh
