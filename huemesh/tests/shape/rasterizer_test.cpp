/*
 * Tests the Bresenham segment iterator and the triangle rasterizer by draining each iterator into
 * a vector and comparing it with the expected points. Triangle coverage is written as rows of
 * spans, and rasterize_triangle is checked on images that cut the triangle off.
 */
#include "huemesh/shape/rasterizer.hpp"

#include <vector>

#include "test_support.hpp"

namespace huemesh {
namespace {

// Collects every point the iterator yields from a to b, both ends included.
std::vector<PointI32> segment(PointI32 a, PointI32 b) {
  std::vector<PointI32> out;
  BresenhamIterator it = BresenhamIterator::new_(a, b);
  while (const auto p = it.next()) out.push_back(*p);
  return out;
}

// Collects the triangle's pixels, then checks that one more next() still yields nothing.
std::vector<PointI32> pixels(const Triangle& t) {
  std::vector<PointI32> out;
  TriangleRasterizer r = walk_triangle(t);
  while (const auto p = r.next()) out.push_back(*p);
  EXPECT_FALSE(r.next());  // stays exhausted
  return out;
}

// Rows as (y, first x, last x), each x of a row yielded once in increasing order.
struct Row {
  std::int32_t y, from, to;
};
// Expands each span into its points, for example {1, -2, 5} gives the 8 points x = -2 through 5 at
// y = 1.
std::vector<PointI32> rows(std::initializer_list<Row> rs) {
  std::vector<PointI32> out;
  for (const Row& r : rs) {
    for (std::int32_t x = r.from; x <= r.to; ++x) out.push_back({x, r.y});
  }
  return out;
}

// Reversing a segment is not its mirror image: (0,0) to (4,2) passes (1,1), (2,1) and (3,2), while
// the way back passes (3,1), (2,1) and (1,0).
TEST(Bresenham, SegmentsDependOnDirection) {
  using V = std::vector<PointI32>;
  EXPECT_EQ(segment({0, 0}, {4, 2}), (V{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  EXPECT_EQ(segment({4, 2}, {0, 0}), (V{{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));
  EXPECT_EQ(segment({3, 3}, {3, 3}), (V{{3, 3}}));
  EXPECT_EQ(segment({0, 0}, {2, 2}), (V{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(segment({1, 5}, {1, 2}), (V{{1, 5}, {1, 4}, {1, 3}, {1, 2}}));
  EXPECT_EQ(segment({2, -1}, {-1, -1}), (V{{2, -1}, {1, -1}, {0, -1}, {-1, -1}}));
  // On a steep segment y moves at every step and x only at some of them.
  EXPECT_EQ(segment({0, 0}, {1, 3}), (V{{0, 0}, {0, 1}, {1, 2}, {1, 3}}));
}

TEST(TriangleRasterizer, Coverage) {
  struct Case {
    const char* name;
    Triangle t;
    std::vector<PointI32> want;
  };
  // The corner order changes the coverage: "slanted" and "corner order" share their corners but
  // swap the last two, and give different rows.
  const Case cases[] = {
      {"point", {{{2, 3}, {2, 3}, {2, 3}}}, {{2, 3}}},
      {"one row", {{{5, 1}, {-2, 1}, {3, 1}}}, rows({{1, -2, 5}})},
      {"right triangle", {{{0, 0}, {4, 0}, {0, 4}}},
       rows({{0, 0, 4}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}, {4, 0, 0}})},
      {"slanted", {{{1, 0}, {4, 3}, {0, 5}}},
       rows({{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 0, 4}, {4, 0, 3}, {5, 0, 1}})},
      {"corner order", {{{1, 0}, {0, 5}, {4, 3}}},
       rows({{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 0, 4}, {4, 0, 2}, {5, 0, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixels(c.t), c.want);
  }
  // 1 + 2 + 3 + 5 + 4 + 2 = 17 pixels for the first order, against 1 + 2 + 3 + 5 + 3 + 1 = 15 for
  // the swapped one.
  EXPECT_EQ(pixels({{{1, 0}, {4, 3}, {0, 5}}}).size(), 17u);
  EXPECT_EQ(pixels({{{1, 0}, {0, 5}, {4, 3}}}).size(), 15u);
}

// Before the first next(), points holds the pixels of all three edges with shared corners
// repeated, sorted by row then column, and the walk sits at index 0 outside any span.
TEST(TriangleRasterizer, EdgePixelsAreGatheredAndSorted) {
  const TriangleRasterizer r = walk_triangle({{{0, 0}, {2, 0}, {0, 1}}});
  // p1 -> p2, p0 -> p2, p0 -> p1, each corner twice, sorted by y then x.
  EXPECT_EQ(r.points, (std::vector<PointI32>{{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 0}, {0, 1}, {0, 1}, {1, 1}}));
  EXPECT_FALSE(r.in_span);
  EXPECT_EQ(r.index, 0u);
}

// The triangle extends past the left and bottom sides of the 4 x 3 image; only pixels inside are
// set, and the pixel at (3, 1) stays set.
TEST(RasterizeTriangle, ClipsToTheImageAndNeverClears) {
  BinaryImage image = BinaryImage::from_string("----\n---*\n----\n");
  rasterize_triangle({{{-2, 0}, {4, 0}, {-2, 6}}}, image);
  EXPECT_EQ(image.to_string(), "****\n****\n***-\n");
  // The corners at x = 2 and y = 2 lie outside the 2 x 2 image, yet all four pixels inside are
  // filled.
  BinaryImage small = BinaryImage::new_w_h(2, 2);
  rasterize_triangle({{{0, 0}, {2, 0}, {0, 2}}}, small);
  EXPECT_EQ(small.to_string(), "**\n**\n");
}

}  // namespace
}  // namespace huemesh
