/*
 * Exercises BinaryImage, a bit-per-pixel image over a BitVector indexed row by row as y * width +
 * x. The tests pin down two cases. Coordinates past the width run into the next row, while indexes
 * past the storage are fatal. They also fix the text form, with '*' for set and '-' for clear, and
 * how negative, cropping, uncropping, pasting, rotation and colour conversion shape their results.
 * Failures are checked by their message through EXPECT_FATAL.
 */
#include "huemesh/image/binary_image.hpp"

#include <numbers>
#include <utility>

#include "huemesh/image/color_image.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

// (0, 1) is index 3, so (3, 0) reads the same bit. Only an index at or past the 9 bits fails:
// get_pixel with an absent value, set_pixel with a bounds message.
TEST(BinaryImage, AccessorsAndBounds) {
  BinaryImage img = BinaryImage::new_w_h(3, 3);
  EXPECT_EQ(img.pixels.len(), 9u);
  img.set_pixel(0, 1, true);
  EXPECT_TRUE(img.get_pixel(3, 0));  // runs on into the next row
  EXPECT_FATAL(img.get_pixel(0, 3), "attempt to read an absent value");
  EXPECT_FATAL(img.set_pixel(0, 3, true), "index out of bounds: 9 >= 9");
  // -1 converts to the largest size_t, so the index wraps far past the storage instead of being
  // rejected as negative.
  EXPECT_FATAL(img.set_pixel_at({-1, 0}, true),
               "index out of bounds: 18446744073709551615 >= 9");
  // The safe forms check x and y against width and height, so (3, 0) is refused here although
  // get_pixel accepts it.
  EXPECT_FALSE(img.get_pixel_safe(0, 3));
  EXPECT_FALSE(img.set_pixel_safe(3, 0, true));
  EXPECT_FALSE(img.get_pixel(0, 0));
  EXPECT_TRUE(img.set_pixel_at_safe({2, 2}, true));
  EXPECT_TRUE(img.get_pixel_at({2, 2}));
  img.set_pixel_index(4, true);
  EXPECT_TRUE(img.get_pixel_at_safe({1, 1}));
  // area counts set pixels: (0, 1), (2, 2) and (1, 1), which index 4 also names.
  EXPECT_EQ(img.area(), 3u);
  // Inside the image the safe accessors read and write as get_pixel and set_pixel do, failing
  // alike when the storage falls short of the pixels.
  BinaryImage short_bits{BitVector::from_elem(3, true), 2, 2};
  EXPECT_TRUE(short_bits.get_pixel_safe(0, 1));
  EXPECT_FATAL(short_bits.get_pixel_safe(1, 1), "attempt to read an absent value");
  EXPECT_FATAL(short_bits.set_pixel_safe(1, 1, true), "index out of bounds: 3 >= 3");
  EXPECT_FALSE(short_bits.get_pixel_safe(2, 1));
}

// An image reset to another size is the new image of that size, whatever it held before:
// larger or smaller, with set pixels or set bits beyond its pixels (as after negative).
TEST(BinaryImage, ResetIsANewImage) {
  // negative sets bits past the 210 pixels as well, so each reset must also clear those.
  BinaryImage img = BinaryImage::new_w_h(70, 3).negative();
  const std::pair<std::size_t, std::size_t> sizes[] = {{5, 2}, {0, 4}, {40, 40}, {33, 1}, {1, 1}};
  for (const auto& [w, h] : sizes) {
    img.reset_w_h(w, h);
    EXPECT_EQ(img, BinaryImage::new_w_h(w, h)) << w << " by " << h;
    // Every third pixel is set so that the next reset starts from an image that is not empty.
    for (std::size_t i = 0; i < img.pixels.len(); i += 3) img.set_pixel_index(i, true);
  }
  // 2^40 by 2^40 pixels exceeds what the bit storage can hold, so the reset fails with an
  // overflow.
  EXPECT_FATAL(img.reset_w_h(std::size_t{1} << 40, std::size_t{1} << 40), "capacity overflow");
}

// Width comes from the first line and height from the number of lines; each later line is written
// pixel by pixel from its start.
TEST(BinaryImage, TextForm) {
  const BinaryImage a = BinaryImage::from_string("*-\n-*\n");
  EXPECT_EQ(a.width, 2u);
  EXPECT_EQ(a.height, 2u);
  EXPECT_TRUE(a.get_pixel(0, 0));
  EXPECT_TRUE(a.get_pixel(1, 1));
  EXPECT_EQ(a.to_string(), "*-\n-*\n");
  // "\r\n" ends a line like "\n", and a short or unterminated last line is padded with clear
  // pixels.
  const BinaryImage b = BinaryImage::from_string("**\r\n*");
  EXPECT_EQ(b.to_string(), "**\n*-\n");
  const BinaryImage empty = BinaryImage::from_string("");
  EXPECT_EQ(empty.width, 0u);
  EXPECT_EQ(empty.height, 0u);
  // A zero width still prints one newline per row.
  EXPECT_EQ(BinaryImage::new_w_h(0, 2).to_string(), "\n\n");
  EXPECT_EQ(BinaryImage::from_string("*-\r").width, 3u);  // a lone "\r" stays in its line
  // A longer line runs on into the next row, which a later line overwrites.
  EXPECT_EQ(BinaryImage::from_string("-\n**\n-\n").to_string(), "-\n*\n-\n");
  // Here height is 2, so the extra '*' reaches index 2 of a 2-bit storage and fails.
  EXPECT_FATAL(BinaryImage::from_string("-\n-**\n"), "index out of bounds: 2 >= 2");
}

