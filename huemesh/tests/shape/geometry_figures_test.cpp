#include <cmath>
#include <cstdint>
#include <string>

#include "huemesh/shape/geometry.hpp"
#include "huemesh/shape/rasterizer.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

BinaryImage image(const char* text) { return BinaryImage::from_string(text); }

BinaryImage filled(std::size_t w, std::size_t h) {
  BinaryImage out = BinaryImage::new_w_h(w, h);
  for (std::size_t i = 0; i < w * h; ++i) out.set_pixel_index(i, true);
  return out;
}

BinaryImage triangle(std::size_t w, std::size_t h, Triangle corners) {
  BinaryImage out = BinaryImage::new_w_h(w, h);
  rasterize_triangle(corners, out);
  return out;
}

// The pixels whose centres lie inside |x - cx| + |y - cy| <= r: a square turned by 45 degrees.
BinaryImage diamond(std::int32_t r) {
  const auto size = static_cast<std::size_t>(2 * r + 1);
  BinaryImage out = BinaryImage::new_w_h(size, size);
  for (std::int32_t y = 0; y <= 2 * r; ++y) {
    for (std::int32_t x = 0; x <= 2 * r; ++x) {
      if (std::abs(x - r) + std::abs(y - r) <= r) out.set_pixel_at({x, y}, true);
    }
  }
  return out;
}

