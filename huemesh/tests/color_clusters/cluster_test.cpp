#include "huemesh/color_clusters/cluster.hpp"

#include <cstdint>
#include <random>
#include <vector>

#include "huemesh/clusters.hpp"
#include "huemesh/color_clusters/builder.hpp"
#include "huemesh/color_clusters/container.hpp"
#include "huemesh/color_clusters/runner.hpp"
#include "test_support.hpp"

namespace huemesh::color_clusters {
namespace {

// A cluster of the given pixel indices of a picture `width` wide, all of colour c.
Cluster cluster_of(std::uint32_t width, std::initializer_list<std::uint32_t> indices,
                   Color c = {}) {
  Cluster cluster;
  for (std::uint32_t p : indices) {
    cluster.add(p, c, static_cast<std::int32_t>(p % width), static_cast<std::int32_t>(p / width));
  }
  return cluster;
}

TEST(ColorTotals, Averages) {
  Cluster c;
  c.residue_totals = {300, 600, 900, 1020, 4};
  EXPECT_EQ(c.residue_color(), (Color{75, 150, 225, 255}));
  c.totals = {7, 9, 0, 1024, 2};
  EXPECT_EQ(c.color(), (Color{3, 4, 0, 0}));  // 512 keeps its low byte
  EXPECT_FATAL(Cluster{}.color(), "attempt to divide by zero");
  EXPECT_FATAL(Cluster{}.residue_color(), "attempt to divide by zero");
}

TEST(ColorTotals, AddAndMergeWrap) {
  ColorTotals t{0xffffffffu, 0, 0, 0, 0xffffffffu};
  t.add({1, 2, 3, 4});
  EXPECT_EQ(t, (ColorTotals{0, 2, 3, 4, 0}));
  t.merge({1, 1, 1, 1, 1});
  EXPECT_EQ(t, (ColorTotals{1, 3, 4, 5, 1}));
}

TEST(ColorCluster, AddGrowsListTotalsAndRect) {
  Cluster c;
  c.add(12, {10, 20, 30, 40}, 2, 2);
  c.add(6, {0, 0, 0, 255}, 1, 1);
  EXPECT_EQ(c.pixels, (PixelList{12, 6}));
  EXPECT_EQ(c.totals, (ColorTotals{10, 20, 30, 295, 2}));
  EXPECT_EQ(c.rect, (BoundingRect{1, 1, 3, 3}));
}

TEST(ColorCluster, ToImageWithHole) {
  // A 2 x 2 block at (1, 1) of a picture 5 wide; pixel 12 = (2, 2) is hollow.
  Cluster c = cluster_of(5, {6, 7, 11, 12});
  c.hollow_pixels = {12};
  EXPECT_EQ(c.to_image_with_hole(5, true).to_string(), "**\n*-\n");
  EXPECT_EQ(c.to_image_with_hole(5, false).to_string(), "**\n**\n");
  const ClustersView view{{}, {}, {}, {}, 5, 3};
  EXPECT_EQ(c.to_image(view).to_string(), "**\n*-\n");
  EXPECT_EQ(c.to_shape(view).image.to_string(), "**\n*-\n");
  EXPECT_EQ(Cluster{}.to_image_with_hole(0, true).to_string(), "");

  EXPECT_FATAL(c.to_image_with_hole(0, true), "attempt to divide by zero");
  Cluster far;
  far.pixels = {0x80000000u};
  far.rect = {0, 0, 1, 1};
  EXPECT_FATAL(far.to_image_with_hole(-1, true), "attempt to divide with overflow");
  // A pixel beyond the rectangle's image.
  Cluster stray = cluster_of(5, {6});
  stray.pixels.push_back(7);
  EXPECT_FATAL(stray.to_image_with_hole(5, true), "index out of bounds: 1 >= 1");
  stray.pixels.values_to_change().back() = 0;  // above and left: a negative bit index
  EXPECT_FATAL(stray.to_image_with_hole(5, true),
               "index out of bounds: 18446744073709551614 >= 1");
}

TEST(ColorCluster, Neighbours) {
  // Labels of a 4 x 3 picture; the cluster is label 5.
  const std::vector<ClusterIndex> labels = {0, 7, 7, 1,  //
                                            5, 5, 0, 1,  //
                                            3, 5, 7, 1};
  const Cluster c = cluster_of(4, {4, 5, 9});
  const ClustersView view{{}, {}, labels, {}, 4, 3};
  EXPECT_EQ(c.neighbours(view), (std::vector<ClusterIndex>{3, 7}));
  // A deepened layer: its first pixel names the cluster that absorbed it, which is left out.
  const Cluster layer = cluster_of(4, {1, 2});
  EXPECT_EQ(layer.neighbours(view), (std::vector<ClusterIndex>{1, 5}));
  // A one-row picture has no row below; a height of 0 lets the bounds decide.
  const std::vector<ClusterIndex> row = {2, 4, 6};
  EXPECT_EQ(cluster_of(3, {1}).neighbours({{}, {}, row, {}, 3, 1}),
            (std::vector<ClusterIndex>{2, 6}));
  EXPECT_FATAL(cluster_of(3, {1}).neighbours({{}, {}, row, {}, 3, 0}),
               "index out of bounds: the len is 3 but the index is 4");

  EXPECT_FATAL(Cluster{}.neighbours(view), "index out of bounds: the len is 0 but the index is 0");
  EXPECT_FATAL(c.neighbours({{}, {}, labels, {}, 0, 3}), "attempt to divide by zero");
  EXPECT_FATAL(cluster_of(4, {12}).neighbours(view),
               "index out of bounds: the len is 12 but the index is 12");
}

TEST(ColorCluster, RenderToImages) {
  const ClustersView view{{}, {}, {}, {}, 3, 2};
  Cluster c = cluster_of(3, {1, 5}, {9, 9, 9, 9});
  c.residue_totals = {20, 40, 60, 510, 2};
  ColorImage image = ColorImage::new_w_h(3, 2);
  c.render_to_color_image(view, image);
  EXPECT_EQ(image.get_pixel(1, 0), (Color{10, 20, 30, 255}));
  EXPECT_EQ(image.get_pixel(2, 1), (Color{10, 20, 30, 255}));
  EXPECT_EQ(image.get_pixel(0, 0), (Color{}));
  c.render_to_color_image_with_color(view, image, {1, 2, 3, 4});
  EXPECT_EQ(image.get_pixel(2, 1), (Color{1, 2, 3, 4}));
  BinaryImage bits = BinaryImage::new_w_h(3, 2);
  c.render_to_binary_image(view, bits);
  EXPECT_EQ(bits.to_string(), "-*-\n--*\n");

  // The residue colour is asked first: an empty cluster without residue fails.
  EXPECT_FATAL(Cluster{}.render_to_color_image(view, image), "attempt to divide by zero");
  Cluster{}.render_to_color_image_with_color(view, image, {});  // nothing at all
  ColorImage small = ColorImage::new_w_h(2, 2);  // pixel 5 lands at byte 20 of 16
  EXPECT_FATAL(c.render_to_color_image(view, small),
               "index out of bounds: the len is 16 but the index is 16");
  BinaryImage few = BinaryImage::new_w_h(2, 2);
  EXPECT_FATAL(c.render_to_binary_image(view, few), "index out of bounds: 4 >= 4");
  EXPECT_FATAL(c.render_to_binary_image({{}, {}, {}, {}, 0, 2}, few), "attempt to divide by zero");
}

// All pixels of a w x h block at the top-left of a picture `width` wide.
Cluster block(std::uint32_t width, std::uint32_t w, std::uint32_t h) {
  Cluster c;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      c.add(y * width + x, {}, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
  }
  return c;
}

TEST(ColorCluster, PerimeterCountsBoundaryPixelsWithTheHoleCleared) {
  const ClustersView view{{}, {}, {}, {}, 6, 6};
  EXPECT_EQ(block(6, 3, 3).perimeter(view), 8u);
  Cluster big = block(6, 4, 4);
  EXPECT_EQ(big.perimeter(view), 12u);
  big.hollow_pixels = {7};  // (1, 1): its two inner neighbours become boundary pixels
  EXPECT_EQ(big.perimeter(view), 14u);
  BuilderImpl b;
  b.width = 6;
  EXPECT_EQ(big.perimeter_internal(b), 14u);
  EXPECT_EQ(Cluster{}.perimeter(view), 0u);
}

// The tracing settings of these tests: thresholds of 1.0 and 0.8 radians, segments of 4, 10
// passes.
trace::TraceSettings settings(PathMode mode) {
  return {.mode = mode,
          .corner_threshold = 1.0,
          .length_threshold = 4.0,
          .max_iterations = 10,
          .splice_threshold = 0.8};
}

TEST(ColorCluster, ToCompoundPathTracesEachPieceInTurn) {
  // A 2 x 2 block at (1, 1) and a pixel at (3, 3) touching it only at a corner, in a picture
  // 5 wide; traced as two 4-connected pieces, the block (found first) before the pixel.
  Cluster c = cluster_of(5, {6, 7, 11, 12, 18});
  const ClustersView view{{}, {}, {}, {}, 5, 5};
  for (PathMode mode : {PathMode::None, PathMode::Polygon, PathMode::Spline}) {
    SCOPED_TRACE(static_cast<int>(mode));
    CompoundPath expected = clusters::Cluster::image_to_compound_path(
        {1, 1}, BinaryImage::from_string("**\n**\n"), settings(mode));
    expected.append(clusters::Cluster::image_to_compound_path(
        {3, 3}, BinaryImage::from_string("*\n"), settings(mode)));
    EXPECT_EQ(c.to_compound_path(view, false, settings(mode)), expected);
  }
  const CompoundPath solid = c.to_compound_path(view, false, settings(PathMode::None));
  ASSERT_EQ(solid.elements.size(), 2u);
  EXPECT_EQ(std::get<PathI32>(solid.elements[0]).path.front(), (PointI32{1, 1}));
  EXPECT_EQ(std::get<PathI32>(solid.elements[1]).path.front(), (PointI32{3, 3}));

  // A ring: traced solid without holes, with its hole when asked.
  Cluster ring = block(5, 3, 3);
  ring.hollow_pixels = {6};
  EXPECT_EQ(ring.to_compound_path(view, false, settings(PathMode::None)).elements.size(),
            1u);
  EXPECT_EQ(ring.to_compound_path(view, true, settings(PathMode::None)).elements.size(),
            2u);
}

// The plain piece-by-piece tracing: every 4-connected piece drawn into its own rectangle, in
// turn.
CompoundPath pieces_traced(const Cluster& c, std::uint32_t width, bool hole, PathMode mode) {
  const BinaryImage image = c.to_image_with_hole(static_cast<std::int32_t>(width), hole);
  CompoundPath out;
  for (const clusters::Cluster& piece : image.to_clusters(false).clusters) {
    out.append(clusters::Cluster::image_to_compound_path(
        {c.rect.left + piece.rect.left, c.rect.top + piece.rect.top}, piece.to_binary_image(),
        settings(mode)));
  }
  return out;
}

// One piece or several, hollow pixels cleared or not, rectangles of every shape and a width
// beyond 64: the same compound path as the piece by piece tracing, both with storage of its own
// and in one workspace that every cluster before it has used, larger or smaller.
TEST(ColorCluster, ToCompoundPathOfRandomClustersFollowsThePieces) {
  std::mt19937 rng(5);
  LayerWorkspace workspace;
  for (int trial = 0; trial < 300; ++trial) {
    const std::uint32_t width = 1 + rng() % 90;
    const std::uint32_t height = 1 + rng() % 20;
    const int kind = trial % 3;
    Cluster c;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        // A solid blob, a noisy one (several pieces), or a frame with scattered specks.
        const std::int64_t dx = 2 * static_cast<std::int64_t>(x) - width;
        const std::int64_t dy = 2 * static_cast<std::int64_t>(y) - height;
        const bool in = kind == 0 ? dx * dx + dy * dy < std::int64_t{width} * height
                        : kind == 1 ? rng() % 3 != 0
                                    : (x == 0 || y == 0 || rng() % 17 == 0);
        if (in) c.add(y * width + x, {}, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      }
    }
    if (c.pixels.empty()) continue;
    for (std::uint32_t p : c.pixels) {
      if (rng() % 9 == 0) c.hollow_pixels.push_back(p);
    }
    const ClustersView view{{}, {}, {}, {}, width, height};
    for (bool hole : {false, true}) {
      for (PathMode mode : {PathMode::None, PathMode::Polygon, PathMode::Spline}) {
        SCOPED_TRACE(testing::Message() << trial << " hole " << hole << " mode "
                                        << static_cast<int>(mode));
        const CompoundPath expected = pieces_traced(c, width, hole, mode);
        EXPECT_EQ(c.to_compound_path(view, hole, settings(mode)), expected);
        EXPECT_EQ(c.to_compound_path(view, hole, settings(mode), workspace), expected);
      }
    }
  }
}

TEST(ColorCluster, DeepenComparesAreaWithPerimeterWhenAMinimumIsSet) {
  BuilderImpl b;
  b.width = 6;
  const std::vector<NeighbourInfo> close = {{4, 10}};
  const Deepen deepen{1, 100, 0};
  EXPECT_TRUE(deepen(b, block(6, 3, 3), close));   // 9 pixels, 8 on the boundary
  EXPECT_FALSE(deepen(b, block(6, 5, 1), close));  // 5 pixels, all on the boundary
  EXPECT_TRUE((Deepen{0, 100, 0})(b, block(6, 5, 1), close));
  EXPECT_FALSE(patch_good(b, block(6, 2, 2), 1, 100));
  EXPECT_TRUE(patch_good(b, block(6, 3, 3), 8, 100));
}

}  // namespace
}  // namespace huemesh::color_clusters
