#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/path/paths.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

using Points = std::vector<PointI32>;

struct SimplifyCase {
  const char* name;
  Points walked;
  bool clockwise;
  Points expected;
};

TEST(PathSimplify, Examples) {
  const SimplifyCase cases[] = {
      {"empty", {}, true, {}},
      {"one point", {{4, 5}}, true, {{4, 5}, {4, 5}}},
      {"two points", {{4, 5}, {4, 6}}, false, {{4, 5}, {4, 6}}},
      {"block", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, true,
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      // Every candidate costs at most 0.25, and the closing point coincides with the start.
      {"pixel", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, true, {{0, 0}, {0, 0}}},
      {"staircase cw",
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}},
       true,
       {{0, 0}, {3, 3}, {0, 3}, {0, 0}}},
      {"staircase ccw",
       {{0, 0}, {0, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 0}, {0, 0}},
       false,
       {{0, 0}, {0, 3}, {3, 2}, {0, 0}}},
      // The wrong direction keeps the concave corners (1, 1), (2, 2) and drops the convex ones.
      {"staircase cw walked, ccw flag",
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}},
       false,
       {{0, 0}, {2, 2}, {0, 3}, {0, 0}}},
      {"corners unset",
       {{1, 0}, {3, 0}, {3, 1}, {4, 1}, {4, 3}, {3, 3}, {3, 4}, {1, 4}, {1, 3}, {0, 3}, {0, 1},
        {1, 1}, {1, 0}},
       true,
       {{1, 0}, {4, 1}, {3, 4}, {0, 3}, {1, 0}}},
      // A long shallow slope: the run is replaced by one segment as long as no point lies far
      // enough off it.
      {"shallow slope",
       {{0, 0}, {10, 0}, {10, 1}, {20, 1}, {20, 2}, {30, 2}, {30, 40}, {0, 40}, {0, 0}},
       true,
       {{0, 0}, {10, 0}, {30, 2}, {30, 40}, {0, 40}, {0, 0}}},
  };
  for (const SimplifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PathI32 walked{c.walked};
    EXPECT_EQ(walked.simplify(c.clockwise).path, c.expected);
    EXPECT_EQ(walked.path, c.walked);  // read only
  }
}

TEST(PathSimplify, ImageToPathByMode) {
  const BinaryImage staircase = BinaryImage::from_string("*--\n**-\n***\n");
  const Points walked{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}};
  EXPECT_EQ(PathI32::image_to_path(staircase, true, PathMode::None).path, walked);
  EXPECT_EQ(PathI32::image_to_path(staircase, true, PathMode::Spline).path, walked);
  EXPECT_EQ(PathI32::image_to_path(staircase, true, PathMode::Polygon).path,
            (Points{{0, 0}, {3, 3}, {0, 3}, {0, 0}}));
  EXPECT_EQ(PathI32::image_to_path(staircase, false, PathMode::Polygon).path,
            (Points{{0, 0}, {0, 3}, {3, 2}, {0, 0}}));
  const BinaryImage blank = BinaryImage::new_w_h(3, 3);
  for (const PathMode mode : {PathMode::None, PathMode::Polygon, PathMode::Spline}) {
    EXPECT_TRUE(PathI32::image_to_path(blank, true, mode).is_empty());
  }
}

}  // namespace
}  // namespace huemesh
