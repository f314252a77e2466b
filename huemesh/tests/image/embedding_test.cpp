#include "huemesh/image/embedding.hpp"

#include <vector>

#include "test_support.hpp"

namespace huemesh {
namespace {

ColorImage filled(std::size_t w, std::size_t h, Color c) {
  ColorImage image = ColorImage::new_w_h(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) image.set_pixel(x, y, c);
  }
  return image;
}

// Every pixel different, with alpha that must not survive.
ColorImage pattern() {
  ColorImage image = ColorImage::new_w_h(128, 128);
  for (std::size_t y = 0; y < 128; ++y) {
    for (std::size_t x = 0; x < 128; ++x) {
      image.set_pixel(x, y, {static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2 + 1),
                             static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(x + y)});
    }
  }
  return image;
}

TEST(ImageEmbedding, OneColourRepeats) {
  const ImageEmbedding e = ImageEmbedding::encode(filled(128, 128, {10, 20, 30, 40}));
  ASSERT_EQ(e.values.size(), 65535u);
  for (std::size_t i = 0; i < e.values.size(); i += 3) {
    ASSERT_EQ(e.values[i], 10);
    ASSERT_EQ(e.values[i + 1], 20);
    ASSERT_EQ(e.values[i + 2], 30);
  }
  const auto second = e.values_2nd();
  ASSERT_EQ(second.size(), 48u);
  for (std::size_t i = 0; i < 48; i += 3) {
    EXPECT_EQ(second[i], 10);
    EXPECT_EQ(second[i + 2], 30);
  }
}

TEST(ImageEmbedding, LevelsAreFlooredMeansInSpiralOrder) {
  const ImageEmbedding e = ImageEmbedding::encode(pattern());
  // The 1 x 1 level: the floor of the mean of the 2 x 2 level, which floors its own means.
  // Red is 2x: every level's mean of x * 2 over its block, floored at each step.
  // 2 x 2 level, pixel (0, 0): x = 0..63, red mean 63; pixel (1, 0): 64..127, red 191.
  EXPECT_EQ(e.values[0], (63 + 191 + 63 + 191) / 4);
  // The 2 x 2 level follows in the order (0,0), (1,0), (1,1), (0,1): red 63, 191, 191, 63.
  EXPECT_EQ(e.values[3], 63);
  EXPECT_EQ(e.values[6], 191);
  EXPECT_EQ(e.values[9], 191);
  EXPECT_EQ(e.values[12], 63);
  // Green of the 2 x 2 level: y = 0..63 gives mean 64 (2y + 1 averages to 64), 192 below.
  EXPECT_EQ(e.values[4], 64);
  EXPECT_EQ(e.values[10], 192);
  // The last level starts at (63, 63) and its second pixel is (64, 63).
  EXPECT_EQ(e.values[16383], 126);
  EXPECT_EQ(e.values[16384], 127);
  EXPECT_EQ(e.values[16385], 63 ^ 63);
  EXPECT_EQ(e.values[16386], 128);
}

TEST(ImageEmbedding, FlooringAtEveryLevel) {
  // Channels 1 and 0 alternate by column: each level of the pyramid floors 2/4 to 0.
  ColorImage image = ColorImage::new_w_h(128, 128);
  for (std::size_t y = 0; y < 128; ++y) {
    for (std::size_t x = 0; x < 128; ++x) image.set_pixel(x, y, {static_cast<std::uint8_t>(x % 2 * 3), 0, 0, 0});
  }
  const ImageEmbedding e = ImageEmbedding::encode(std::move(image));
  EXPECT_EQ(e.values[16383 - 3 * 4096], 1);  // 64 x 64 level: (3 + 0 + 3 + 0) / 4
  EXPECT_EQ(e.values[0], 1);
}

TEST(ImageEmbedding, DecodeRestoresColoursOpaque) {
  const ColorImage image = pattern();
  const ColorImage back = ImageEmbedding::encode(image).decode();
  ASSERT_EQ(back.width, 128u);
  ASSERT_EQ(back.height, 128u);
  for (std::size_t y = 0; y < 128; ++y) {
    for (std::size_t x = 0; x < 128; ++x) {
      Color want = image.get_pixel(x, y);
      want.a = 255;
      ASSERT_EQ(back.get_pixel(x, y), want) << x << "," << y;
    }
  }
  // Only the last 49152 bytes are read.
  ImageEmbedding tail{std::vector<std::uint8_t>(49152, 7)};
  tail.values.insert(tail.values.begin(), 5, 200);
  EXPECT_EQ(tail.decode().get_pixel(0, 0), (Color{7, 7, 7, 255}));
}

TEST(ImageEmbedding, Failures) {
  EXPECT_FATAL(ImageEmbedding::encode(ColorImage::new_w_h(64, 64)),
               "assertion `left == right` failed\n  left: 64\n right: 128");
  EXPECT_FATAL(ImageEmbedding::encode(ColorImage::new_w_h(128, 64)),
               "assertion `left == right` failed\n  left: 64\n right: 128");
  EXPECT_FATAL(ImageEmbedding::encode(ColorImage{{}, 128, 128}),
               "index out of bounds: the len is 0 but the index is 65532");
  EXPECT_FATAL((ImageEmbedding{std::vector<std::uint8_t>(49151)}).decode(),
               "index out of bounds: the len is 49151 but the index is 49151");
  EXPECT_FATAL((ImageEmbedding{std::vector<std::uint8_t>(62)}).values_2nd(),
               "range end index 63 out of range for slice of length 62");
  EXPECT_EQ((ImageEmbedding{std::vector<std::uint8_t>(63)}).values_2nd().size(), 48u);
}

}  // namespace
}  // namespace huemesh
