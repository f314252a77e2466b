#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "huemesh/clusters.hpp"
#include "huemesh/path/smooth.hpp"
#include "huemesh/trace.hpp"
#include "test_support.hpp"

namespace huemesh::clusters {
namespace {

// The converter's defaults: 60 and 45 degrees, length 4, 10 passes.
constexpr double kCorner = 60.0 * std::numbers::pi / 180.0;
constexpr double kLength = 4.0;
constexpr std::size_t kIterations = 10;
constexpr double kSplice = 45.0 * std::numbers::pi / 180.0;

constexpr trace::TraceSettings settings_of(PathMode mode) {
  return {.mode = mode,
          .corner_threshold = kCorner,
          .length_threshold = kLength,
          .max_iterations = kIterations,
          .splice_threshold = kSplice};
}

BinaryImage image_of(std::initializer_list<const char*> rows) {
  std::string text;
  for (const char* row : rows) text += std::string(row) + "\n";
  return BinaryImage::from_string(text);
}

Cluster cluster_of(const BinaryImage& image, PointI32 at) {
  Cluster cluster;
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      if (image.get_pixel(x, y)) {
        cluster.add(at.x + static_cast<std::int32_t>(x), at.y + static_cast<std::int32_t>(y));
      }
    }
  }
  return cluster;
}

CompoundPath trace(const Cluster& cluster, PathMode mode) {
  return cluster.to_compound_path(settings_of(mode));
}

PathI32 path_of(std::initializer_list<PointI32> points) {
  return PathI32{std::vector<PointI32>(points)};
}

std::vector<PathI32> paths_of(const CompoundPath& compound) {
  std::vector<PathI32> paths;
  for (const CompoundPathElement& element : compound.elements) {
    EXPECT_TRUE(std::holds_alternative<PathI32>(element));
    if (const auto* p = std::get_if<PathI32>(&element)) paths.push_back(*p);
  }
  return paths;
}

const BinaryImage kRing = image_of({"***", "*-*", "***"});

TEST(TraceCluster, OnePixel) {
  Cluster pixel;
  pixel.add(5, 7);
  EXPECT_EQ(paths_of(trace(pixel, PathMode::None)),
            std::vector<PathI32>{path_of({{5, 7}, {6, 7}, {6, 8}, {5, 8}, {5, 7}})});
}

TEST(TraceCluster, RingWithAHole) {
  const Cluster ring = cluster_of(kRing, {10, 20});
  const PathI32 outer = path_of({{10, 20}, {13, 20}, {13, 23}, {10, 23}, {10, 20}});
  // The hole walked counter-clockwise.
  EXPECT_EQ(paths_of(trace(ring, PathMode::None)),
            (std::vector<PathI32>{outer, path_of({{11, 21}, {11, 22}, {12, 22}, {12, 21}, {11, 21}})}));
  // Simplified, a one-pixel hole keeps a single corner twice.
  EXPECT_EQ(paths_of(trace(ring, PathMode::Polygon)),
            (std::vector<PathI32>{outer, path_of({{11, 21}, {11, 21}})}));
  // As a spline that hole holds no curve and is dropped; the outer square is cut at its corners.
  const CompoundPath splines = trace(ring, PathMode::Spline);
  ASSERT_EQ(splines.elements.size(), 1u);
  const auto& outer_spline = std::get<Spline>(splines.elements[0]);
  EXPECT_EQ(outer_spline.len(), 13u);
  EXPECT_EQ(outer_spline.points[0], (PointF64{10, 20}));
  EXPECT_EQ(outer_spline.points[3], (PointF64{13, 20}));
}

TEST(TraceCluster, LargerHoleSurvivesAsASpline) {
  const BinaryImage frame = image_of(
      {"*******", "*******", "**---**", "**---**", "**---**", "*******", "*******"});
  const CompoundPath splines = trace(cluster_of(frame, {3, 4}), PathMode::Spline);
  ASSERT_EQ(splines.elements.size(), 2u);
  const BinaryImage hole = BinaryImage::from_string("***\n***\n***\n");
  Spline expected = Spline::from_image(hole, false, kCorner, 8.0, kLength, kIterations, kSplice);
  for (PointF64& p : expected.points) p = p + PointF64{5, 6};
  EXPECT_EQ(std::get<Spline>(splines.elements[1]), expected);
}