TEST(BinaryImage, NegativeRoundsUpWithSetBits) {
  // negative sets more bits than there are pixels here: 9 pixels give 16 set bits while 8 stay 8.
  // area counts the extra bits, but to_string shows only the pixels.
  const BinaryImage n3 = BinaryImage::new_w_h(3, 3).negative();
  EXPECT_EQ(n3.pixels.len(), 16u);
  EXPECT_EQ(n3.area(), 16u);
  EXPECT_EQ(n3.to_string(), "***\n***\n***\n");
  const BinaryImage n4 = BinaryImage::new_w_h(4, 2).negative();
  EXPECT_EQ(n4.pixels.len(), 8u);
  EXPECT_EQ(n4.area(), 8u);
  EXPECT_EQ(BinaryImage::from_string("*-\n-*\n").negative().to_string(), "-*\n*-\n");
}

TEST(BinaryImage, RectCropUncropPaste) {
  BinaryImage img = BinaryImage::new_w_h(5, 5);
  // An image with no set pixel yields a default BoundingRect.
  EXPECT_EQ(img.bounding_rect(), (BoundingRect{}));
  img.set_pixel(1, 3, true);
  img.set_pixel(3, 1, true);
  // The rect holds the minimum x and y of the set pixels and one past their maximum: (1, 3) and
  // (3, 1) give 1, 1, 4, 4, and crop keeps that 3 x 3.
  EXPECT_EQ(img.bounding_rect(), (BoundingRect{1, 1, 4, 4}));
  EXPECT_EQ(img.crop().to_string(), "--*\n---\n*--\n");

  const BinaryImage corner = BinaryImage::from_string("*-\n--\n");
  // Widening 2 x 2 to 5 x 5 places the old image at offset 1, 1; shrinking in either direction
  // fails the assertion.
  EXPECT_EQ(corner.uncrop(5, 5).to_string(), "-----\n-*---\n-----\n-----\n-----\n");
  EXPECT_FATAL(corner.uncrop(1, 5),
               "assertion failed: new_width >= self.width && new_height >= self.height");

  BinaryImage target = BinaryImage::new_w_h(3, 3);
  target.paste_from(BinaryImage::from_string("*\n"), {1, 1});
  EXPECT_EQ(target.to_string(), "---\n-*-\n---\n");
  // Pasting clear pixels leaves set target pixels as they are.
  target.paste_from(BinaryImage::new_w_h(2, 2), {0, 0});
  EXPECT_EQ(target.to_string(), "---\n-*-\n---\n");
  // Paste does no clipping: (3, 2) in a 3-wide image is index 9 and fails.
  EXPECT_FATAL(target.paste_from(BinaryImage::from_string("*\n"), {3, 2}),
               "index out of bounds: 9 >= 9");
}

TEST(BinaryImage, BoundingRectOverManyBlocks) {
  // The three set pixels lie far apart in the bit storage, across rows and columns, and the rect
  // must combine all of them.
  BinaryImage img = BinaryImage::new_w_h(70, 40);
  img.set_pixel(69, 5, true);
  img.set_pixel(3, 39, true);
  img.set_pixel(40, 2, true);
  EXPECT_EQ(img.bounding_rect(), (BoundingRect{3, 2, 70, 40}));
}

TEST(BinaryImage, Rotate) {
  const BinaryImage src = BinaryImage::from_string("*-\n-*\n**\n");
  // An angle of zero returns an equal image.
  EXPECT_EQ(src.rotate(0.0), src);
  // A quarter turn of the 2 x 3 source gives 3 x 2 with column 0 clear; the other columns take
  // q(x, y) = src(y, 3 - x).
  const BinaryImage q = src.rotate(std::numbers::pi / 2);
  EXPECT_EQ(q.width, 3u);
  EXPECT_EQ(q.height, 2u);
  for (std::size_t y = 0; y < 2; ++y) {
    EXPECT_FALSE(q.get_pixel(0, y));
    for (std::size_t x = 1; x < 3; ++x) EXPECT_EQ(q.get_pixel(x, y), src.get_pixel(y, 3 - x));
  }
}

TEST(BinaryImage, ToColorImage) {
  // A set pixel becomes opaque black and a clear one opaque white, four bytes each in row order.
  const ColorImage c = BinaryImage::from_string("*\n-\n").to_color_image();
  EXPECT_EQ(c.pixels, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));
}

}  // namespace
}  // namespace huemesh
