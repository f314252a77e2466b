/*
 * Tests how a hand-built Clusters result, with two clusters sharing one pixel, is read back:
 * selected clusters painted into a colour image in output order, picture pixels read through a
 * view with bounds checks, and the picture moved out. Each test builds its own fixture with
 * overlapping(), so changing output in one test does not affect another.
 */
#include "huemesh/color_clusters/container.hpp"

#include <cstdint>
#include <vector>

#include "test_support.hpp"

namespace huemesh::color_clusters {
namespace {

// A 3 x 1 picture with clusters 1 = {0, 1} (residue (10, 10, 10, 255)) and 2 = {1, 2}
// (residue (20, 20, 20, 255)) overlapping at pixel 1.
Clusters overlapping() {
  Clusters r;
  r.width = 3;
  r.height = 1;
  // Twelve bytes are three RGBA pixels, so pixel 1 reads (5, 6, 7, 8) and pixel 2 reads (9, 10,
  // 11, 12).
  r.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  r.clusters.resize(3);
  r.clusters.record_of(1).pixels = {0, 1};
  // Totals of 20, 20, 20, 510 over a count of 2 average to the residue colour (10, 10, 10, 255).
  r.clusters.record_of(1).residue_totals = {20, 20, 20, 510, 2};
  r.clusters.record_of(2).pixels = {1, 2};
  r.clusters.record_of(2).residue_totals = {40, 40, 40, 510, 2};
  r.pixel_cluster = {1, 2, 2};
  return r;
}

TEST(ClustersView, ToColorImagePaintsFromTheLastEntry) {
  Clusters r = overlapping();
  struct Case {
    std::vector<ClusterIndex> output;
    std::vector<Color> expected;
  };
  const Color none{};
  const Color first{10, 10, 10, 255};
  const Color second{20, 20, 20, 255};
  const Case cases[] = {
      {{2, 1}, {first, second, second}},  // 2 is painted last and shows where they overlap
      {{1, 2}, {first, first, second}},
      {{2}, {none, second, second}},
      {{}, {none, none, none}},
  };
  for (const Case& c : cases) {
    // Later entries paint over earlier ones, and pixels that no listed cluster covers stay blank.
    r.output = c.output;
    const ColorImage image = r.view().to_color_image();
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 1u);
    for (std::size_t x = 0; x < 3; ++x) EXPECT_EQ(image.get_pixel(x, 0), c.expected[x]) << x;
  }
  // Index 3 is past the three cluster records, so painting fails instead of skipping it.
  r.output = {1, 3};
  EXPECT_FATAL(r.view().to_color_image(), "index out of bounds: the len is 3 but the index is 3");
}

TEST(ClustersView, GetPixelReadsThePicture) {
  const Clusters r = overlapping();
  const ClustersView view = r.view();
  EXPECT_EQ(view.get_pixel(1, 0), (Color{5, 6, 7, 8}));
  // A coordinate off any edge gives nullopt rather than reading a neighbouring pixel.
  EXPECT_EQ(view.get_pixel(-1, 0), std::nullopt);
  EXPECT_EQ(view.get_pixel(0, -1), std::nullopt);
  EXPECT_EQ(view.get_pixel(3, 0), std::nullopt);
  EXPECT_EQ(view.get_pixel(0, 1), std::nullopt);
}

TEST(Clusters, TakeImage) {
  Clusters r = overlapping();
  const ColorImage image = std::move(r).take_image();
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.get_pixel(2, 0), (Color{9, 10, 11, 12}));
  // Taking the image leaves the moved-from result's cluster list empty.
  EXPECT_TRUE(r.clusters.empty());
}

}  // namespace
}  // namespace huemesh::color_clusters