TEST(TraceCluster, HolesComeInScanOrder) {
  const struct {
    const char* name;
    BinaryImage image;
    std::vector<PathI32> holes;
  } cases[] = {
      {"upper first, whatever the size",
       image_of({"*********", "******--*", "*********", "*----****", "*----****", "*********"}),
       {path_of({{6, 1}, {6, 2}, {8, 2}, {8, 1}, {6, 1}}),
        path_of({{1, 3}, {1, 5}, {5, 5}, {5, 3}, {1, 3}})}},
      {"same row, left first",
       image_of({"*********", "*-***---*", "*-***---*", "*-*******", "*********"}),
       {path_of({{1, 1}, {1, 4}, {2, 4}, {2, 1}, {1, 1}}),
        path_of({{5, 1}, {5, 3}, {8, 3}, {8, 1}, {5, 1}})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PathI32> paths = Cluster::image_to_paths(c.image, PathMode::None);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(std::vector<PathI32>(paths.begin() + 1, paths.end()), c.holes);
  }
}

TEST(TraceCluster, RegionsThatReachTheBorderAreNotHoles) {
  // A horseshoe open at the bottom edge of its rectangle.
  const BinaryImage horseshoe = image_of({"***", "*-*", "*-*"});
  EXPECT_EQ(Cluster::image_to_paths(horseshoe, PathMode::None),
            std::vector<PathI32>{PathI32::image_to_path(horseshoe, true, PathMode::None)});
  // An unset region joined to the outside only through a diagonal gap is a hole; the outer
  // outline is walked with it filled.
  const BinaryImage gap = image_of({"-***", "*--*", "*--*", "****"});
  EXPECT_EQ(Cluster::image_to_paths(gap, PathMode::None),
            (std::vector<PathI32>{path_of({{1, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 1}, {1, 1}, {1, 0}}),
                                  path_of({{1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}})}));
}

TEST(TraceCluster, CompoundPathOfTheClusterIsThatOfItsImageAtItsCorner) {
  const Cluster ring = cluster_of(kRing, {-4, 9});
  for (const PathMode mode : {PathMode::None, PathMode::Polygon, PathMode::Spline}) {
    EXPECT_EQ(trace(ring, mode),
              Cluster::image_to_compound_path({-4, 9}, kRing, settings_of(mode)));
  }
}

TEST(TraceCluster, SplineOfAnImageIsItsSmoothedSimplifiedOutlineFitted) {
  const BinaryImage blob = image_of({"--****--", "-******-", "********", "*******-", "-*****--"});
  for (const bool clockwise : {true, false}) {
    SCOPED_TRACE(clockwise);
    const PathF64 smoothed = PathI32::image_to_path_baseline(blob, clockwise)
                                 .simplify(clockwise)
                                 .smooth(kCorner, 8.0, kLength, kIterations);
    EXPECT_EQ(Spline::from_image(blob, clockwise, kCorner, 8.0, kLength, kIterations, kSplice),
              Spline::from_path_f64(smoothed, kSplice));
  }
}

TEST(TraceCluster, TwoCornerPolygonsGiveOneOpenCurve) {
  // The simplified outline of a 2 by 1 bar is (0,0), (2,1), (0,0).
  const BinaryImage bar = image_of({"**"});
  ASSERT_EQ(PathI32::image_to_path(bar, true, PathMode::Polygon),
            path_of({{0, 0}, {2, 1}, {0, 0}}));
  EXPECT_EQ(Cluster::image_to_splines(bar, settings_of(PathMode::Spline)),
            (std::vector<Spline>{Spline{{{0, 0}, {2, 1}, {2, 1}, {2, 1}}}}));
}

TEST(TraceCluster, NarrowShapesGiveNoSpline) {
  // Polygons of fewer than three corners: dropped in spline mode, kept as paths otherwise.
  for (const BinaryImage& image :
       {image_of({"*"}), image_of({"*", "*"}), image_of({"*", "*", "*"})}) {
    SCOPED_TRACE(image.to_string());
    EXPECT_TRUE(Cluster::image_to_splines(image, settings_of(PathMode::Spline)).empty());
    EXPECT_EQ(Cluster::image_to_paths(image, PathMode::Polygon).size(), 1u);
  }
}

// ---------------------------------------------------------------------------------------------
// Many random small shapes in all three modes.

struct Box {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  void add(PointF64 p) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  bool contains(PointF64 p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
};

std::vector<PointF64> points_of(const CompoundPathElement& element) {
  if (const auto* p = std::get_if<PathI32>(&element)) {
    std::vector<PointF64> out;
    for (const PointI32 q : p->path) out.push_back(to_point_f64(q));
    return out;
  }
  return std::get<Spline>(element).points;
}

TEST(TraceCluster, RandomShapesGiveClosedFiniteOutlinesWithHolesInside) {
  std::mt19937 rng(2024);
  std::size_t shapes = 0;
  std::size_t holes = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    const std::size_t w = 1 + rng() % 14;
    const std::size_t h = 1 + rng() % 14;
    const double density = 0.35 + 0.1 * (trial % 6);
    std::bernoulli_distribution set(density);
    BinaryImage image = BinaryImage::new_w_h(w, h);
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) image.set_pixel(x, y, set(rng));
    }
    const PointI32 at{static_cast<std::int32_t>(rng() % 50) - 25,
                      static_cast<std::int32_t>(rng() % 50) - 25};
    const Clusters clusters = image.to_clusters(false);
    for (Cluster cluster : clusters.clusters) {
      cluster.offset(at.x, at.y);
      ++shapes;
      const CompoundPath walked = trace(cluster, PathMode::None);
      const CompoundPath polygons = trace(cluster, PathMode::Polygon);
      const CompoundPath splines = trace(cluster, PathMode::Spline);
      ASSERT_GE(walked.elements.size(), 1u);
      EXPECT_EQ(polygons.elements.size(), walked.elements.size());
      EXPECT_LE(splines.elements.size(), walked.elements.size());
      holes += walked.elements.size() - 1;

      for (const CompoundPath* compound : {&walked, &polygons, &splines}) {
        const bool spline_mode = compound == &splines;
        Box outer;
        for (std::size_t k = 0; k < compound->elements.size(); ++k) {
          const CompoundPathElement& element = compound->elements[k];
          ASSERT_EQ(std::holds_alternative<Spline>(element), spline_mode);
          const std::vector<PointF64> points = points_of(element);
          ASSERT_FALSE(points.empty());
          if (spline_mode) {
            EXPECT_GE(points.size(), 4u);
            EXPECT_EQ(points.size() % 3, 1u);
          }
          // A polygon of two corners (a 2 by 1 bar) becomes the single curve from the first
          // corner to the second, p0 p1 p1 p1; its path text closes it with "Z".
          const bool two_corners = spline_mode && points.size() == 4 &&
                                   points[1] == points[2] && points[2] == points[3];
          if (!two_corners) {
            EXPECT_EQ(points.front(), points.back()) << "outline " << k << " is not closed";
          }
          for (const PointF64 p : points) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            if (k == 0) {
              outer.add(p);
            } else {
              EXPECT_TRUE(outer.contains(p)) << "hole " << k << " leaves the outer outline's box";
            }
          }
        }
      }
    }
  }
  // The shapes were varied enough to have holes.
  EXPECT_GT(shapes, 3000u);
  EXPECT_GT(holes, 150u);
}

}  // namespace
}  // namespace huemesh::clusters

