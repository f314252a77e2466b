/*
 * Builds a summed-area table of grey values, the floored mean of R, G and B. Entry (x, y) holds
 * the sum over the rectangle from (0, 0) to (x, y), inclusive. Region sums combine four corner
 * entries, and corners outside the table read as 0. The mean variants divide a region sum by its
 * pixel count. Both corner forms take inclusive bounds, and the x/y/w/h forms convert to corners
 * first.
 */
#include "huemesh/image/sat.hpp"

#include "huemesh/fatal.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/image/sat";

std::uint32_t grey(Color c) noexcept {
  // Floored integer mean: (10 + 11 + 12) / 3 = 11, and (0 + 0 + 1) / 3 = 0.
  return (static_cast<std::uint32_t>(c.r) + c.g + c.b) / 3;
}

}  // namespace

SummedAreaTable SummedAreaTable::from_color_image(const ColorImage& image) {
  SummedAreaTable t{std::vector<std::uint32_t>(image.width * image.height, 0u), image.width,
                    image.height};
  const auto w = static_cast<std::int32_t>(image.width);
  const auto h = static_cast<std::int32_t>(image.height);
  // A zero width or height returns the table as built and skips the pixel check.
  if (w <= 0 || h <= 0) return t;
  // A short pixel buffer fails the bounds check of its last pixel before the unchecked reads.
  image.get_pixel(image.width - 1, image.height - 1);
  const std::size_t stride = image.width;
  std::uint32_t* s = t.sums.data();
  for (std::int32_t y = 0; y < h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * stride;
    for (std::int32_t x = 0; x < w; ++x) {
      const std::size_t i = row + static_cast<std::size_t>(x);
      std::uint32_t v = grey(image.pixel_unchecked(i));
      if (y > 0 && x > 0) {
        // Inclusion-exclusion: above plus left minus above-left plus own value; a 2x2 image of
        // grey 1 gives sums 1, 2, 2, 4.
        v = s[i - stride] + s[i - 1] + v - s[i - stride - 1];
      } else if (y > 0) {
        v = s[i - stride] + v;
      } else if (x > 0) {
        v = s[i - 1] + v;
      }
      s[i] = v;
    }
  }
  return t;
}

std::uint32_t SummedAreaTable::get_region_sum_top_left_bot_right(std::int32_t x0, std::int32_t y0,
                                                                 std::int32_t x1,
                                                                 std::int32_t y1) const {
  // Inverted corners are rejected; x0 == x1 and y0 == y1 select a single pixel.
  if (x1 < x0 || y1 < y0) fatal("Top left and bottom right points are invalid.", kFatalErrorFile);
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
    // A corner at x or y = -1 (left of or above the image) contributes 0, so regions starting at
    // column or row 0 need no special case.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return checked_at(sums, static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x),
                      kFatalErrorFile);
  };
  // wrapping_sub keeps x0 = INT32_MIN from overflowing; the result wraps to INT32_MAX, which is
  // outside and reads as 0.
  const std::uint32_t p = at(wrapping_sub(x0, 1), y1);
  const std::uint32_t q = at(x1, wrapping_sub(y0, 1));
  const std::uint32_t s = at(wrapping_sub(x0, 1), wrapping_sub(y0, 1));
  const std::uint32_t t = at(x1, y1);
  // Equals t - p - q + s; in the 2x2 example, region (1,1)-(1,1) gives 4 - 2 - 2 + 1 = 1. Unsigned
  // wrap-around cancels, so an intermediate underflow still yields the right sum.
  return s - (p + q) + t;
}

double SummedAreaTable::get_region_mean_top_left_bot_right(std::int32_t x0, std::int32_t y0,
                                                           std::int32_t x1, std::int32_t y1) const {
  const std::uint32_t sum = get_region_sum_top_left_bot_right(x0, y0, x1, y1);
  // Inclusive bounds, computed in int64: (0,0)-(1,1) covers 2 · 2 = 4 pixels.
  const std::int64_t area = (static_cast<std::int64_t>(x1) - x0 + 1) * (static_cast<std::int64_t>(y1) - y0 + 1);
  return static_cast<double>(sum) / static_cast<double>(area);
}

std::uint32_t SummedAreaTable::get_region_sum_x_y_w_h(std::int32_t x, std::int32_t y,
                                                      std::size_t w, std::size_t h) const {
  // The last covered pixel: x = 2, w = 3 gives x1 = 4; w = 0 gives x1 = x - 1, which the corner
  // check rejects.
  const std::int32_t x1 = wrapping_sub(wrapping_add(x, static_cast<std::int32_t>(w)), 1);
  const std::int32_t y1 = wrapping_sub(wrapping_add(y, static_cast<std::int32_t>(h)), 1);
  return get_region_sum_top_left_bot_right(x, y, x1, y1);
}

double SummedAreaTable::get_region_mean_x_y_w_h(std::int32_t x, std::int32_t y, std::size_t w,
                                                std::size_t h) const {
  const std::uint32_t sum = get_region_sum_x_y_w_h(x, y, w, h);
  // The area is taken in uint64 so w · h cannot overflow.
  return static_cast<double>(sum) / static_cast<double>(static_cast<std::uint64_t>(w) * h);
}

}  // namespace huemesh
