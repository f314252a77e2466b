/*
 * Tests ColorImage, which stores four RGBA bytes per pixel row by row. The tests cover pixel
 * access, coverage of the size by the bytes, bilinear sampling, conversion to BinaryImage and
 * ranged iteration over pixels.
 */
#include "huemesh/image/color_image.hpp"

#include <cmath>

#include "test_support.hpp"

namespace huemesh {
namespace {

TEST(ColorImage, PixelAccess) {
  ColorImage img = ColorImage::new_w_h(2, 2);
  // A 2 x 2 image holds 16 bytes.
  EXPECT_EQ(img.pixels.size(), 16u);
  img.set_pixel(1, 1, {1, 2, 3, 4});
  img.set_pixel(0, 1, {9, 9, 9, 9});
  EXPECT_EQ(img.get_pixel(1, 1), (Color{1, 2, 3, 4}));
  // (1, 1) starts at byte (1 * 2 + 1) * 4 = 12, with red first.
  EXPECT_EQ(img.pixels[12], 1);
  EXPECT_EQ(img.get_pixel(2, 0), (Color{9, 9, 9, 9}));  // runs on into the next row
  // Only the byte index is bounds-checked: (0, 2) would start at byte 16.
  EXPECT_FATAL(img.get_pixel(0, 2), "index out of bounds: the len is 16 but the index is 16");
  EXPECT_FATAL(img.set_pixel(2, 1, {}), "index out of bounds: the len is 16 but the index is 16");
  EXPECT_EQ(img.get_pixel_safe(2, 0), std::nullopt);
  // The safe form refuses any coordinate outside the width or height, negative ones included.
  EXPECT_EQ(img.get_pixel_safe(-1, 0), std::nullopt);
  EXPECT_EQ(img.get_pixel_at_point_safe({1, 1}), (Color{1, 2, 3, 4}));
}

TEST(ColorImage, SetPixelWritesBytesBeforeTheFailingOne) {
  // Six bytes hold one and a half pixels. Writing pixel 1 stores red and green at bytes 4 and 5
  // before blue fails at byte 6.
  ColorImage img{std::vector<std::uint8_t>(6, 0), 2, 1};
  EXPECT_FATAL(img.set_pixel(1, 0, {7, 8, 9, 10}),
               "index out of bounds: the len is 6 but the index is 6");
  EXPECT_EQ(img.pixels[4], 7);
  EXPECT_EQ(img.pixels[5], 8);
}

TEST(ColorImage, CapacityOverflow) {
  EXPECT_FATAL(ColorImage::new_w_h(std::size_t{1} << 32, std::size_t{1} << 31), "capacity overflow");
}

// The unchecked loops of the converter rely on this: whole pixels only, a partial pixel counts
// as missing, surplus bytes do no harm.
TEST(ColorImage, PixelsCoverSize) {
  struct Case {
    std::size_t width;
    std::size_t height;
    std::size_t bytes;
    bool covered;
  };
  const Case cases[] = {
      {2, 3, 24, true}, {2, 3, 23, false}, {2, 3, 20, false}, {2, 3, 28, true},
      {0, 5, 0, true},  {5, 0, 0, true},   {1, 1, 0, false},  {1, 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.bytes << " bytes");
    ColorImage image;
    image.width = c.width;
    image.height = c.height;
    image.pixels.assign(c.bytes, 0);
    // Coverage needs at least width * height * 4 bytes: 2 x 3 needs 24, so 23 fails and 28 passes,
    // and an empty size needs none.
    EXPECT_EQ(image.pixels_cover_size(), c.covered);
  }
}

TEST(ColorImage, Bilinear) {
  ColorImage img = ColorImage::new_w_h(2, 1);
  img.set_pixel(1, 0, {255, 255, 255, 255});
  // Halfway between 0 and 255 gives 127, so the blend is truncated, not rounded.
  EXPECT_EQ(bilinear_interpolate(img, 0.5f, 0.0f), (Color{127, 127, 127, 127}));
  EXPECT_EQ(img.sample_pixel_at(1.0f, 0.0f), (Color{255, 255, 255, 255}));
  // -0.0 is refused like a negative coordinate and 1.5 lies past the last column of a 2-wide
  // image, yet a NaN coordinate yields a zero colour.
  EXPECT_EQ(img.sample_pixel_at_safe(-0.0f, 0.0f), std::nullopt);
  EXPECT_EQ(img.sample_pixel_at_safe(1.5f, 0.0f), std::nullopt);
  EXPECT_EQ(img.sample_pixel_at_safe(1.0f, 0.0f), (Color{255, 255, 255, 255}));
  EXPECT_EQ(img.sample_pixel_at_safe(0.0f, std::nanf("")), (Color{0, 0, 0, 0}));
  // y = 1.0 in a one-row image reads row 1 at byte 8, past the 8 bytes.
  EXPECT_FATAL(bilinear_interpolate(img, 0.5f, 1.0f),
               "index out of bounds: the len is 8 but the index is 8");
}

TEST(ColorImage, ToBinaryImageVisitsInRowOrder) {
  ColorImage img = ColorImage::new_w_h(3, 2);
  img.set_pixel(2, 0, {10, 0, 0, 0});
  img.set_pixel(0, 1, {200, 0, 0, 0});
  int calls = 0;
  const BinaryImage bin = img.to_binary_image([&](Color c) {
    ++calls;
    return c.r < 128;
  });
  EXPECT_EQ(calls, 6);
  // The predicate runs once per pixel, and a true result sets the pixel: red 0 and 10 pass, 200
  // does not.
  EXPECT_EQ(bin.to_string(), "***\n-**\n");
}

TEST(ColorImageIter, YieldsRange) {
  ColorImage img = ColorImage::new_w_h(2, 1);
  img.set_pixel(1, 0, {1, 1, 1, 1});
  // The iterator yields pixels from index 0 up to but not including 2, then absent.
  ColorImageIter it{&img, 0, 2};
  EXPECT_EQ(it.next(), (Color{0, 0, 0, 0}));
  EXPECT_EQ(it.next(), (Color{1, 1, 1, 1}));
  EXPECT_EQ(it.next(), std::nullopt);
  ColorImageIter past{&img, 1, 3};
  past.next();
  // An end past the last pixel is not checked up front; the read of pixel 2 at byte 8 fails.
  EXPECT_FATAL(past.next(), "index out of bounds: the len is 8 but the index is 8");
}

}  // namespace
}  // namespace huemesh
