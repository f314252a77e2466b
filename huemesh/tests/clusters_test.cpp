#include "huemesh/clusters.hpp"

#include <random>
#include <vector>

#include "test_support.hpp"

namespace huemesh {
namespace {

using clusters::Cluster;
using clusters::Clusters;
using Points = std::vector<PointI32>;

struct ClusterCase {
  const char* name;
  const char* image;
  bool diagonal;
  std::vector<Points> expected;
  BoundingRect rect;
};

TEST(ToClusters, ShapesOrderAndMerges) {
  const ClusterCase cases[] = {
      {"no pixels", "--\n--\n", false, {}, {0, 0, 0, 0}},
      {"diagonal apart", "*-\n-*\n", false, {{{0, 0}}, {{1, 1}}}, {0, 0, 2, 2}},
      {"diagonal joined by upleft", "*-\n-*\n", true, {{{0, 0}, {1, 1}}}, {0, 0, 2, 2}},
      // The two meet at the unset (1, 1).
      {"anti-diagonal joined", "-*\n*-\n", true, {{{1, 0}, {0, 1}}}, {0, 0, 2, 2}},
      {"anti-diagonal apart", "-*\n*-\n", false, {{{1, 0}}, {{0, 1}}}, {0, 0, 2, 2}},
      // Equal sizes: left moves into up.
      {"tie goes to up", "-*\n**\n", false, {{{1, 0}, {0, 1}, {1, 1}}}, {0, 0, 2, 2}},
      // The left bar (4 points) is larger than the right one (2) when they meet at (2, 2).
      {"larger left survives",
       "*-*\n*-*\n***\n",
       false,
       {{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}},
       {0, 0, 3, 3}},
      // Left (3 points) is larger than up (1) at (2, 1).
      {"larger left absorbs up",
       "*-*\n***\n---\n*--\n",
       false,
       {{{0, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}}, {{0, 3}}},
       {0, 0, 3, 4}},
      // The first shape moves into the later, larger one and its slot is dropped.
      {"first slot emptied",
       "--*\n***\n",
       false,
       {{{0, 1}, {1, 1}, {2, 0}, {2, 1}}},
       {0, 0, 3, 2}},
      // The last label, emptied at (2, 2), goes to the shape found next.
      {"last slot reused",
       "*-*\n--*\n-**\n*--\n",
       false,
       {{{0, 0}}, {{2, 0}, {2, 1}, {1, 2}, {2, 2}}, {{0, 3}}},
       {0, 0, 3, 4}},
  };
  for (const ClusterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Clusters result = BinaryImage::from_string(c.image).to_clusters(c.diagonal);
    std::vector<Points> points;
    for (const Cluster& cluster : result.clusters) points.push_back(cluster.points);
    EXPECT_EQ(points, c.expected);
    EXPECT_EQ(result.rect, c.rect);
  }
  EXPECT_EQ(BinaryImage::new_w_h(0, 5).to_clusters(false), Clusters{});
  EXPECT_EQ(BinaryImage::new_w_h(5, 0).to_clusters(true), Clusters{});
}

TEST(ToClusters, ClusterRectangles) {
  const Clusters result =
      BinaryImage::from_string("*---\n**--\n---*\n--**\n").to_clusters(false);
  ASSERT_EQ(result.clusters.size(), 2u);
  EXPECT_EQ(result.clusters[0].rect, (BoundingRect{0, 0, 2, 2}));
  EXPECT_EQ(result.clusters[1].rect, (BoundingRect{2, 2, 4, 4}));
  EXPECT_EQ(result.rect, (BoundingRect{0, 0, 4, 4}));
}

// A 16-bit label map ran out after 65,534 labels; every speck of a large scan is its own shape.
TEST(ToClusters, MoreThan65534Specks) {
  const std::size_t w = 512;
  const std::size_t h = 256;
  BinaryImage checker = BinaryImage::new_w_h(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = (y & 1); x < w; x += 2) checker.set_pixel(x, y, true);
  }
  checker.set_pixel(1, h - 1, false);  // 65,535 specks, no two side by side
  const Clusters result = checker.to_clusters(false);
  ASSERT_EQ(result.clusters.size(), 65'535u);
  EXPECT_EQ(result.clusters.front().points, (Points{{0, 0}}));
  EXPECT_EQ(result.clusters[1].points, (Points{{2, 0}}));
  EXPECT_EQ(result.clusters.back().points, (Points{{511, 255}}));
  EXPECT_EQ(result.rect, (BoundingRect{0, 0, 512, 256}));

  // With diagonal steps the same specks form one shape.
  EXPECT_EQ(checker.to_clusters(true).clusters.size(), 1u);
}

TEST(ToClusters, ShortStorageIsAnAbsentRead) {
  const BinaryImage short_bits{BitVector::from_elem(3, true), 2, 2};
  EXPECT_FATAL(short_bits.to_clusters(false), "attempt to read an absent value");
  // Bits beyond the pixels (as after negative) are not pixels.
  const Clusters result = BinaryImage::new_w_h(3, 1).negative().to_clusters(false);
  ASSERT_EQ(result.clusters.size(), 1u);
  EXPECT_EQ(result.clusters[0].points, (Points{{0, 0}, {1, 0}, {2, 0}}));
}

// The plain pixel-by-pixel scan, with a label map of the whole image.
Clusters reference_clusters(const BinaryImage& image, bool diagonal) {
  const auto w = static_cast<std::int64_t>(image.width);
  const auto h = static_cast<std::int64_t>(image.height);
  Clusters out;
  if (w == 0 || h == 0) return out;
  std::vector<std::uint32_t> map(static_cast<std::size_t>(w * h), 0);
  std::vector<Cluster> slots;
  std::uint32_t next = 0;
  const auto set = [&](std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < w && y < h && image.get_pixel(x, y);
  };
  const auto label = [&](std::int64_t x, std::int64_t y) -> std::uint32_t& {
    return map[static_cast<std::size_t>(y * w + x)];
  };
  const auto combine = [&](std::uint32_t from, std::uint32_t into) {
    for (const PointI32 p : slots[from].points) label(p.x, p.y) = into;
    Points moved = std::move(slots[from].points);
    slots[from].points.clear();
    slots[into].points.insert(slots[into].points.end(), moved.begin(), moved.end());
    slots[into].rect.merge(slots[from].rect);
  };
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const bool cur = set(x, y), up = set(x, y - 1), left = set(x - 1, y);
      const bool upleft = diagonal && set(x - 1, y - 1);
      if (!cur && !diagonal) continue;
      if (up && left && label(x, y - 1) != label(x - 1, y)) {
        const std::uint32_t u = label(x, y - 1), l = label(x - 1, y);
        if (slots[l].points.size() <= slots[u].points.size()) {
          combine(l, u);
          if (next > 0 && l == next - 1 && slots.size() == next) next = l;
        } else {
          combine(u, l);
        }
      }
      if (!cur) continue;
      const auto px = static_cast<std::int32_t>(x), py = static_cast<std::int32_t>(y);
      out.rect.add_x_y(px, py);
      if (up || left || upleft) {
        const std::uint32_t l = up ? label(x, y - 1) : left ? label(x - 1, y) : label(x - 1, y - 1);
        label(x, y) = l;
        slots[l].add(px, py);
      } else {
        Cluster c;
        c.add(px, py);
        if (next < slots.size()) {
          slots[next] = std::move(c);
        } else {
          slots.push_back(std::move(c));
        }
        label(x, y) = next++;
      }
    }
  }
  for (Cluster& c : slots) {
    if (!c.points.empty()) out.clusters.push_back(std::move(c));
  }
  return out;
}

