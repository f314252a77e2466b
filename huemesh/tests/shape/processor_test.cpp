#include "huemesh/shape/processor.hpp"

#include <string>
#include <vector>

#include "test_support.hpp"

namespace huemesh {
namespace {

BinaryImage image(const char* text) { return BinaryImage::from_string(text); }

TEST(AverageShape, HalfwayAlongARow) {
  // inner is pixel 0 or pixels 0 and 1; outer is the whole row. A full run of k growing steps
  // takes k + 1 ticks, and the result is inner grown by (k + 1) / 2 rings.
  const struct {
    const char* a;
    const char* b;
    const char* expected;
  } cases[] = {
      {"*\n", "*\n", "*\n"},                        // k = 0
      {"*-\n", "**\n", "**\n"},                     // k = 1: all of outer
      {"*--\n", "***\n", "**-\n"},                  // k = 2: one ring
      {"*---\n", "****\n", "***-\n"},               // k = 3: two rings
      {"**---\n", "*****\n", "****-\n"},            // k = 3, inner of 2 pixels
      {"*------\n", "*******\n", "****---\n"},      // k = 6: three rings
      {"---*---\n", "*******\n", "-*****-\n"},      // growth both ways, k = 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const std::optional<BinaryImage> got = AverageShape::average_shape_between(image(c.a), image(c.b));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->to_string(), c.expected);
    EXPECT_EQ(got->width, image(c.a).width);
  }
}

TEST(AverageShape, StepByStep) {
  AverageShape averager;
  EXPECT_TRUE(averager.init(image("**---\n"), image("*****\n")));
  EXPECT_EQ(averager.inner.to_string(), "**---\n");
  EXPECT_EQ(averager.outer.to_string(), "*****\n");
  EXPECT_EQ(averager.frontier, (std::vector<PointI32>{{0, 0}, {1, 0}}));
  // Pixel 0 adds nothing and stays in the frontier; pixel 1 hands over to pixel 2, and so on.
  EXPECT_FALSE(averager.tick());
  EXPECT_EQ(averager.frontier, (std::vector<PointI32>{{0, 0}, {2, 0}}));
  EXPECT_FALSE(averager.tick());
  EXPECT_FALSE(averager.tick());
  EXPECT_EQ(averager.current.to_string(), "*****\n");
  EXPECT_TRUE(averager.tick());
  EXPECT_EQ(averager.ticks, 4u);
  EXPECT_EQ(averager.target_ticks, 0u);

  const BinaryImage result = averager.result();
  EXPECT_EQ(result.to_string(), "****-\n");
  EXPECT_EQ(averager.target_ticks, 2u);
  EXPECT_EQ(averager.ticks, 2u);
  // current is moved out; the rest of the second run stays.
  EXPECT_EQ(averager.current, BinaryImage{});
  EXPECT_EQ(averager.inner.to_string(), "**---\n");
  EXPECT_EQ(averager.outer.to_string(), "*****\n");
  EXPECT_EQ(averager.frontier, (std::vector<PointI32>{{0, 0}, {3, 0}}));
}

TEST(AverageShape, GrowsOneRingOfFourNeighboursPerStep) {
  // From the centre of a full 5 x 5 square the corners are 4 steps away: 5 ticks, half is 2.
  const std::optional<BinaryImage> got = AverageShape::average_shape_between(
      image("-----\n-----\n--*--\n-----\n-----\n"), image("*****\n*****\n*****\n*****\n*****\n"));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->to_string(), "--*--\n-***-\n*****\n-***-\n--*--\n");
}

TEST(AverageShape, NeverLeavesOuterNorReachesAcrossAGap) {
  AverageShape averager;
  // outer has two clusters, inner one: the counts differ, yet the averager is initialised.
  EXPECT_FALSE(averager.init(image("*---\n"), image("**-*\n")));
  EXPECT_FALSE(averager.tick());
  EXPECT_TRUE(averager.tick());
  EXPECT_EQ(averager.current.to_string(), "**--\n");
}

TEST(AverageShape, DifferentClusterCountsAreAbsent) {
  // Two disjoint squares: no cluster in common, two in the union.
  EXPECT_EQ(AverageShape::average_shape_between(image("**---\n**---\n"), image("---**\n---**\n")),
            std::nullopt);
}

TEST(AverageShape, EmptyFrontier) {
  AverageShape averager;
  EXPECT_TRUE(averager.tick());
  EXPECT_EQ(averager.ticks, 1u);
  EXPECT_TRUE(averager.frontier.empty());
}

TEST(AverageShape, CircleAndSquare) {
  AverageShape averager;
  ASSERT_TRUE(averager.init_circle_square());
  EXPECT_EQ(averager.inner.area(), 7825u);
  EXPECT_EQ(averager.outer.area(), 10000u);
  EXPECT_EQ(averager.inner.bounding_rect(), (BoundingRect{15, 15, 114, 114}));
  std::uint32_t steps = 1;
  while (!averager.tick()) ++steps;
  EXPECT_EQ(steps, 31u);
  EXPECT_EQ(averager.current, averager.outer);
  // The disc grown by 15 rings.
  EXPECT_EQ(averager.result().area(), 9579u);
}

TEST(AverageShape, ShapesMustHaveOneSize) {
  AverageShape averager;
  EXPECT_FATAL(averager.init(BinaryImage::new_w_h(3, 2), BinaryImage::new_w_h(4, 2)),
               "assertion `left == right` failed\n  left: 3\n right: 4");
  EXPECT_FATAL(AverageShape::average_shape_between(BinaryImage::new_w_h(3, 2),
                                                   BinaryImage::new_w_h(3, 5)),
               "assertion `left == right` failed\n  left: 2\n right: 5");
}

}  // namespace
}  // namespace huemesh
