#include "huemesh/shape/shape.hpp"

#include <algorithm>
#include <bit>

#include "image/bit_rows.hpp"
#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/shape/geometry";

// Calls visit(x, y) for every boundary pixel in row order: a set pixel with at least one of its
// four side neighbours unset or outside the image. Works on 32 pixels at a time: a pixel is
// interior when its own bit and the bits of the row shifted left and right and of the rows
// above and below are all set.
template <class Visit>
void scan_boundary(const BinaryImage& image, Visit&& visit) {
  const bit_rows::Extent extent(image);
  if (extent.is_empty()) return;
  // Every pixel of the image is read; storage that falls short is the bit read's failure.
  if (!extent.covered_by(image)) fatal_absent(kFatalErrorFile);
  const auto blocks = image.pixels.blocks();
  const auto w = static_cast<std::size_t>(extent.w);
  const auto h = static_cast<std::size_t>(extent.h);
  const std::size_t stride = image.width;
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t base = y * stride;
    for (std::size_t x0 = 0; x0 < w; x0 += 32) {
      const std::size_t n = std::min<std::size_t>(32, w - x0);
      const std::uint32_t mask = bit_rows::low_mask(n);
      const std::uint32_t cur = bit_rows::load32(blocks, base + x0) & mask;
      if (cur == 0) continue;
      // Bit j of each word is the neighbour of pixel x0 + j; neighbours outside the row read 0
      // (at column 0 the shifted word brings in 0, at the last column cur's mask ends the row).
      const std::uint32_t left = x0 > 0 ? bit_rows::load32(blocks, base + x0 - 1) : cur << 1;
      const std::uint32_t right = x0 + n < w ? bit_rows::load32(blocks, base + x0 + 1) : cur >> 1;
      const std::uint32_t up = y > 0 ? bit_rows::load32(blocks, base - stride + x0) : 0u;
      const std::uint32_t down = y + 1 < h ? bit_rows::load32(blocks, base + stride + x0) : 0u;
      std::uint32_t boundary = cur & ~(left & right & up & down);
      while (boundary != 0) {
        const auto x = x0 + static_cast<std::size_t>(std::countr_zero(boundary));
        boundary &= boundary - 1;
        visit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      }
    }
  }
}

}  // namespace

std::tuple<BinaryImage, std::optional<PointI32>, std::uint32_t>
Shape::image_boundary_and_position_length(const BinaryImage& image) {
  BinaryImage boundary = BinaryImage::new_w_h(image.width, image.height);
  std::optional<PointI32> position;
  std::uint32_t count = 0;
  scan_boundary(image, [&](std::int32_t x, std::int32_t y) {
    // (x, y) lies inside an image of the same size, whose storage holds width * height bits.
    boundary.set_pixel_unchecked(static_cast<std::size_t>(x), static_cast<std::size_t>(y), true);
    ++count;
    if (!position) position = PointI32{x, y};
  });
  return {std::move(boundary), position, count};
}

BinaryImage Shape::image_boundary(const BinaryImage& image) {
  return std::get<0>(image_boundary_and_position_length(image));
}

std::vector<PointI32> Shape::image_boundary_list_transpose(const BinaryImage& image,
                                                           bool transpose) {
  std::vector<PointI32> points;
  scan_boundary(image, [&](std::int32_t x, std::int32_t y) { points.push_back({x, y}); });
  if (transpose) {
    // Column order is the row order sorted by (x, y); no two points are equal.
    std::sort(points.begin(), points.end(), [](PointI32 a, PointI32 b) {
      return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
  }
  return points;
}

}  // namespace huemesh