// Random images in widths around the word size and in several densities, so that merges,
// relabelling across rows and slot reuse all occur.
TEST(ToClusters, AgreesWithPixelScan) {
  std::mt19937 rng(5);
  for (const std::size_t w : {1u, 3u, 31u, 32u, 33u, 64u, 70u}) {
    for (const unsigned density : {2u, 3u, 6u}) {
      for (int trial = 0; trial < 3; ++trial) {
        const std::size_t h = 1 + rng() % 40;
        BinaryImage image = BinaryImage::new_w_h(w, h);
        for (std::size_t i = 0; i < w * h; ++i) image.set_pixel_index(i, rng() % density != 0);
        for (const bool diagonal : {false, true}) {
          SCOPED_TRACE(image.to_string() + (diagonal ? " diagonal" : ""));
          ASSERT_EQ(image.to_clusters(diagonal), reference_clusters(image, diagonal));
        }
      }
    }
  }
}

// The run form holds the shapes of to_clusters(false) in the same order: the same pixels, areas
// and rectangles, each shape's runs in row order.
void expect_same_shapes(const BinaryImage& image) {
  const Clusters points = image.to_clusters(false);
  const huemesh::clusters::RunClusters runs = image.to_run_clusters();
  ASSERT_EQ(runs.shapes.size(), points.clusters.size());
  std::size_t next_run = 0;
  for (std::size_t i = 0; i < runs.shapes.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& shape = runs.shapes[i];
    EXPECT_EQ(shape.first, next_run);
    next_run += shape.count;
    EXPECT_EQ(shape.area, points.clusters[i].points.size());
    EXPECT_EQ(shape.rect, points.clusters[i].rect);
    EXPECT_EQ(runs.to_binary_image(shape), points.clusters[i].to_binary_image());
    const auto shape_runs = runs.runs_of(shape);
    for (std::size_t k = 1; k < shape_runs.size(); ++k) {
      EXPECT_TRUE(shape_runs[k - 1].y < shape_runs[k].y ||
                  (shape_runs[k - 1].y == shape_runs[k].y &&
                   shape_runs[k - 1].x1 < shape_runs[k].x0));
    }
  }
  EXPECT_EQ(next_run, runs.runs.size());
}

