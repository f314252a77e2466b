#pragma once
// Summed-area table of the grey values of a colour image: the sum or mean grey value of any
// rectangle takes four table reads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "huemesh/image/color_image.hpp"

namespace huemesh {

struct SummedAreaTable {
  // Entry y * width + x: the sum of the grey values floor((r + g + b) / 3) of all pixels above
  // and left of (x, y), inclusive, in wrapping 32-bit arithmetic.
  std::vector<std::uint32_t> sums;
  std::size_t width = 0;
  std::size_t height = 0;

  friend bool operator==(const SummedAreaTable&, const SummedAreaTable&) = default;

  // Fatal: the image's bounds error when its pixel bytes fall short of its size.
  static SummedAreaTable from_color_image(const ColorImage& image);

  // The sum of the grey values with x0 <= x <= x1 and y0 <= y <= y1 (wrapping 32-bit). Table
  // entries outside the image read 0, so a region reaching past the right or bottom edge loses
  // its far corner.
  // Fatal: "Top left and bottom right points are invalid." when x1 < x0 or y1 < y0.
  std::uint32_t get_region_sum_top_left_bot_right(std::int32_t x0, std::int32_t y0,
                                                   std::int32_t x1, std::int32_t y1) const;
  // That sum divided by the region's pixel count. Fatal: as above.
  double get_region_mean_top_left_bot_right(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                            std::int32_t y1) const;
  // The region of w x h pixels from (x, y); the far corner is computed in wrapping 32-bit
  // arithmetic. Fatal: as above, also for a w or h of 0.
  std::uint32_t get_region_sum_x_y_w_h(std::int32_t x, std::int32_t y, std::size_t w,
                                       std::size_t h) const;
  // That sum divided by w * h. Fatal: as above.
  double get_region_mean_x_y_w_h(std::int32_t x, std::int32_t y, std::size_t w,
                                 std::size_t h) const;
};

}  // namespace huemesh