namespace huemesh::clusters {
namespace {

// The plain hole split: every region of the negative image that does not reach the border is a
// hole, in the order to_clusters lists the regions, each region as a list of its pixels.
std::vector<PathI32> plain_hole_split_paths(const BinaryImage& image, PathMode mode) {
  std::vector<std::pair<BinaryImage, PointI32>> outlines{{image, {0, 0}}};
  const auto w = static_cast<std::int32_t>(image.width);
  const auto h = static_cast<std::int32_t>(image.height);
  for (const Cluster& region : image.negative().to_clusters(false).clusters) {
    const BoundingRect& r = region.rect;
    if (r.left == 0 || r.top == 0 || r.right == w || r.bottom == h) continue;
    for (const PointI32 p : region.points) outlines.front().first.set_pixel_at(p, true);
    outlines.push_back({region.to_binary_image(), {r.left, r.top}});
  }
  std::vector<PathI32> paths;
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    PathI32 path = PathI32::image_to_path(outlines[k].first, k == 0, mode);
    if (path.is_empty()) continue;
    path.offset(outlines[k].second);
    paths.push_back(std::move(path));
  }
  return paths;
}

// The paths, or the message of the fatal error that ends the walk (a shape or hole that touches
// itself at a corner can make the walker circle until its step limit).
template <class Trace>
std::string outcome(Trace&& trace) {
  try {
    std::string text;
    for (const PathI32& path : trace()) {
      for (const PointI32 p : path.path) text += debug_string(p) + " ";
      text += "\n";
    }
    return text;
  } catch (const FatalError& e) {
    return std::string("fatal: ") + e.what();
  }
}

// Every 2 by 2 window whose set pixels touch only diagonally closed by setting one more pixel.
void close_corner_contacts(BinaryImage& image) {
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t y = 0; y + 1 < image.height; ++y) {
      for (std::size_t x = 0; x + 1 < image.width; ++x) {
        const bool a = image.get_pixel(x, y), b = image.get_pixel(x + 1, y);
        const bool c = image.get_pixel(x, y + 1), d = image.get_pixel(x + 1, y + 1);
        if (a == d && b == c && a != b) {
          image.set_pixel(a ? x + 1 : x, y, true);
          changed = true;
        }
      }
    }
  }
}

