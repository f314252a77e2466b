#include "huemesh/shape/skeleton.hpp"

#include <cmath>
#include <vector>

#include "test_support.hpp"

namespace huemesh {
namespace {

BinaryImage img(const char* text) { return BinaryImage::from_string(text); }

struct Want {
  const char* skeleton;
  std::uint32_t count;
  double mean;
  std::int32_t mode, median, median_frequency;
  std::uint32_t distinct_count;
};

TEST(Skeleton, Shapes) {
  struct Case {
    const char* name;
    const char* image;
    Want want;
  };
  const Case cases[] = {
      {"single pixel is isolated", "---\n-*-\n---\n", {"---\n---\n---\n", 0, 0, 0, 0, 0, 0}},
      {"horizontal line", "-------\n-*****-\n-------\n",
       {"-------\n-*****-\n-------\n", 5, 1, 1, 1, 5, 1}},
      {"L of thin lines", "*----\n*----\n*----\n*****\n", {"*----\n*----\n*----\n*****\n", 8, 1, 1, 1, 8, 1}},
      {"bar three high", "---------\n-*******-\n-*******-\n-*******-\n---------\n",
       {"---------\n-*-----*-\n--*****--\n-*-----*-\n---------\n", 9, 19.0 / 9.0, 3, 3, 5, 2}},
      {"full 3 x 3 is an X", "***\n***\n***\n", {"*-*\n-*-\n*-*\n", 5, 1.4, 1, 1, 4, 2}},
      {"thin stroke in the top-right corner", "-**\n--*\n---\n", {"-**\n--*\n---\n", 3, 1, 1, 1, 3, 1}},
      {"two separate dots", "*-*\n---\n", {"---\n---\n", 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [skeleton, stat] = img(c.image).to_skeleton();
    EXPECT_EQ(skeleton.to_string(), c.want.skeleton);
    EXPECT_EQ(stat.count, c.want.count);
    EXPECT_EQ(stat.mean, c.want.mean);
    EXPECT_EQ(stat.mode, c.want.mode);
    EXPECT_EQ(stat.median, c.want.median);
    EXPECT_EQ(stat.median_frequency, c.want.median_frequency);
    EXPECT_EQ(stat.distinct_count, c.want.distinct_count);
    if (stat.distinct_count <= 1) {
      EXPECT_EQ(stat.deviation, 0.0);
    }
  }
}

TEST(Skeleton, WidthsAreAddedInRowOrder) {
  // Bar samples in scan order 1, 1, 3, 3, 3, 3, 3, 1, 1: mean 19/9 and the deviation of them.
  const auto [skeleton, stat] =
      img("---------\n-*******-\n-*******-\n-*******-\n---------\n").to_skeleton();
  const double sum = 19, sum_sq = 49;
  EXPECT_EQ(stat.deviation, std::sqrt((sum_sq - (sum / 9) * sum) / 8));
}

TEST(Skeleton, EvenRunsTakeTheFirstMiddlePixel) {
  // A 2-pixel-high bar: vertical runs of 2 have their midpoint in the upper row, which lies on
  // the boundary and is not one pixel thin, so only the ends remain where the diagonal run is 1.
  const auto [skeleton, stat] = img("------\n-****-\n-****-\n------\n").to_skeleton();
  EXPECT_EQ(skeleton.to_string(), "------\n-*--*-\n-*--*-\n------\n");
  EXPECT_EQ(stat.count, 4u);
  EXPECT_EQ(stat.mean, 1.0);
  // A 4 x 4 block: the middle runs of 4 have midpoints at index 1 from the first pixel.
  const auto [block, block_stat] = img("****\n****\n****\n****\n").to_skeleton();
  EXPECT_EQ(block.to_string(), "*--*\n-**-\n-**-\n*--*\n");
  EXPECT_EQ(block_stat.count, 8u);
  EXPECT_EQ(block_stat.mode, 1);
}

TEST(Skeleton, ShapeAndEmptyImages) {
  const Shape shape{img("***\n***\n***\n")};
  EXPECT_EQ(shape.to_skeleton(), shape.image.to_skeleton());
  for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{0, 0}, {0, 4}, {5, 0}}) {
    const auto [skeleton, stat] = BinaryImage::new_w_h(w, h).to_skeleton();
    EXPECT_EQ(skeleton, BinaryImage::new_w_h(w, h));
    EXPECT_EQ(stat, SampleStat{});
  }
}

TEST(Skeleton, SizeLimit) {
  EXPECT_FATAL(BinaryImage::new_w_h(65536, 1).to_skeleton(), "image too large: width=65536, height=1");
  EXPECT_FATAL(BinaryImage::new_w_h(0, 65536).to_skeleton(), "image too large: width=0, height=65536");
  // A line the full 65535 wide fits in the 16-bit run lengths.
  BinaryImage line = BinaryImage::new_w_h(65535, 3);
  for (std::size_t x = 0; x < 65535; ++x) line.set_pixel(x, 1, true);
  const auto [skeleton, stat] = line.to_skeleton();
  EXPECT_EQ(stat.count, 65535u);
  EXPECT_EQ(skeleton, line);
  BinaryImage column = BinaryImage::new_w_h(3, 65535);
  for (std::size_t y = 0; y < 65535; ++y) column.set_pixel(1, y, true);
  EXPECT_EQ(column.to_skeleton().first, column);
}

}  // namespace
}  // namespace huemesh
