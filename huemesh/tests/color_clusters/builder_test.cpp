#include "huemesh/color_clusters/builder.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "huemesh/color_clusters/runner.hpp"
#include "test_support.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

bool equal_colors(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
std::int32_t red_diff(Color a, Color b) { return std::abs(a.r - b.r); }
bool never(const BuilderImpl&, const Cluster&, std::span<const NeighbourInfo>) { return false; }

// A picture from rows of red values (green and blue 0, alpha 255).
ColorImage reds(std::size_t w, std::initializer_list<int> values) {
  ColorImage image = ColorImage::new_w_h(w, values.size() / w);
  std::size_t i = 0;
  for (int v : values) {
    image.set_pixel(i % w, i / w, {static_cast<std::uint8_t>(v), 0, 0, 255});
    ++i;
  }
  return image;
}

Builder plain_builder(ColorImage image, std::uint32_t limit) {
  Builder b;
  b.image = std::move(image);
  b.merge_area_limit = limit;
  b.tick_batch = 25600;
  return std::move(b).same(equal_colors).diff(red_diff).deepen(never).hollow(never);
}

PixelList pixels_of(const BuilderImpl& b, ClusterIndex k) {
  return b.clusters.at(k).pixels;
}

// Every labelled pixel is listed in its cluster and no listed pixel carries another label.
void expect_labels_consistent(const BuilderImpl& b) {
  for (std::size_t i = 0; i < b.pixel_cluster.size(); ++i) {
    const ClusterIndex k = b.pixel_cluster[i];
    if (k == 0) continue;
    const auto& list = b.clusters.at(k).pixels;
    EXPECT_NE(std::find(list.begin(), list.end(), i), list.end()) << "pixel " << i;
  }
}

TEST(BuilderPixelPass, OneColourPicture) {
  BuilderImpl b = BuilderImpl::from(plain_builder(reds(3, {9, 9, 9, 9, 9, 9}), 0));
  EXPECT_FALSE(b.tick());  // the whole pass and the end of stage 1
  EXPECT_EQ(b.stage, Stage::Finished);
  ASSERT_EQ(b.clusters.size(), 5u);  // clusters 3 and 4 (= width + 1) exist, emptied
  EXPECT_EQ(pixels_of(b, 1), (PixelList{0}));
  // Pixel 4 bridges left cluster 4 into upper cluster 2 (a tie), then 3 moves into 2.
  EXPECT_EQ(pixels_of(b, 2), (PixelList{1, 3, 4, 2, 5}));
  EXPECT_TRUE(b.clusters[3].pixels.empty());
  EXPECT_TRUE(b.clusters[4].pixels.empty());
  EXPECT_EQ(b.clusters[4].rect, BoundingRect{});
  EXPECT_EQ(b.clusters[4].totals, ColorTotals{});
  EXPECT_EQ(b.pixel_cluster, (std::vector<ClusterIndex>{1, 2, 2, 2, 2, 2}));
  EXPECT_EQ(b.next_index, 4u);
  EXPECT_EQ(b.clusters[2].rect, (BoundingRect{0, 0, 3, 2}));
  EXPECT_EQ(b.clusters[2].totals, (ColorTotals{45, 0, 0, 1275, 5}));
  EXPECT_EQ(b.clusters[2].residue_totals, b.clusters[2].totals);
  EXPECT_EQ(b.output, (std::vector<ClusterIndex>{1, 2}));
  EXPECT_EQ(b.areas(), (std::vector<Area>{{1, 1}, {5, 1}}));
  EXPECT_TRUE(b.tick());
  EXPECT_TRUE(b.tick());
}

TEST(BuilderPixelPass, TieReusesTheNewestSlot) {
  // Pixel 3 moves the newest cluster 3 into cluster 2; the next new cluster takes slot 3.
  BuilderImpl b = BuilderImpl::from(plain_builder(reds(2, {1, 1, 1, 1, 7, 7}), 0));
  b.tick();
  ASSERT_EQ(b.clusters.size(), 5u);
  EXPECT_EQ(pixels_of(b, 2), (PixelList{1, 2, 3}));
  EXPECT_EQ(pixels_of(b, 3), (PixelList{4}));
  EXPECT_EQ(pixels_of(b, 4), (PixelList{5}));
  EXPECT_EQ(b.pixel_cluster, (std::vector<ClusterIndex>{1, 2, 2, 2, 3, 4}));
}

TEST(BuilderPixelPass, OneRowMakesOneClusterPerPixel) {
  BuilderImpl b = BuilderImpl::from(plain_builder(reds(4, {5, 5, 5, 5}), 0));
  b.tick();
  ASSERT_EQ(b.clusters.size(), 5u);
  for (ClusterIndex k = 1; k <= 4; ++k) EXPECT_EQ(pixels_of(b, k), PixelList{k - 1});
  EXPECT_EQ(b.output, (std::vector<ClusterIndex>{1, 2, 3, 4}));
}

TEST(BuilderPixelPass, DiagonalJoinNeverHandsOutAnEmptiedCluster) {
  // Under the same-colour test |r1 - r2| <= 1 with diagonal joining, pixel 13 bridges its left
  // and upper clusters; the left one, the newest slot, is emptied while pixel 13 would join it
  // through its upper-left label, and its slot is handed to pixel 14. Pixel 13 goes to the
  // surviving cluster instead.
  Builder b;
  b.image = reds(5, {5, 1, 1, 1, 3,  //
                     3, 2, 5, 2, 1,  //
                     5, 4, 3, 5, 0});
  b.merge_area_limit = kNoLimit;
  b.tick_batch = 13;  // stop right before pixel 13
  b.connect_diagonal = true;
  std::unique_ptr<BuilderImpl> impl = std::move(b)
                                          .same(SameColor{0, 1})
                                          .diff(color_diff)
                                          .deepen(Deepen{0, 15, 0})
                                          .hollow(Hollow{1})
                                          .start();
  impl->tick();
  const ClusterIndex left = impl->pixel_cluster[12];
  const ClusterIndex up = impl->pixel_cluster[8];
  const ClusterIndex upleft = impl->pixel_cluster[7];
  EXPECT_EQ(left, upleft);
  EXPECT_EQ(left, impl->next_index - 1);
  EXPECT_LE(impl->clusters[left].pixels.size(), impl->clusters[up].pixels.size());
  impl->tick();
  EXPECT_EQ(impl->pixel_cluster[13], up);
  EXPECT_TRUE(impl->clusters[left].pixels.empty() || impl->pixel_cluster[14] == left);
  expect_labels_consistent(*impl);
  // Every neighbour met in stage 2 has pixels, so the run ends without a zero count.
  IncrementalBuilder inc{std::move(impl)};
  while (!inc.tick()) {
  }
  const Clusters result = inc.result();
  EXPECT_FALSE(result.output.empty());
  for (ClusterIndex k : result.output) EXPECT_NE(result.clusters[k].residue_totals.count, 0u);
}

TEST(BuilderPixelPass, KeyColour) {
  const Color key{10, 20, 30, 255};
  struct Case {
    const char* name;
    Color key;
    bool discard;
    Color pixel;
    std::size_t cluster0;
    ClusterIndex label;
  };
  const Case cases[] = {
      {"no key keys nothing, not even transparent black", {}, false, {}, 0, 1},
      {"key pixel in cluster 0", key, false, key, 1, 0},
      {"key pixel discarded", key, true, key, 0, 0},
      {"alpha must match too", key, false, {10, 20, 30, 254}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorImage image = ColorImage::new_w_h(1, 1);
    image.set_pixel(0, 0, c.pixel);
    Builder b = plain_builder(std::move(image), 0);
    b.key = c.key;
    b.discard_key_pixels = c.discard;
    BuilderImpl impl = BuilderImpl::from(std::move(b));
    impl.tick();
    EXPECT_EQ(impl.clusters[0].pixels.size(), c.cluster0);
    EXPECT_EQ(impl.pixel_cluster[0], c.label);
    EXPECT_EQ(impl.output.size(), 1u - (c.discard ? 1u : 0u));
  }
}

TEST(BuilderPixelPass, EmptyPicture) {
  for (std::uint32_t limit : {0u, 64u}) {
    SCOPED_TRACE(limit);
    BuilderImpl b = BuilderImpl::from(plain_builder(ColorImage{}, limit));
    EXPECT_FALSE(b.tick());
    EXPECT_TRUE(b.areas().empty());
    EXPECT_EQ(b.stage, limit == 0 ? Stage::Finished : Stage::Merging);
    if (limit != 0) {
      EXPECT_FALSE(b.tick());  // the empty histogram ends stage 2
      EXPECT_EQ(b.stage, Stage::Finished);
    }
    EXPECT_TRUE(b.tick());
    const Clusters result = std::move(b).result();
    EXPECT_EQ(result.clusters.size(), 1u);
    EXPECT_TRUE(result.output.empty());
  }
}

TEST(BuilderPixelPass, BatchesSplitThePass) {
  // Seven pixels of bytes for a 3 x 2 picture: the byte count decides what the pass visits.
  ColorImage image = reds(1, {1, 2, 3, 4, 5, 6, 7});
  image.width = 3;
  image.height = 2;
  BuilderImpl b = BuilderImpl::from(plain_builder(std::move(image), 0));
  b.tick_batch = 3;
  EXPECT_FALSE(b.tick());
  EXPECT_EQ(b.cursor, 3u);
  EXPECT_EQ(b.stage, Stage::PixelPass);
  EXPECT_EQ(b.clusters.size(), 4u);
  EXPECT_FALSE(b.tick());
  EXPECT_FALSE(b.tick());  // pixel 6 and the end of stage 1
  EXPECT_EQ(b.cursor, 9u);  // advanced by the whole batch
  EXPECT_EQ(b.stage, Stage::Finished);
  EXPECT_EQ(b.pixel_cluster, (std::vector<ClusterIndex>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(b.tick());
}

TEST(BuilderStage1Output, OrderedByCountTimes65535PlusIndex) {
  // Clusters of 1 pixel at 5 and 70000 and of 2 pixels at 3: keys 65540, 135535, 131073.
  BuilderImpl b = BuilderImpl::from(plain_builder(ColorImage{}, 0));
  b.clusters.resize(70001);
  b.clusters.record_of(5).add(0, {}, 0, 0);
  b.clusters.record_of(3).add(1, {}, 1, 0);
  b.clusters.record_of(3).add(2, {}, 2, 0);
  b.clusters.record_of(70000).add(3, {}, 3, 0);
  b.tick();
  EXPECT_EQ(b.output, (std::vector<ClusterIndex>{5, 3, 70000}));
  EXPECT_EQ(b.areas(), (std::vector<Area>{{1, 2}, {2, 1}}));
}

TEST(BuilderStart, MissingPiecesAndBadBatch) {
  const auto full = [] { return plain_builder(reds(1, {1}), 0); };
  const char* absent = "attempt to read an absent value";
  {
    Builder b = full();
    b.image.reset();
    EXPECT_FATAL(BuilderImpl::from(std::move(b)), absent);
  }
  EXPECT_FATAL(BuilderImpl::from(std::move(full()).same({})), absent);
  EXPECT_FATAL(BuilderImpl::from(std::move(full()).diff({})), absent);
  EXPECT_FATAL(BuilderImpl::from(std::move(full()).deepen({})), absent);
  EXPECT_FATAL(BuilderImpl::from(std::move(full()).hollow({})), absent);
  for (std::int32_t batch : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    Builder b = full();
    b.tick_batch = batch;
    EXPECT_FATAL(BuilderImpl::from(std::move(b)), "assertion failed: tick_batch > 0");
  }
}

TEST(BuilderStart, FromReplacesTheImageAndRunFinishes) {
  Builder b = plain_builder(reds(1, {1}), 0);
  const Clusters result = std::move(b).from(reds(2, {4, 4})).run();
  EXPECT_EQ(result.width, 2u);
  EXPECT_EQ(result.height, 1u);
  EXPECT_EQ(result.pixel_cluster, (std::vector<ClusterIndex>{1, 2}));
  EXPECT_EQ(result.output, (std::vector<ClusterIndex>{1, 2}));
  EXPECT_EQ(result.pixels.size(), 8u);
}

TEST(BuilderPixelPass, ZeroWidthWithPixelsIsFatal) {
  BuilderImpl b = BuilderImpl::from(plain_builder(ColorImage{std::vector<std::uint8_t>(8), 0, 2}, 0));
  EXPECT_FATAL(b.tick(), "attempt to divide by zero");
}

TEST(BuilderImplOps, PixelAt) {
  BuilderImpl b = BuilderImpl::from(plain_builder(reds(2, {1, 2, 3, 4}), 0));
  EXPECT_EQ(b.pixel_at(1, 1), (Color{4, 0, 0, 255}));
  EXPECT_EQ(b.pixel_at(2, 0), (Color{3, 0, 0, 255}));  // x runs on into the next row
  EXPECT_EQ(b.pixel_at(-1, 0), std::nullopt);
  EXPECT_EQ(b.pixel_at(0, -1), std::nullopt);
  EXPECT_EQ(b.pixel_at(0, 2), std::nullopt);
}

TEST(BuilderImplOps, CombineAndMerge) {
  BuilderImpl b = BuilderImpl::from(plain_builder(reds(4, {10, 10, 50, 50}), 0));
  b.tick();  // one-row picture: clusters 1 to 4 of one pixel each
  ASSERT_EQ(b.clusters.size(), 5u);
  b.combine_clusters(2, 1);
  EXPECT_EQ(pixels_of(b, 1), (PixelList{0, 1}));
  EXPECT_EQ(b.clusters[1].rect, (BoundingRect{0, 0, 2, 1}));
  EXPECT_EQ(b.clusters[1].totals.count, 2u);
  EXPECT_EQ(b.clusters[1].residue_totals.count, 1u);  // untouched by combine
  Cluster emptied;
  emptied.residue_totals = {10, 0, 0, 255, 1};  // only the residue stays
  EXPECT_EQ(b.clusters[2], emptied);
  EXPECT_FATAL(b.combine_clusters(5, 1), "index out of bounds: the len is 5 but the index is 5");
  EXPECT_FATAL(b.merge_cluster_into(1, 9, false, false),
               "index out of bounds: the len is 5 but the index is 9");

  // Plain merge: the residue grows, nothing else of the layer fields changes.
  b.merge_cluster_into(3, 4, false, true);
  EXPECT_EQ(b.clusters[4].residue_totals.count, 2u);
  EXPECT_EQ(b.clusters[4].hollow_count, 0u);
  EXPECT_EQ(b.clusters[3].absorbed_by, 0u);

  // Deepened with a hole: 1 keeps its pixels, 4 gains them as pixels and as its hole.
  b.merge_cluster_into(1, 4, true, true);
  EXPECT_EQ(pixels_of(b, 1), (PixelList{0, 1}));
  EXPECT_EQ(pixels_of(b, 4), (PixelList{3, 2, 0, 1}));
  EXPECT_EQ(b.clusters[4].hollow_pixels, (PixelList{0, 1}));
  EXPECT_EQ(b.clusters[4].hollow_count, 1u);
  EXPECT_EQ(b.clusters[4].merge_depth, 1u);
  EXPECT_EQ(b.clusters[4].rect, (BoundingRect{0, 0, 4, 1}));
  EXPECT_EQ(b.clusters[1].absorbed_by, 4u);
  EXPECT_EQ(b.pixel_cluster, (std::vector<ClusterIndex>{4, 4, 4, 4}));
  // color counts the layer's pixels, residue_color does not.
  EXPECT_EQ(b.clusters[4].color(), (Color{30, 0, 0, 255}));
  EXPECT_EQ(b.clusters[4].residue_color(), (Color{50, 0, 0, 255}));
  // Deepened without a hole.
  b.merge_cluster_into(1, 4, true, false);
  EXPECT_EQ(b.clusters[4].hollow_count, 1u);
  EXPECT_EQ(b.clusters[4].merge_depth, 2u);
}

// Layers merged into one another, whose absorbers then grow and are merged on: each layer
// keeps exactly its own pixels, and the absorbers hold them all in merge order.
TEST(BuilderImplOps, NestedLayersKeepTheirPixels) {
  BuilderImpl b = BuilderImpl::from(plain_builder(reds(16, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}), 0));
  b.tick();  // one-row picture: cluster k holds pixel k - 1
  ASSERT_EQ(b.clusters.size(), 17u);
  b.combine_clusters(2, 1);
  b.combine_clusters(3, 1);  // 1 = {0, 1, 2}
  b.merge_cluster_into(1, 4, true, false);  // 4 = {3, 0, 1, 2}
  b.merge_cluster_into(4, 5, true, true);   // 5 = {4, 3, 0, 1, 2}
  for (ClusterIndex k = 6; k <= 12; ++k) b.combine_clusters(k, 5);  // 5 grows and moves
  b.merge_cluster_into(13, 14, false, false);  // 14 = {13, 12}
  b.merge_cluster_into(5, 14, true, false);    // the big layer into a small cluster
  b.combine_clusters(14, 15);                  // and all of it on into 15
  b.combine_clusters(16, 15);
  EXPECT_EQ(pixels_of(b, 1), (PixelList{0, 1, 2}));
  EXPECT_EQ(pixels_of(b, 4), (PixelList{3, 0, 1, 2}));
  EXPECT_EQ(pixels_of(b, 5), (PixelList{4, 3, 0, 1, 2, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(b.clusters[5].hollow_pixels, (PixelList{3, 0, 1, 2}));
  EXPECT_EQ(pixels_of(b, 15),
            (PixelList{14, 13, 12, 4, 3, 0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 15}));
  EXPECT_TRUE(pixels_of(b, 14).empty());
  EXPECT_EQ(b.clusters[5].totals.count, 12u);
  EXPECT_EQ(b.clusters[1].absorbed_by, 4u);
  EXPECT_EQ(b.clusters[4].absorbed_by, 5u);
  EXPECT_EQ(b.clusters[5].absorbed_by, 14u);
  // The result outlives the builder, and a copy of it owns its lists.
  Clusters result = std::move(b).result();
  const Clusters copy = result;
  result = Clusters{};
  EXPECT_EQ(copy.clusters[4].pixels, (PixelList{3, 0, 1, 2}));
  EXPECT_EQ(copy.clusters[5].pixels.size(), 12u);
}

// The one-colour picture through stage 2 with deepening enabled but answered no.
TEST(BuilderStage2, OneColourPicture) {
  int deepen_calls = 0;
  Builder b = plain_builder(reds(3, {9, 9, 9, 9, 9, 9}), kNoLimit);
  b = std::move(b).deepen([&](const BuilderImpl&, const Cluster&, std::span<const NeighbourInfo>) {
    ++deepen_calls;
    return false;
  });
  IncrementalBuilder inc{std::move(b).start()};
  EXPECT_EQ(inc.progress(), 0u);
  EXPECT_FALSE(inc.tick());
  const BuilderImpl& impl = *inc.builder;
  EXPECT_EQ(impl.stage, Stage::Merging);
  EXPECT_EQ(impl.areas(), (std::vector<Area>{{1, 1}, {5, 1}}));
  EXPECT_EQ(inc.progress(), 50u);
  EXPECT_FALSE(inc.tick());  // cluster 1 into cluster 2
  EXPECT_EQ(impl.areas(), (std::vector<Area>{{1, 1}, {5, 0}, {6, 1}}));
  EXPECT_EQ(impl.cursor, 1u);
  EXPECT_EQ(inc.progress(), 50u + 50u / 3u);
  EXPECT_EQ(deepen_calls, 1);
  EXPECT_TRUE(impl.clusters[1].pixels.empty());
  EXPECT_EQ(impl.clusters[2].residue_totals.count, 6u);
  EXPECT_FALSE(inc.tick());  // the entry 5 is skipped
  EXPECT_EQ(impl.cursor, 2u);
  EXPECT_TRUE(impl.output.empty());
  EXPECT_FALSE(inc.tick());  // cluster 2, alone in the last entry
  EXPECT_EQ(impl.stage, Stage::Finished);
  EXPECT_EQ(impl.cursor, 0u);
  EXPECT_EQ(impl.output, (std::vector<ClusterIndex>{2}));
  EXPECT_EQ(inc.progress(), 100u);
  EXPECT_TRUE(inc.tick());
  const ClustersView view = inc.view();
  EXPECT_EQ(view.output.size(), 1u);
  const Clusters result = inc.result();
  EXPECT_EQ(result.output, (std::vector<ClusterIndex>{2}));
  EXPECT_EQ(inc.builder, nullptr);
  EXPECT_EQ(inc.progress(), 0u);
  EXPECT_FATAL(inc.tick(), "attempt to read an absent value");
  EXPECT_FATAL(inc.view(), "attempt to read an absent value");
  EXPECT_FATAL(inc.result(), "attempt to read an absent value");
}

TEST(BuilderStage2, ProgressWithZeroDivisors) {
  IncrementalBuilder inc{plain_builder(ColorImage{}, 64).start()};
  EXPECT_EQ(inc.progress(), 0u);  // stage 1 of a picture without pixels
  inc.tick();
  EXPECT_EQ(inc.builder->stage, Stage::Merging);
  EXPECT_EQ(inc.progress(), 100u);  // stage 2 with an empty histogram
}

// A cluster surrounded by neighbours 3 (diff 10) and 65538 (diff 9): both keys are 655353, the
// smaller index wins.
TEST(BuilderStage2, EqualKeysKeepTheSmallerIndex) {
  std::vector<std::vector<NeighbourInfo>> lists;
  BuilderImpl b = BuilderImpl::from(
      plain_builder(ColorImage{}, kNoLimit)
          .deepen([&](const BuilderImpl&, const Cluster&, std::span<const NeighbourInfo> l) {
            lists.emplace_back(l.begin(), l.end());
            return false;
          }));
  // A 3 x 1 picture labelled 3 | 1 | 65538 set up by hand, the pass already done.
  b.width = 3;
  b.height = 1;
  b.pixels = std::vector<std::uint8_t>(12, 0);
  b.pixel_cluster = {3, 1, 65538};
  b.clusters.resize(65539);
  b.clusters.record_of(1).add(1, {20, 0, 0, 255}, 1, 0);
  b.clusters.record_of(3).add(0, {10, 0, 0, 255}, 0, 0);
  b.clusters.record_of(3).add(0, {10, 0, 0, 255}, 0, 0);  // bigger, so that it is visited later
  b.clusters.record_of(65538).add(2, {29, 0, 0, 255}, 2, 0);
  b.clusters.record_of(65538).add(2, {29, 0, 0, 255}, 2, 0);
  b.cursor = 3;
  b.tick();  // ends the (empty) pass
  ASSERT_EQ(b.stage, Stage::Merging);
  b.tick();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], (std::vector<NeighbourInfo>{{3, 10}, {65538, 9}}));
  EXPECT_TRUE(b.clusters[1].pixels.empty());
  EXPECT_EQ(b.clusters[3].pixels.size(), 3u);
}

// A builder with the pixel pass done by hand: clusters from a grid of labels, one red value
// per label (pixels labelled 0 belong to no cluster); the next tick starts stage 2.
struct Staged {
  int deepen_calls = 0;
  int hollow_calls = 0;
  bool deepen_answer = false;
  BuilderImpl b;

  Staged(std::uint32_t limit, std::size_t w, std::vector<ClusterIndex> labels,
         std::vector<int> red_by_label, Color key = {}, bool discard = false) {
    Builder builder = plain_builder(ColorImage{}, limit);
    builder.key = key;
    builder.discard_key_pixels = discard;
    b = BuilderImpl::from(
        std::move(builder)
            .deepen([this](const BuilderImpl&, const Cluster&, std::span<const NeighbourInfo>) {
              ++deepen_calls;
              return deepen_answer;
            })
            .hollow([this](const BuilderImpl&, const Cluster&, std::span<const NeighbourInfo>) {
              ++hollow_calls;
              return true;
            }));
    b.width = static_cast<std::uint32_t>(w);
    b.height = static_cast<std::uint32_t>(labels.size() / w);
    b.pixels.assign(labels.size() * 4, 0);
    b.clusters.resize(red_by_label.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (labels[i] == 0) continue;
      const Color c{static_cast<std::uint8_t>(red_by_label[labels[i]]), 0, 0, 255};
      b.clusters.record_of(labels[i]).add(static_cast<std::uint32_t>(i), c,
                                          static_cast<std::int32_t>(i % w),
                                          static_cast<std::int32_t>(i / w));
    }
    b.pixel_cluster = std::move(labels);
    b.cursor = static_cast<std::uint32_t>(b.pixel_cluster.size());
    b.tick();
  }
  void finish() {
    while (!b.tick()) {
    }
  }
};

// A 3 x 2 grid: cluster 1 (3 pixels, red 0), 2 (2 pixels, red 200), 3 (1 pixel, red 100).
const std::vector<ClusterIndex> kGrid = {1, 1, 2,  //
                                         1, 3, 2};
const std::vector<int> kReds = {0, 0, 200, 100};

TEST(BuilderStage2, LimitBelowTheLargestNeverDeepens) {
  Staged s(1, 3, kGrid, kReds);
  s.deepen_answer = true;
  s.finish();
  EXPECT_EQ(s.deepen_calls, 0);
  EXPECT_EQ(s.hollow_calls, 1);  // asked for cluster 3, the only one within the limit
  // 3 went into 1 (diff 100 to both, the smaller index first); 2 and the grown 1 are above
  // the limit and are output once, when their groups come.
  EXPECT_EQ(s.b.output, (std::vector<ClusterIndex>{2, 1}));
  EXPECT_EQ(s.b.clusters[1].pixels.size(), 4u);
  EXPECT_EQ(s.b.clusters[1].hollow_count, 0u);
  EXPECT_EQ(s.b.areas(), (std::vector<Area>{{1, 1}, {2, 1}, {3, 0}, {4, 1}}));
}

TEST(BuilderStage2, DeepenedLayersComeFirst) {
  Staged s(kNoLimit, 3, kGrid, kReds);
  s.deepen_answer = true;
  s.finish();
  EXPECT_EQ(s.deepen_calls, 2);
  EXPECT_EQ(s.hollow_calls, 2);
  EXPECT_EQ(s.b.output, (std::vector<ClusterIndex>{3, 2, 1}));
  const Cluster& base = s.b.clusters[1];
  EXPECT_EQ(base.pixels.size(), 6u);
  EXPECT_EQ(base.merge_depth, 2u);
  EXPECT_EQ(base.hollow_count, 2u);
  EXPECT_EQ(base.hollow_pixels, (PixelList{4, 2, 5}));
  EXPECT_EQ(base.residue_color(), (Color{0, 0, 0, 255}));   // its own pixels only
  EXPECT_EQ(base.color(), (Color{83, 0, 0, 255}));          // (100 + 2 * 200) / 6
  EXPECT_EQ(s.b.clusters[3].absorbed_by, 1u);
  EXPECT_EQ(s.b.clusters[2].absorbed_by, 1u);
  EXPECT_EQ(s.b.clusters[2].pixels.size(), 2u);  // a layer keeps its pixels
  EXPECT_EQ(s.b.areas(), (std::vector<Area>{{1, 1}, {2, 1}, {3, 0}, {4, 0}, {6, 1}}));
}

TEST(BuilderStage2, Islands) {
  // Cluster 1 (1 pixel) and cluster 2 (2 pixels) touch only unlabelled pixels.
  const std::vector<ClusterIndex> grid = {1, 0, 2,  //
                                          0, 0, 2};
  const Color key{1, 2, 3, 255};
  struct Case {
    const char* name;
    Color key;
    bool discard;
    std::vector<ClusterIndex> output;
  };
  const Case cases[] = {
      {"no key: only the island of the last entry", {}, false, {2}},
      {"discarded key pixels: every island", key, true, {1, 2}},
      {"discard without a key", {}, true, {2}},
      {"key kept in cluster 0", key, false, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Staged s(kNoLimit, 3, grid, {0, 10, 20}, c.key, c.discard);
    s.finish();
    EXPECT_EQ(s.b.output, c.output);
    EXPECT_EQ(s.deepen_calls, 0);
    EXPECT_EQ(s.hollow_calls, 0);
  }
}

TEST(BuilderStage2, TargetMissingFromTheHistogramIsFatal) {
  Staged s(kNoLimit, 3, kGrid, kReds);
  s.b.clusters.record_of(1).add(0, {}, 0, 0);  // cluster 1 now has an area the histogram never counted
  EXPECT_FATAL(s.finish(), "attempt to read an absent value");
}

// A histogram of two clusters of 2 pixels and one of 7, counted and closed: the cursor at 2.
AreaHistogram counted_histogram() {
  AreaHistogram h;
  for (std::size_t area : {2, 2, 7}) h.count(area);
  h.close_counting();
  return h;
}

MergeQueue started_queue() {
  MergeQueue q;
  q.start(counted_histogram());
  return q;
}

// The invariants that builder.hpp states, each broken once: where invariants are checked
// (debug, sanitizer and fuzz builds) its check fires, instead of the run going on silently.
TEST(BuilderInvariants, EachCheckFires) {
  if (!kCheckInvariants) {
#if defined(__SANITIZE_ADDRESS__)
    FAIL() << "the sanitizer build, which CI runs, checks no invariants";
#endif
    GTEST_SKIP() << "this build checks no invariants";
  }
  struct Case {
    const char* name;
    void (*run)();
    const char* message;
  };
  const Case cases[] = {
      {"a new cluster's slot still holds one",
       [] {
         BuilderImpl b = BuilderImpl::from(plain_builder(reds(3, {1, 2, 3}), 0));
         b.tick_batch = 1;
         b.tick();  // pixel 0 starts cluster 1
         b.next_index = 1;
         b.tick();  // pixel 1 would start a cluster in slot 1
       },
       "assertion failed: clusters[next_index] is blank"},
      {"histogram entry at the cursor",
       [] { counted_histogram().enter(2); },
       "assertion failed: area > the area at the cursor"},
      {"histogram entry before the cursor",
       [] {
         AreaHistogram h = counted_histogram();
         h.pass_cursor();
         h.enter(3);  // beyond the passed 2, before the cursor at 7
       },
       "assertion failed: area > the area at the cursor"},
      {"placed before start", [] { MergeQueue().place(1, 2); },
       "assertion failed: placed between start and close_placing"},
      {"closed before start", [] { MergeQueue().close_placing(); },
       "assertion failed: closed after start"},
      {"a counted cluster not placed",
       [] {
         MergeQueue q = started_queue();
         q.place(4, 2);
         q.place(9, 7);
         q.close_placing();  // the second cluster of 2 pixels is missing
       },
       "assertion failed: every counted cluster placed"},
      {"placed at an area not counted", [] { started_queue().place(1, 3); },
       "assertion failed: placed at an area the histogram counted"},
      {"more placed at an area than counted",
       [] {
         MergeQueue q = started_queue();
         q.place(9, 7);
         q.place(10, 7);
       },
       "assertion failed: no more placed at an area than counted"},
      {"placed in descending index order",
       [] {
         MergeQueue q = started_queue();
         q.place(5, 2);
         q.place(3, 2);
       },
       "assertion failed: placed in ascending index order"},
      {"placed after close",
       [] {
         MergeQueue q = started_queue();
         q.place(3, 2);
         q.place(5, 2);
         q.place(9, 7);
         q.close_placing();
         q.place(11, 7);
       },
       "assertion failed: placed between start and close_placing"},
      {"taken from before close",
       [] {
         MergeQueue q = started_queue();
         q.take_group(2);
       },
       "assertion failed: taken from after close_placing"},
      {"grown entry queued before close",
       [] {
         MergeQueue q = started_queue();
         q.enter_grown(3, 8);
       },
       "assertion failed: taken from after close_placing"},
      {"cluster 0 forwarded", [] { LazyLabels().forward(0, 3, 10); }, "assertion failed: from != 0"},
      {"forwarded into a cluster merged away",
       [] {
         LazyLabels labels;
         labels.forward(2, 3, 10);
         labels.forward(4, 2, 10);
       },
       "assertion failed: from and to not forwarded"},
      {"a cluster merged away forwarded again",
       [] {
         LazyLabels labels;
         labels.forward(2, 3, 10);
         labels.forward(2, 5, 10);
       },
       "assertion failed: from and to not forwarded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FATAL(c.run(), c.message);
  }
  // In order, nothing fires.
  MergeQueue q = started_queue();
  q.place(3, 2);
  q.place(5, 2);
  q.place(9, 7);
  q.close_placing();
  q.enter_grown(3, 8);
  ClusterIndex k = 0;
  MergeQueue::Group group = q.take_group(2);
  EXPECT_TRUE(group.next(k));
  EXPECT_EQ(k, 3u);
}

}  // namespace
}  // namespace huemesh::color_clusters