TEST(ToRunClusters, AgreesWithToClusters) {
  std::mt19937 rng(11);
  for (const std::size_t w : {1u, 2u, 5u, 31u, 63u, 64u, 65u, 130u}) {
    for (const unsigned density : {2u, 3u, 5u, 9u}) {
      for (int trial = 0; trial < 4; ++trial) {
        const std::size_t h = 1 + rng() % 40;
        BinaryImage image = BinaryImage::new_w_h(w, h);
        for (std::size_t i = 0; i < w * h; ++i) image.set_pixel_index(i, rng() % density != 0);
        SCOPED_TRACE(image.to_string());
        expect_same_shapes(image);
      }
    }
  }
}

TEST(ToRunClusters, MergeOrderAndSurvivors) {
  const char* cases[] = {
      // Equal sizes meet: the upper survives.
      "-*\n**\n",
      // The left bar is larger when the right one meets it: the right moves into the left.
      "*-*\n*-*\n***\n",
      // A comb: every tooth meets the growing bar, the last slot handed out is given again.
      "*-*-*-*\n*******\n-*--*--\n**-**-*\n",
      // A spiral, a ring with a hole and a lone speck.
      "*****-\n----*-\n-**-*-\n-*--*-\n-****-\n------\n***--*\n*-*---\n***---\n",
      "", "---\n---\n", "*\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    expect_same_shapes(BinaryImage::from_string(text));
  }
  EXPECT_TRUE(BinaryImage::new_w_h(0, 5).to_run_clusters().shapes.empty());
}

TEST(ToRunClusters, ShortStorageIsAnAbsentRead) {
  const BinaryImage short_bits{BitVector::from_elem(3, true), 2, 2};
  EXPECT_FATAL(short_bits.to_run_clusters(), "attempt to read an absent value");
}

