/*
 * Tests that integer path offsets wrap in 32 bits, float offsets add, and conversion to float is
 * exact, empty staying empty.
 */
#include "huemesh/path/paths.hpp"

#include <limits>

#include "test_support.hpp"

namespace huemesh {
namespace {

TEST(Path, OffsetWrapsAndConvertsExactly) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  PathI32 p{{{1, 2}, {kMax, -3}}};
  // kMax + 1 wraps to the minimum, and -3 + 3 gives 0.
  p.offset({1, 3});
  EXPECT_EQ(p.path, (std::vector<PointI32>{{2, 5}, {std::numeric_limits<std::int32_t>::min(), 0}}));
  EXPECT_EQ(p.to_path_f64().path,
            (std::vector<PointF64>{{2, 5}, {-2147483648.0, 0}}));
  PathF64 f{{{0.5, 1}}};
  f.offset({0.25, -1});
  EXPECT_EQ(f.path, (std::vector<PointF64>{{0.75, 0}}));
  EXPECT_TRUE(PathI32{}.to_path_f64().is_empty());
}

}  // namespace
}  // namespace huemesh
