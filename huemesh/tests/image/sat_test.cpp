/*
 * Checks SummedAreaTable, built over the grey value of each pixel: the floored mean of red, green
 * and blue, with alpha ignored. Region sums and means are queried either by inclusive corners or
 * by x, y, width and height.
 */
#include "huemesh/image/sat.hpp"

#include "test_support.hpp"

namespace huemesh {
namespace {

// 2 x 2 with grey values 3, 6 (top row) and 9, 12 (bottom row).
ColorImage small() {
  ColorImage image = ColorImage::new_w_h(2, 2);
  image.set_pixel(0, 0, {3, 3, 3, 0});
  image.set_pixel(1, 0, {6, 6, 6, 9});
  image.set_pixel(0, 1, {9, 9, 9, 0});
  image.set_pixel(1, 1, {10, 12, 14, 0});
  return image;
}

TEST(SummedAreaTable, Sums) {
  const SummedAreaTable t = SummedAreaTable::from_color_image(small());
  // These are row-major running sums: 3, 3 + 6, 3 + 9 and 3 + 6 + 9 + 12. The last pixel's grey is
  // (10 + 12 + 14) / 3 = 12.
  EXPECT_EQ(t.sums, (std::vector<std::uint32_t>{3, 9, 12, 30}));
  struct Case {
    std::int32_t x0, y0, x1, y1;
    std::uint32_t sum;
  };
  // For {1, 0, 2, 1}, the entry at (2, 1) reads 0 and the one at (0, 1) is 12, so 0 - 12 wraps in
  // unsigned arithmetic.
  const Case cases[] = {
      {1, 1, 1, 1, 12}, {0, 0, 1, 1, 30}, {0, 0, 0, 0, 3}, {1, 0, 1, 1, 18}, {0, 1, 1, 1, 21},
      // Entries past the right or bottom edge read 0, and the result wraps.
      {1, 1, 2, 2, 3}, {1, 0, 2, 1, 0u - 12u}, {-1, -1, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1);
    EXPECT_EQ(t.get_region_sum_top_left_bot_right(c.x0, c.y0, c.x1, c.y1), c.sum);
  }
  // The mean divides the sum 30 by the 4 pixels.
  EXPECT_EQ(t.get_region_mean_top_left_bot_right(0, 0, 1, 1), 7.5);
  EXPECT_EQ(t.get_region_sum_x_y_w_h(1, 0, 1, 2), 18u);
  EXPECT_EQ(t.get_region_mean_x_y_w_h(0, 0, 2, 2), 7.5);
  // Row 1 holds 9 and 12, mean 10.5.
  EXPECT_EQ(t.get_region_mean_x_y_w_h(0, 1, 2, 1), 10.5);
}

TEST(SummedAreaTable, GreyIgnoresAlphaAndFloors) {
  ColorImage image = ColorImage::new_w_h(2, 1);
  image.set_pixel(0, 0, {200, 100, 0, 0});
  image.set_pixel(1, 0, {1, 1, 0, 255});
  // (200 + 100 + 0) / 3 = 100 and (1 + 1 + 0) / 3 floors to 0, so the running sum stays 100.
  EXPECT_EQ(SummedAreaTable::from_color_image(image).sums, (std::vector<std::uint32_t>{100, 100}));
}

TEST(SummedAreaTable, EmptyImages) {
  EXPECT_TRUE(SummedAreaTable::from_color_image(ColorImage::new_w_h(0, 3)).sums.empty());
  const SummedAreaTable t = SummedAreaTable::from_color_image(ColorImage::new_w_h(0, 0));
  // An empty table answers this query with 0, since every entry it reads lies past its edge.
  EXPECT_EQ(t.get_region_sum_top_left_bot_right(0, 0, 0, 0), 0u);
}

TEST(SummedAreaTable, InvalidCorners) {
  const SummedAreaTable t = SummedAreaTable::from_color_image(small());
  const char* msg = "Top left and bottom right points are invalid.";
  // A top-left corner right of or below the bottom-right one is fatal, and so is a zero width or
  // height in the x, y, w, h forms.
  EXPECT_FATAL(t.get_region_sum_top_left_bot_right(1, 0, 0, 0), msg);
  EXPECT_FATAL(t.get_region_sum_top_left_bot_right(0, 1, 0, 0), msg);
  EXPECT_FATAL(t.get_region_mean_top_left_bot_right(0, 1, 0, 0), msg);
  EXPECT_FATAL(t.get_region_sum_x_y_w_h(0, 0, 0, 1), msg);
  EXPECT_FATAL(t.get_region_mean_x_y_w_h(0, 0, 1, 0), msg);
}

}  // namespace
}  // namespace huemesh