// Mazes, nested rings and holes within holes: the holes, their order and their outlines are
// those of the plain hole split. Most images have their corner contacts closed, so that every outline can
// be walked; the rest keep them (diagonal gaps, and walks that end in the step limit alike).
// The same again in one workspace that every image before has used.
TEST(TraceCluster, HoleSplitAgreesWithThePlainVersion) {
  std::mt19937 rng(77);
  std::size_t holes = 0;
  trace::Workspace workspace;
  for (int trial = 0; trial < 360; ++trial) {
    const bool raw = trial >= 300;
    const std::size_t w = 1 + rng() % (raw ? 12 : 40);
    const std::size_t h = 1 + rng() % (raw ? 12 : 40);
    std::bernoulli_distribution set(0.45 + 0.05 * (trial % 8));
    BinaryImage image = BinaryImage::new_w_h(w, h);
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        // Every other ring of nested squares, or noise; a few pixels flipped.
        const std::size_t ring = std::min({x, y, w - 1 - x, h - 1 - y});
        const bool base = trial % 2 == 0 ? ring % 2 == 0 : set(rng);
        image.set_pixel(x, y, base != (rng() % 23 == 0));
      }
    }
    if (!raw) close_corner_contacts(image);
    for (const PathMode mode : {PathMode::None, PathMode::Polygon}) {
      const std::string expected = outcome([&] { return plain_hole_split_paths(image, mode); });
      EXPECT_EQ(outcome([&] { return Cluster::image_to_paths(image, mode); }), expected)
          << image.to_string();
      EXPECT_EQ(outcome([&] {
                  return paths_of(
                      trace::to_compound_path({0, 0}, image, settings_of(mode), workspace));
                }),
                expected)
          << image.to_string();
      const auto lines = static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n'));
      if (mode == PathMode::None && lines > 0 && expected.rfind("fatal", 0) != 0) {
        holes += lines - 1;
      }
    }
  }
  EXPECT_GT(holes, 1000u);
}

}  // namespace
}  // namespace huemesh::clusters