TEST(ShapeFigures, Circle) {
  const struct {
    std::size_t w, h;
    const char* expected;
  } cases[] = {
      {4, 4, "----\n-***\n-***\n-***\n"},
      {5, 5, "-***-\n*****\n*****\n*****\n-***-\n"},
      {6, 4, "------\n--***-\n--***-\n--***-\n"},
      {1, 1, "*\n"},
      {2, 2, "--\n-*\n"},
      {0, 3, "\n\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const BinaryImage got = Shape::circle(c.w, c.h);
    EXPECT_EQ(got.to_string(), c.expected);
    EXPECT_EQ(got.width, c.w);
    EXPECT_EQ(got.height, c.h);
  }
  // Even diameters keep offsets closer than r - 0.5, odd ones closer than r + 0.5.
  EXPECT_EQ(Shape::circle(40, 40).area(), 1201u);
  EXPECT_EQ(Shape::circle(41, 41).area(), 1313u);
}

TEST(ShapeFigures, Ellipse) {
  const struct {
    std::size_t w, h;
    const char* expected;
  } cases[] = {
      {2, 2, "--\n-*\n"},
      {5, 5, "-***-\n*****\n*****\n*****\n-***-\n"},
      {6, 4, "------\n-*****\n-*****\n-*****\n"},
      // A quarter square of 0 leaves only undefined or infinite ratios, which never pass.
      {1, 4, "-\n-\n-\n-\n"},
      {3, 1, "---\n"},
      {0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(Shape::ellipse(c.w, c.h).to_string(), c.expected);
  }
}

TEST(ShapeFigures, ClusteredDiff) {
  EXPECT_TRUE(Shape::clustered_diff(BinaryImage::new_w_h(4, 4), 0));
  EXPECT_TRUE(Shape::clustered_diff(BinaryImage{}, 0));
  // One isolated pixel is its own boundary: 3 - 2 + 1 = 2.
  const BinaryImage dot = image("---\n-*-\n---\n");
  EXPECT_TRUE(Shape::clustered_diff(dot, 2));
  EXPECT_FALSE(Shape::clustered_diff(dot, 1));
  // A 3 x 3 block: 27 - 16 + 1 = 12; with a separate pixel beside it 14. Diagonal neighbours
  // are separate clusters.
  const BinaryImage block_and_dot = image("***--\n***--\n***--\n---*-\n");
  EXPECT_TRUE(Shape::clustered_diff(block_and_dot, 14));
  EXPECT_FALSE(Shape::clustered_diff(block_and_dot, 13));
}

TEST(ShapeFigures, EllipseAndCircleTests) {
  const struct {
    const char* name;
    BinaryImage shape;
    bool ellipse;
    bool circle;
  } cases[] = {
      {"disc", Shape::ellipse(30, 30), true, true},
      {"drawn circle", Shape::circle(31, 31), true, true},
      {"wide ellipse", Shape::ellipse(40, 20), true, false},
      // 24 is not above 100 / 4: the circle test goes on to the ellipse test.
      {"100 x 76", Shape::ellipse(100, 76), true, true},
      // 26 is above 25: rejected without drawing.
      {"100 x 74", Shape::ellipse(100, 74), true, false},
      // Both sizes below 5.
      {"4 x 4", filled(4, 4), false, false},
      {"4 x 4 ellipse", Shape::ellipse(4, 4), false, false},
      // Its reference sets the bottom corners too; without them two single pixels differ.
      {"5 x 4", image("-----\n*****\n*****\n-***-\n"), true, true},
      {"4 x 4 of the same kind", image("----\n****\n****\n-**-\n"), false, false},
      // Two set corners settle it.
      {"square", filled(20, 20), false, false},
      {"empty", BinaryImage::new_w_h(20, 20), false, false},
      {"triangle", triangle(30, 30, {PointI32{0, 30}, PointI32{15, 0}, PointI32{30, 30}}), false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shape shape{c.shape};
    EXPECT_EQ(shape.is_ellipse(), c.ellipse);
    EXPECT_EQ(shape.is_circle(), c.circle);
    EXPECT_EQ(shape.image, c.shape);  // read only
  }
}

TEST(ShapeFigures, EllipseOfAnImageWithoutPixels) {
  // Width 0 beside a height of 5 or more passes the size test but has no corners to read.
  EXPECT_FALSE(Shape{BinaryImage::new_w_h(0, 7)}.is_ellipse());
  EXPECT_FALSE(Shape{BinaryImage::new_w_h(6, 0)}.is_ellipse());
  EXPECT_FALSE(Shape{BinaryImage::new_w_h(6, 0)}.is_circle());
  // Storage that lacks a corner is still a broken image.
  EXPECT_FATAL((Shape{BinaryImage{BitVector::from_elem(20, false), 5, 5}}.is_ellipse()),
               "attempt to read an absent value");
}

TEST(ShapeFigures, IsoscelesTriangle) {
  const struct {
    const char* name;
    BinaryImage shape;
    bool expected;
  } cases[] = {
      {"itself", triangle(30, 20, {PointI32{0, 20}, PointI32{15, 0}, PointI32{30, 20}}), true},
      // The same triangle with its corners given the other way round differs in a few edge
      // pixels only.
      {"other order", triangle(30, 20, {PointI32{30, 20}, PointI32{15, 0}, PointI32{0, 20}}), true},
      {"square", filled(30, 20), false},
      {"upside down", triangle(30, 20, {PointI32{0, 0}, PointI32{15, 20}, PointI32{30, 0}}), false},
      {"right triangle", triangle(30, 30, {PointI32{0, 0}, PointI32{0, 30}, PointI32{30, 30}}), false},
      {"disc", Shape::ellipse(30, 30), false},
      // Both sizes below 3.
      {"2 x 2", BinaryImage::new_w_h(2, 2), false},
      // The reference of a 3 x 1 image is its middle pixel alone.
      {"3 x 1", image("-*-\n"), true},
      {"3 x 1 empty", BinaryImage::new_w_h(3, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shape{c.shape}.is_isosceles_triangle(), c.expected);
  }
}

TEST(ShapeFigures, Quadrilateral) {
  BinaryImage frame = filled(20, 20);
  for (std::size_t y = 5; y < 15; ++y) {
    for (std::size_t x = 5; x < 15; ++x) frame.set_pixel(x, y, false);
  }
  BinaryImage thin_slot = filled(20, 20);
  for (std::size_t y = 2; y < 18; ++y) thin_slot.set_pixel(10, y, false);
  // A quadrilateral whose outline starts at a corner that is not its left-most.
  BinaryImage kite = BinaryImage::new_w_h(30, 30);
  rasterize_triangle({PointI32{12, 0}, PointI32{29, 12}, PointI32{0, 10}}, kite);
  rasterize_triangle({PointI32{0, 10}, PointI32{29, 12}, PointI32{17, 29}}, kite);

  const struct {
    const char* name;
    BinaryImage shape;
    bool expected;
  } cases[] = {
      {"rectangle", filled(30, 12), true},
      {"square", filled(9, 9), true},
      {"diamond", diamond(12), true},
      // Small shapes leave no room: a difference of one pixel (weight 2) already exceeds
      // w * h / 6, so the corners must become exactly the right pixels.
      {"3 x 3", filled(3, 3), true},
      {"4 x 3", filled(4, 3), true},
      {"small diamond", diamond(2), true},
      {"small diamond without its tip", image("-----\n-***-\n*****\n-***-\n--*--\n"), false},
      {"kite", kite, true},
      // A triangle reduces to four points, the last one repeating the first.
      {"right triangle", triangle(30, 30, {PointI32{0, 0}, PointI32{0, 29}, PointI32{29, 29}}),
       true},
      {"disc", Shape::ellipse(41, 41), false},
      {"wide disc", Shape::ellipse(41, 20), false},
      // The holes are left out of the outline, so they count as differences.
      {"frame", frame, false},
      {"thin slot", thin_slot, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shape{c.shape}.is_quadrilateral(), c.expected);
  }
}

TEST(ShapeFigures, QuadrilateralWithoutCorners) {
  // No set pixel: no outline at all.
  EXPECT_FALSE(Shape{BinaryImage::new_w_h(4, 4)}.is_quadrilateral());
  // One pixel: its outline spans 1 both ways, below the tolerance of 3.
  EXPECT_FALSE(Shape{image("---\n-*-\n---\n")}.is_quadrilateral());
  // A disc drawn in its own 40 x 40 image spans 39 both ways.
  EXPECT_FALSE(Shape{Shape::ellipse(40, 40)}.is_quadrilateral());
}

}  // namespace
}  // namespace huemesh