TEST(Cluster, AddOffsetAndImage) {
  Cluster c;
  c.add(3, 4);
  EXPECT_EQ(c.rect, (BoundingRect{3, 4, 4, 5}));
  c.add(1, 6);
  c.add(5, 2);
  EXPECT_EQ(c.rect, (BoundingRect{1, 2, 6, 7}));
  EXPECT_EQ(c.to_binary_image().to_string(), "----*\n-----\n--*--\n-----\n*----\n");
  EXPECT_EQ(c.boundary(), (Points{{4, 0}, {2, 2}, {0, 4}}));

  const Cluster before = c;
  c.offset(-7, 9);
  EXPECT_EQ(c.points, (Points{{-4, 13}, {-6, 15}, {-2, 11}}));
  EXPECT_EQ(c.rect, (BoundingRect{-6, 11, -1, 16}));
  c.offset(7, -9);
  EXPECT_EQ(c, before);

  Cluster stray = before;
  stray.points.push_back({9, 9});
  EXPECT_FATAL(stray.to_binary_image(), "index out of bounds: 43 >= 25");
}

TEST(Cluster, BoundaryIsRectangleRelative) {
  const Clusters shapes = BinaryImage::from_string("-----\n-***-\n-***-\n-***-\n").to_clusters(false);
  ASSERT_EQ(shapes.clusters.size(), 1u);
  EXPECT_EQ(shapes.clusters[0].boundary(),
            (Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
}

Cluster cluster_of(const char* text) {
  Clusters shapes = BinaryImage::from_string(text).to_clusters(false);
  EXPECT_EQ(shapes.clusters.size(), 1u);
  return std::move(shapes.clusters.front());
}

TEST(Cluster, BreakAtBridge) {
  // The bridge at columns 2, 3 of rows 1 to 3; (2, 2) is cut, leaving two shapes of 7.
  Cluster c = cluster_of("***---\n***---\n-***--\n---***\n---***\n");
  c.offset(10, 20);
  const Clusters broken = std::move(c).break_cluster();
  ASSERT_EQ(broken.clusters.size(), 2u);
  EXPECT_EQ(broken.clusters[0].points,
            (Points{{10, 20}, {11, 20}, {12, 20}, {10, 21}, {11, 21}, {12, 21}, {11, 22}}));
  EXPECT_EQ(broken.clusters[0].rect, (BoundingRect{10, 20, 13, 23}));
  EXPECT_EQ(broken.clusters[1].points,
            (Points{{13, 22}, {13, 23}, {14, 23}, {15, 23}, {13, 24}, {14, 24}, {15, 24}}));
  EXPECT_EQ(broken.rect, (BoundingRect{10, 20, 16, 25}));
}

TEST(Cluster, BreakKeepsClusterWithoutUsefulCut) {
  const char* cases[] = {
      "***\n***\n***\n",          // no bridge
      "**-\n-**\n",               // too low for a window
      "*---\n***-\n-**-\n",       // a cut would leave pieces of 2 and 3 points
      "*-\n**\n-*\n",             // a bridge with no neighbour to cut beside
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    Cluster c = cluster_of(text);
    c.offset(4, 1);
    const Cluster copy = c;
    const Clusters broken = std::move(c).break_cluster();
    ASSERT_EQ(broken.clusters.size(), 1u);
    EXPECT_EQ(broken.clusters[0], copy);
    EXPECT_EQ(broken.rect, copy.rect);
  }
}

TEST(Clusters, AddClusterMergesRectangles) {
  Clusters list;
  Cluster empty;
  list.add_cluster(empty);
  EXPECT_EQ(list.rect, (BoundingRect{}));
  Cluster a;
  a.add(2, 3);
  list.add_cluster(a);
  EXPECT_EQ(list.rect, (BoundingRect{2, 3, 3, 4}));
  Cluster b;
  b.add(-1, 7);
  list.add_cluster(b);
  EXPECT_EQ(list.rect, (BoundingRect{-1, 3, 3, 8}));
  ASSERT_EQ(list.clusters.size(), 3u);
  EXPECT_EQ(list.clusters[2], b);
}

}  // namespace
}  // namespace huemesh
