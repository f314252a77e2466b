/*
 * Checks the colour types' text forms, their packed 32-bit form, palette entries and HSV
 * conversion, the range assertions of ColorI32, and how RectangularTransform scales points and
 * rectangles between two rectangles, including its failures on a zero width and on overflow.
 */
#include "huemesh/color.hpp"

#include "huemesh/transform.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

TEST(Color, Texts) {
  // The hex form leaves out alpha and uses two uppercase digits per channel.
  EXPECT_EQ((Color{255, 0, 10, 0}).to_hex_string(), "#FF000A");
  EXPECT_EQ((Color{0, 10, 255, 0}).to_hex_string(), "#000AFF");
  EXPECT_EQ((Color{255, 0, 0, 255}).to_color_string(), "rgba(255,0,0,1)");
  EXPECT_EQ((Color{1, 2, 3, 0}).to_color_string(), "rgba(1,2,3,0)");
  // Alpha is written as a fraction of 255: 128 / 255 in full precision, 255 as 1 and 0 as 0.
  EXPECT_EQ((Color{1, 2, 3, 128}).to_color_string(), "rgba(1,2,3,0.5019607843137255)");
}

TEST(Color, U32FormAndPalette) {
  const Color c{1, 2, 3, 4};
  // Red takes the lowest byte and alpha the highest.
  EXPECT_EQ(c.to_u32(), 0x04030201u);
  EXPECT_EQ(Color::from_u32(0x04030201u), c);
  EXPECT_EQ(Color::get_palette_color(0), (Color{216, 51, 74, 255}));
  EXPECT_EQ(Color::get_palette_color(9), (Color{255, 232, 96, 255}));
  EXPECT_EQ(Color::get_palette_color(7), (Color{172, 146, 236, 255}));
}

TEST(Color, Hsv) {
  struct Case {
    Color color;
    Hsv hsv;
  };
  const Case cases[] = {
      {{255, 0, 0, 0}, {0, 1, 1}},
      {{0, 0, 255, 9}, {2.0 / 3.0, 1, 1}},
      {{0, 0, 0, 255}, {0, 0, 0}},
      {{0, 255, 0, 1}, {1.0 / 3.0, 1, 1}},
      {{128, 128, 128, 7}, {0, 0, 128.0 / 255.0}},
      {{255, 0, 255, 255}, {5.0 / 6.0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color.to_hex_string());
    EXPECT_EQ(c.color.to_hsv(), c.hsv);
  }
}

TEST(ColorI32, ToColor) {
  EXPECT_EQ((ColorI32{1, 2, 255}).to_color(), (Color{1, 2, 255, 255}));
  // The channels are tested in order, so r = 256 is reported even though g is out of range too.
  EXPECT_FATAL((ColorI32{256, -1, 0}).to_color(), "assertion failed: 0 <= self.r && self.r < 256");
  EXPECT_FATAL((ColorI32{0, -1, 300}).to_color(), "assertion failed: 0 <= self.g && self.g < 256");
  EXPECT_FATAL((ColorI32{0, 0, 256}).to_color(), "assertion failed: 0 <= self.b && self.b < 256");
}

TEST(RectangularTransform, Mapping) {
  const RectangularTransform t{{0, 0, 10, 10}, {0, 0, 5, 5}};
  // Scaling 10 down to 5 truncates: 3 * 5 / 10 = 1.5 gives 1, 7 gives 3, and -3 gives -1, toward
  // zero.
  EXPECT_EQ(t.transform({3, 7}), (PointI32{1, 3}));
  EXPECT_EQ(t.transform({-3, 7}), (PointI32{-1, 3}));
  EXPECT_EQ(t.transform_rect({2, 4, 10, 10}), (BoundingRect{1, 2, 5, 5}));
  const RectangularTransform to_empty{{0, 0, 10, 10}, {}};
  // An empty target rectangle leaves points unchanged.
  EXPECT_EQ(to_empty.transform({3, 7}), (PointI32{3, 7}));
  const RectangularTransform zero_width{{3, 0, 3, 10}, {0, 0, 5, 5}};
  EXPECT_FATAL(zero_width.transform({1, 1}), "attempt to divide by zero");
  const RectangularTransform overflow{{0, 0, -1, 1}, {0, 0, 1, 1}};
  // The minimum int32 divided by -1 overflows.
  EXPECT_FATAL(overflow.transform({std::numeric_limits<std::int32_t>::min(), 0}),
               "attempt to divide with overflow");
}

}  // namespace
}  // namespace huemesh
