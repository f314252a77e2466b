#pragma once
// Transparency keying: when enough of a picture is fully transparent, its transparent pixels
// are painted with a colour that occurs nowhere else in it, so that clustering can leave them
// out.

#include <cstdint>
#include <optional>

#include "huemesh/color.hpp"
#include "huemesh/image/color_image.hpp"

namespace lineweave {

// How many transparent pixels the scanned rows must hold: 2 * width as a 32-bit float times the
// 32-bit float 0.2, truncated (2 * width / 5 rounded down for every width up to 2,000,000).
std::uint64_t keying_threshold(std::size_t width) noexcept;

// True when the rows 0, h/4, h/2, 3h/4 and h-1, scanned in this order (a repeated row counts
// again), hold at least keying_threshold(width) pixels of alpha 0. An empty picture is never
// keyed; a threshold of 0 keys any non-empty picture.
// Fatal: the bounds error of ColorImage::get_pixel when the pixel bytes are short.
bool needs_keying(const huemesh::ColorImage& image);

// The first candidate whose r, g, b occur in no pixel (whatever its alpha): red, green, blue,
// yellow, cyan, magenta, then up to six random colours from a local generator seeded with one
// step of the thread's generator. Every key has alpha 255. Absent when all twelve occur.
// Advances the thread's generator by exactly one step.
// Fatal: the bounds error of ColorImage::get_pixel when the pixel bytes are short.
std::optional<huemesh::Color> choose_key_color(const huemesh::ColorImage& image);

// Paints every pixel of alpha 0 with key; other pixels keep their colour.
void repaint_transparent(huemesh::ColorImage& image, huemesh::Color key);

}  // namespace lineweave
