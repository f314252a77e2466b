/*
 * Tests BoundingRect: growth by points and merges, membership of its boundary, the nearest point
 * one step inside or outside, walks around its perimeter, and the constructor of the
 * floating-point rectangle.
 */
#include "huemesh/bound.hpp"

#include "test_support.hpp"

namespace huemesh {
namespace {

TEST(BoundingRect, AddAndMerge) {
  BoundingRect r;
  EXPECT_TRUE(r.is_empty());
  r.add_x_y(5, 7);
  // A single point gives a rectangle one unit wide and high, so right and bottom lie one past the
  // point.
  EXPECT_EQ(r, (BoundingRect{5, 7, 6, 8}));
  r.add_x_y(2, 9);
  // Adding (2, 9) lowers left to 2 and raises bottom to 10, while top and right stay as they were.
  EXPECT_EQ(r, (BoundingRect{2, 7, 6, 10}));

  BoundingRect empty;
  empty.merge({1, 2, 3, 4});
  EXPECT_EQ(empty, (BoundingRect{1, 2, 3, 4}));
  BoundingRect kept{1, 2, 3, 4};
  // Merging an empty rectangle changes nothing; merging into an empty one takes the other
  // rectangle whole.
  kept.merge({});
  EXPECT_EQ(kept, (BoundingRect{1, 2, 3, 4}));
  EXPECT_FALSE((BoundingRect{3, 0, 3, 5}).is_empty());
  kept.merge({-1, 3, 2, 9});
  // A merge keeps the smaller left and top and the larger right and bottom: min(1, -1), min(2, 3),
  // max(3, 2), max(4, 9).
  EXPECT_EQ(kept, (BoundingRect{-1, 2, 3, 9}));
}

TEST(BoundingRect, BoundaryTests) {
  const BoundingRect r{0, 0, 4, 4};
  EXPECT_TRUE(r.have_point_on_boundary({0, 2}, 0));
  // The boundary includes the lines x = 4 and y = 4. (4, 5) lies one step below that corner, so it
  // counts only with a tolerance of 1.
  EXPECT_TRUE(r.have_point_on_boundary({4, 4}, 0));
  EXPECT_FALSE(r.have_point_on_boundary({4, 5}, 0));
  EXPECT_TRUE(r.have_point_on_boundary({4, 5}, 1));
  EXPECT_FALSE(r.have_point_on_boundary({5, 4}, 0));
  EXPECT_FALSE(r.have_point_on_boundary({2, 2}, 0));
  EXPECT_TRUE(r.have_point_on_boundary_or_inside({2, 2}, 0));
  EXPECT_FALSE(r.have_point_on_boundary_or_inside({5, 2}, 0));
}

TEST(BoundingRect, ClosestPoints) {
  const BoundingRect r{0, 0, 4, 4};
  // A corner steps inward on both axes, while a point on an edge steps inward only across that
  // edge.
  EXPECT_EQ(r.get_closest_point_inside({0, 0}), (PointI32{1, 1}));
  EXPECT_EQ(r.get_closest_point_inside({4, 2}), (PointI32{3, 2}));
  EXPECT_EQ(r.get_closest_point_outside({4, 2}), (PointI32{5, 2}));
  EXPECT_EQ(r.get_closest_point_outside({0, 4}), (PointI32{-1, 5}));
  EXPECT_FATAL(r.get_closest_point_inside({2, 2}),
               "assertion failed: self.have_point_on_boundary(p, 0)");
  EXPECT_FATAL(r.get_closest_point_outside({9, 9}),
               "assertion failed: self.have_point_on_boundary(p, 0)");
  // A 1x1 rectangle has an area of 1, so no point is inside that is not also on its boundary.
  EXPECT_FATAL((BoundingRect{0, 0, 1, 1}).get_closest_point_inside({0, 0}),
               "assertion failed: self.width() * self.height() > 1");
}

TEST(BoundingRect, BoundaryWalk) {
  const BoundingRect r{0, 0, 2, 1};
  // Clockwise runs along the top edge first, and counter-clockwise runs down the left edge first.
  // Each walk covers 2 * (2 + 1) = 6 points.
  EXPECT_EQ(r.get_boundary_points_from({0, 0}, true),
            (std::vector<PointI32>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}));
  EXPECT_EQ(r.get_boundary_points_from({0, 0}, false),
            (std::vector<PointI32>{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}, {1, 0}}));
  struct Case {
    BoundingRect rect;
    PointI32 start;
  };
  const Case cases[] = {{{0, 0, 1, 1}, {0, 0}}, {{0, 0, 3, 2}, {3, 1}}, {{-2, -2, 2, 5}, {0, 5}},
                        {{0, 0, 1, 3}, {0, 0}}, {{0, 0, 1, 3}, {1, 1}}, {{0, 0, 1, 3}, {0, 2}}};
  for (const Case& c : cases) {
    for (const bool clockwise : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                      << "," << c.rect.bottom << " cw " << clockwise);
      const auto pts = c.rect.get_boundary_points_from(c.start, clockwise);
      // Every walk visits each of the 2 * (width + height) perimeter points once. Consecutive
      // points, including the last and the first, are one unit step apart.
      EXPECT_EQ(pts.size(), static_cast<std::size_t>(2 * (c.rect.width() + c.rect.height())));
      EXPECT_EQ(pts.front(), c.start);
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const PointI32 a = pts[i];
        const PointI32 b = pts[(i + 1) % pts.size()];
        EXPECT_TRUE(c.rect.have_point_on_boundary(a, 0));
        EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1);
      }
    }
  }
  EXPECT_FATAL((BoundingRect{0, 0, 0, 3}).get_boundary_points_from({0, 0}, true),
               "assertion `left != right` failed\n  left: Point2 { x: 1, y: 0 }\n right: Point2 "
               "{ x: 1, y: 0 }");
}

TEST(BoundingRect, SqDist) {
  EXPECT_EQ((BoundingRect{0, 0, 3, 3}).sq_dist({-3, 0, 0, 3}), 9);
  EXPECT_EQ((BoundingRect{-3, -3, 0, 0}).sq_dist({0, 0, 0, 0}), 8);
}

TEST(BoundingRectF64, NewXyWh) {
  // The arguments are x, y, width and height, so right = 1.5 + 3 = 4.5 and bottom = 2 + 4 = 6.
  EXPECT_EQ(BoundingRectF64::new_xy_wh(1.5, 2, 3, 4), (BoundingRectF64{1.5, 2, 4.5, 6}));
}

}  // namespace
}  // namespace huemesh
