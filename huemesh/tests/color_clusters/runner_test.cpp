/*
 * Checks the colour rules the cluster builder uses: SameColor with its channel shift and
 * tolerance, color_diff, and the Hollow, Deepen and patch_good decisions over neighbour lists. It
 * then checks Runner: its refusal of a bad shift and its hand-over of the settings to a Builder
 * and a BuilderImpl. Last come whole runs over a 4 by 4 picture, both straight through with run
 * and tick by tick through an IncrementalBuilder.
 */
#include "huemesh/color_clusters/runner.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include "test_support.hpp"

namespace huemesh::color_clusters {
namespace {

// The builder asks deepen only when merge_area_limit equals this value.
constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

TEST(SameColor, ShiftAndTolerance) {
  struct Case {
    std::int32_t shift;
    std::int32_t tolerance;
    Color a;
    Color b;
    bool same;
  };
  // Each channel is shifted right before being compared within the tolerance: with shift 2 and
  // tolerance 1, red 8 becomes 2 and red 3 becomes 0, a gap of 2, so the colours differ. The green
  // and blue cases show that every colour channel is tested.
  const Case cases[] = {
      {0, 0, {10, 20, 30, 0}, {10, 20, 30, 255}, true},  // alpha takes no part
      {0, 0, {10, 20, 30, 0}, {10, 20, 31, 0}, false},
      {2, 1, {0, 5, 5, 5}, {3, 5, 5, 5}, true},  // reds 0 and 3 both shift to 0
      {2, 1, {4, 5, 5, 5}, {3, 5, 5, 5}, true},  // 1 and 0
      {2, 1, {8, 5, 5, 5}, {3, 5, 5, 5}, false},  // 2 and 0
      {2, 1, {5, 8, 5, 5}, {5, 3, 5, 5}, false},
      {2, 1, {5, 5, 8, 5}, {5, 5, 3, 5}, false},
      {-1, 0, {127, 0, 0, 0}, {0, 0, 0, 0}, true},  // -1 acts as 7
      {-1, 0, {128, 0, 0, 0}, {0, 0, 0, 0}, false},
      {-8, 0, {1, 0, 0, 0}, {0, 0, 0, 0}, false},   // -8 acts as 0
      {0, -1, {7, 7, 7, 7}, {7, 7, 7, 7}, false},   // a negative tolerance accepts nothing
      {0, 255, {0, 0, 0, 0}, {255, 255, 255, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shift << " " << c.tolerance << " " << c.a.to_u32()
                                    << " " << c.b.to_u32());
    EXPECT_EQ((SameColor{c.shift, c.tolerance})(c.a, c.b), c.same);
  }
}

TEST(Runner, ColorDiff) {
  // The sum of absolute channel differences without alpha: 3 + 5 + 0 = 8, and at most 3 * 255 =
  // 765.
  EXPECT_EQ(color_diff({10, 20, 30, 0}, {13, 15, 30, 255}), 8);
  EXPECT_EQ(color_diff({0, 0, 0, 0}, {255, 255, 255, 255}), 765);
}

TEST(Runner, Hollow) {
  const BuilderImpl b;
  const Cluster c;
  const std::vector<NeighbourInfo> two = {{1, 0}, {2, 0}};
  // Two neighbours pass a limit of 2 and fail a limit of 1.
  EXPECT_TRUE((Hollow{2})(b, c, two));
  EXPECT_FALSE((Hollow{1})(b, c, two));
  EXPECT_FALSE((Hollow{0})(b, c, std::vector<NeighbourInfo>{{1, 0}}));
}

TEST(Runner, DeepenAreaLimitsWithoutPerimeter) {
  const BuilderImpl b;
  const std::vector<NeighbourInfo> close = {{4, 10}, {2, 50}};
  const auto sized = [](std::size_t n) {
    Cluster c;
    // n pixels in a row along y = 0.
    for (std::uint32_t i = 0; i < n; ++i) c.add(i, {}, static_cast<std::int32_t>(i), 0);
    return c;
  };
  // With a minimum of 0 the shape does not matter (a one-pixel-high row is all boundary).
  const Deepen deepen{0, 5, 9};
  // Deepen holds only for a size strictly between the first two values and for a closest diff
  // above the third: sizes 1 and 4 pass, while 5, 3 with a minimum of 3, and a diff of 10 against
  // 10 fail.
  EXPECT_TRUE(deepen(b, sized(1), close));
  EXPECT_TRUE(deepen(b, sized(4), close));
  EXPECT_FALSE(deepen(b, sized(5), close));  // exactly the maximum
  EXPECT_FALSE((Deepen{0, 5, 10})(b, sized(3), close));  // the closest diff must exceed it
  EXPECT_FALSE((Deepen{3, 5, 9})(b, sized(3), close));  // exactly the minimum
  // With no neighbours, reading the closest one fails with a bounds error.
  EXPECT_FATAL(deepen(b, sized(2), {}), "index out of bounds: the len is 0 but the index is 0");
  // patch_good also needs a size strictly between its two bounds: 3 passes, while 0 and 4 fail.
  EXPECT_TRUE(patch_good(b, sized(3), 0, 4));
  EXPECT_FALSE(patch_good(b, sized(4), 0, 4));
  EXPECT_FALSE(patch_good(b, sized(0), 0, 4));
}

TEST(Runner, RefusesAShiftOfEight) {
  Runner runner;
  runner.settings.is_same_color_a = 8;
  runner.settings.tick_batch = 1;
  EXPECT_FATAL(std::move(runner).run(), "assertion failed: is_same_color_a < 8");
  Runner accepted;
  accepted.settings.is_same_color_a = -1;
  accepted.settings.tick_batch = 1;
  // A shift of -1 is accepted, and a run with no image set still yields one cluster.
  EXPECT_EQ(std::move(accepted).run().clusters.size(), 1u);
}

TEST(Runner, BuilderCarriesTheSettings) {
  Runner runner;
  // Settings changed after init still reach the Builder.
  runner.init(ColorImage::new_w_h(2, 1));
  runner.settings.merge_area_limit = 7;
  runner.settings.tick_batch = 3;
  runner.settings.key = {1, 2, 3, 4};
  runner.settings.connect_diagonal = true;
  runner.settings.discard_key_pixels = true;
  Builder b = std::move(runner).builder();
  ASSERT_TRUE(b.image.has_value());
  EXPECT_EQ(b.image->width, 2u);
  EXPECT_EQ(b.merge_area_limit, 7u);
  EXPECT_EQ(b.tick_batch, 3);
  EXPECT_EQ(b.key, (Color{1, 2, 3, 4}));
  EXPECT_TRUE(b.connect_diagonal);
  EXPECT_TRUE(b.discard_key_pixels);
  const std::unique_ptr<BuilderImpl> impl = std::move(b).start();
  // start sizes the label list to width times height, here 2.
  EXPECT_EQ(impl->pixel_cluster.size(), 2u);
}

// A 4 x 4 picture of two halves that differ a lot, and a dot.
ColorImage halves() {
  // The two left columns are near white and the two right ones near black; the dot at (1, 2) is
  // pixel index 2 * 4 + 1 = 9.
  ColorImage image = ColorImage::new_w_h(4, 4);
  for (std::size_t y = 0; y < 4; ++y) {
    for (std::size_t x = 0; x < 4; ++x) {
      image.set_pixel(x, y, x < 2 ? Color{250, 250, 250, 255} : Color{10, 10, 10, 255});
    }
  }
  image.set_pixel(1, 2, {128, 0, 0, 255});
  return image;
}

TEST(Runner, MergeAreaLimitZeroStopsAfterThePass) {
  Runner runner{halves(), {}};
  // One batch covers all 16 pixels.
  runner.settings.tick_batch = 25600;
  runner.settings.same_color_tolerance = 1;
  const Clusters r = std::move(runner).run();
  EXPECT_EQ(r.width, 4u);
  EXPECT_EQ(r.height, 4u);
  EXPECT_EQ(r.pixels, halves().pixels);  // the image's bytes travel into the result
  std::size_t drawn = 0;
  for (ClusterIndex k : r.output) drawn += r.clusters[k].pixels.size();
  // The output clusters cover each of the 16 pixels exactly once.
  EXPECT_EQ(drawn, 16u);
}

TEST(Runner, StartGivesAnIncrementalBuilder) {
  Runner runner{halves(), {}};
  runner.settings.max_patch_area = 16;
  runner.settings.merge_area_limit = kNoLimit;
  runner.settings.tick_batch = 5;
  runner.settings.same_color_tolerance = 1;
  runner.settings.deepen_min_diff = 50;
  runner.settings.hollow_max_neighbours = 1;
  IncrementalBuilder inc{std::move(runner).start()};
  std::uint32_t last = 0;
  while (!inc.tick()) {
    // Progress never decreases, and tick returns true once the build is done.
    EXPECT_GE(inc.progress(), last);
    last = inc.progress();
  }
  const Clusters r = inc.result();
  // The dot becomes a layer (it differs by more than 50 from both halves) with a hole in the
  // half it merged into; the two halves end as one region drawn last.
  ASSERT_GE(r.output.size(), 2u);
  const ClusterIndex dot = r.output.front();
  // The dot was deepened, so it keeps its own pixel while the half it merged into also holds it;
  // that is why the last cluster counts all 16.
  EXPECT_EQ(r.clusters[dot].pixels, (PixelList{9}));
  EXPECT_EQ(r.clusters[dot].residue_color(), (Color{128, 0, 0, 255}));
  const ClusterIndex base = r.clusters[dot].absorbed_by;
  EXPECT_NE(base, 0u);
  EXPECT_EQ(r.clusters[r.output.back()].pixels.size(), 16u);
}

}  // namespace
}  // namespace huemesh::color_clusters
