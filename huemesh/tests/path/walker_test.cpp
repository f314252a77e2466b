#include "huemesh/path/walker.hpp"

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "huemesh/clusters.hpp"
#include "huemesh/path/paths.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

constexpr const char* kStuck =
    "STUCK: shape should be broken down first without diagonally connected component";

using Points = std::vector<PointI32>;

struct WalkCase {
  const char* name;
  const char* image;
  bool clockwise;
  Points expected;
};

TEST(PathWalker, WalkedOutlines) {
  const WalkCase cases[] = {
      {"empty", "---\n---\n", true, {}},
      {"pixel cw", "*\n", true, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
      {"pixel ccw", "*\n", false, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}},
      {"block cw", "**\n**\n", true, {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      {"block ccw", "**\n**\n", false, {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}},
      {"ring", "***\n*-*\n***\n", true, {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}},
      {"staircase cw",
       "*--\n**-\n***\n",
       true,
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}}},
      {"staircase ccw",
       "*--\n**-\n***\n",
       false,
       {{0, 0}, {0, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 0}, {0, 0}}},
      {"corners unset",
       "-**-\n****\n****\n-**-\n",
       true,
       {{1, 0}, {3, 0}, {3, 1}, {4, 1}, {4, 3}, {3, 3}, {3, 4}, {1, 4}, {1, 3}, {0, 3}, {0, 1},
        {1, 1}, {1, 0}}},
      {"diagonal 01/10 cw", "-*\n*-\n", true, {{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}}},
      {"diagonal 10/01 cw",
       "*-\n-*\n",
       true,
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 0}, {0, 0}}},
      {"offset start", "----\n--**\n-***\n", true,
       {{2, 1}, {4, 1}, {4, 3}, {1, 3}, {1, 2}, {2, 2}, {2, 1}}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BinaryImage image = BinaryImage::from_string(c.image);
    EXPECT_EQ(PathI32::image_to_path_baseline(image, c.clockwise).path, c.expected);
  }
}

TEST(PathWalker, WalkEndsAfterStartIsGivenTwice) {
  const BinaryImage image = BinaryImage::from_string("**\n");
  PathWalker walker(image, {0, 0}, true);
  EXPECT_EQ(walker.next(), (PointI32{0, 0}));
  EXPECT_EQ(walker.next(), (PointI32{2, 0}));
  EXPECT_EQ(walker.next(), (PointI32{2, 1}));
  EXPECT_EQ(walker.next(), (PointI32{0, 1}));
  EXPECT_EQ(walker.next(), (PointI32{0, 0}));
  EXPECT_EQ(walker.steps, 6u);
  EXPECT_EQ(walker.next(), std::nullopt);
  EXPECT_EQ(walker.next(), std::nullopt);
}

TEST(PathWalker, Failures) {
  // Counter-clockwise, the walk turns off into the lower-left pixel and circles it for ever.
  const BinaryImage diagonal = BinaryImage::from_string("-*\n*-\n");
  EXPECT_FATAL(PathI32::image_to_path_baseline(diagonal, false), kStuck);
  try {
    PathI32::image_to_path_baseline(diagonal, false);
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.file(), "src/path/walker");
  }

  // A corner with no boundary edge.
  const BinaryImage empty = BinaryImage::new_w_h(2, 2);
  PathWalker lost(empty, {1, 1}, true);
  EXPECT_EQ(lost.next(), (PointI32{1, 1}));
  EXPECT_FATAL(lost.next(), "no way to go?");
}

TEST(PathWalker, DirectionTables) {
  const PointI32 vecs[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  for (std::uint32_t d = 0; d < 8; ++d) {
    EXPECT_EQ(PathWalker::dir_vec(d), vecs[d]);
    EXPECT_EQ(PathWalker::ahead_of({5, 5}, d), (PointI32{5 + vecs[d].x, 5 + vecs[d].y}));
  }
  EXPECT_EQ(PathWalker::side_vecs(0), (std::pair<PointI32, PointI32>{{-1, -1}, {0, -1}}));
  EXPECT_EQ(PathWalker::side_vecs(2), (std::pair<PointI32, PointI32>{{0, 0}, {0, -1}}));
  EXPECT_EQ(PathWalker::side_vecs(4), (std::pair<PointI32, PointI32>{{-1, 0}, {0, 0}}));
  EXPECT_EQ(PathWalker::side_vecs(6), (std::pair<PointI32, PointI32>{{-1, 0}, {-1, -1}}));
  EXPECT_FATAL(PathWalker::dir_vec(8), "bad dir 8");
  EXPECT_FATAL(PathWalker::ahead_of({0, 0}, 4000000000u), "bad dir 4000000000");
  EXPECT_FATAL(PathWalker::side_vecs(3), "bad dir 3");
  EXPECT_FATAL(PathWalker::side_vecs(8), "bad dir 8");
}

TEST(PathWalker, CountNeighbours) {
  const BinaryImage full = BinaryImage::from_string("***\n***\n***\n");
  const PathWalker walker(full, {0, 0}, true);
  EXPECT_EQ(walker.count_neighbours_for({0, 0}), 2u);
  EXPECT_EQ(walker.count_neighbours_for({1, 1}), 4u);
  EXPECT_EQ(walker.count_neighbours_for({-1, 0}), 1u);
  EXPECT_EQ(walker.count_neighbours_for({3, 3}), 0u);
}

TEST(PathWalker, StepLimitGrowsWithTheImage) {
  EXPECT_EQ(PathWalker::step_limit(BinaryImage::new_w_h(2, 2)), 1'000'000u);
  EXPECT_EQ(PathWalker::step_limit(BinaryImage::new_w_h(1000, 1000)), 2'002'000u);
  EXPECT_EQ(PathWalker::step_limit(BinaryImage{{}, 4000, 4000}), 32'008'000u);
}

// A comb of 600 teeth one pixel wide and 999 high, joined by the bottom row, 1199 by 1000: its
// outline has 2 * (1199 + 1000) + 2 * 599 * 999 = 1,201,200 edges.
TEST(PathWalker, WalksOutlinesLongerThanAMillionEdges) {
  const std::size_t w = 1199;
  const std::size_t h = 1000;
  BinaryImage comb = BinaryImage::new_w_h(w, h);
  for (std::size_t x = 0; x < w; ++x) comb.set_pixel(x, h - 1, true);
  for (std::size_t x = 0; x < w; x += 2) {
    for (std::size_t y = 0; y + 1 < h; ++y) comb.set_pixel(x, y, true);
  }
  for (const bool clockwise : {true, false}) {
    const PathI32 path = PathI32::image_to_path_baseline(comb, clockwise);
    ASSERT_GE(path.len(), 2u);
    EXPECT_EQ(path.path.front(), (PointI32{0, 0}));
    EXPECT_EQ(path.path.back(), (PointI32{0, 0}));
    std::int64_t edges = 0;
    for (std::size_t i = 1; i < path.len(); ++i) {
      edges += std::abs(path.path[i].x - path.path[i - 1].x) +
               std::abs(path.path[i].y - path.path[i - 1].y);
    }
    EXPECT_EQ(edges, 1'201'200);
    EXPECT_EQ(path.len(), 4u * 600u + 1u);
  }
}

// The plain walk, one unit move at a time, for comparison with the walker's
// word-at-a-time runs. Each result is a corner, the end of the walk, or an error message.
class ReferenceWalker {
 public:
  ReferenceWalker(const BinaryImage& image, PointI32 start, bool clockwise)
      : image_(image), start_(start), curr_(start), prev_(start), prev_prev_(start),
        clockwise_(clockwise) {}

  std::string next() {
    if (first_) {
      first_ = false;
      return text(start_);
    }
    if (curr_ == start_ && steps_ != 0) return "end";
    const std::uint32_t order[4] = {clockwise_ ? 0u : 6u, clockwise_ ? 2u : 4u,
                                    clockwise_ ? 4u : 2u, clockwise_ ? 6u : 0u};
    bool moved = false;
    std::uint32_t moved_dir = 0;
    for (;;) {
      std::optional<std::uint32_t> dir;
      for (const std::uint32_t d : order) {
        const PointI32 target = PathWalker::ahead_of(curr_, d);
        if (target == prev_ || target == prev_prev_) continue;
        const auto [a, b] = PathWalker::side_vecs(d);
        if (pixel(curr_ + a) != pixel(curr_ + b)) {
          dir = d;
          break;
        }
      }
      if (!dir) return "no way to go?";
      if (moved && *dir != moved_dir) {
        if (steps_ > PathWalker::step_limit(image_)) return kStuck;
        return text(curr_);
      }
      prev_prev_ = prev_;
      prev_ = curr_;
      curr_ = PathWalker::ahead_of(curr_, *dir);
      ++steps_;
      moved = true;
      moved_dir = *dir;
    }
  }

  static std::string text(PointI32 p) { return debug_string(p); }

 private:
  bool pixel(PointI32 p) const { return image_.get_pixel_safe(p.x, p.y); }

  const BinaryImage& image_;
  PointI32 start_, curr_, prev_, prev_prev_;
  bool clockwise_;
  bool first_ = true;
  std::uint64_t steps_ = 0;
};

std::string next_text(PathWalker& walker) {
  try {
    const auto p = walker.next();
    return p ? ReferenceWalker::text(*p) : "end";
  } catch (const FatalError& e) {
    return e.what();
  }
}

// Random shapes, some blotchy with long runs along the rows or down the columns, some speckled
// with diagonal contacts, in widths around the word size; every shape is walked from the
// top-left corner of its first pixel.
TEST(PathWalker, AgreesWithUnitStepWalk) {
  std::mt19937 rng(7);
  const std::size_t widths[] = {1, 5, 31, 32, 33, 63, 64, 65, 100};
  int walks = 0;
  for (const std::size_t w : widths) {
    for (int trial = 0; trial < 9; ++trial) {
      const int kind = trial % 3;  // 0 runs along rows, 1 speckled, 2 runs down columns
      const std::size_t h = 1 + rng() % (kind == 2 ? 40 : 12);
      BinaryImage image = BinaryImage::new_w_h(w, h);
      for (std::size_t y = 0; y < h; ++y) {
        bool run = rng() % 2 == 0;
        for (std::size_t x = 0; x < w; ++x) {
          if (kind == 0) {
            if (rng() % 9 == 0) run = !run;
            image.set_pixel(x, y, run);
          } else if (kind == 1) {
            image.set_pixel(x, y, rng() % 3 == 0);
          }
        }
      }
      if (kind == 2) {
        for (std::size_t x = 0; x < w; ++x) {
          bool run = rng() % 2 == 0;
          for (std::size_t y = 0; y < h; ++y) {
            if (rng() % 9 == 0) run = !run;
            image.set_pixel(x, y, run);
          }
        }
      }
      const auto shapes = image.to_clusters(false);
      for (const auto& shape : shapes.clusters) {
        for (const bool clockwise : {true, false}) {
          SCOPED_TRACE(image.to_string() + (clockwise ? " cw" : " ccw"));
          // A walk caught in a loop by a diagonal contact is compared up to a few hundred turns.
          const PointI32 start = shape.points.front();
          PathWalker walker(image, start, clockwise);
          ReferenceWalker reference(image, start, clockwise);
          for (int i = 0; i < 400; ++i) {
            const std::string expected = reference.next();
            ASSERT_EQ(next_text(walker), expected) << "corner " << i;
            if (expected == "end") break;
          }
          ++walks;
        }
      }
    }
  }
  EXPECT_GT(walks, 100);
}

// An outline's corners and how its walk ended: "end", or the failure's message.
struct Walk {
  Points corners;
  std::string ending = "end";
};

// The outline as the walker yields it one next() call at a time.
Walk walk_by_next(const BinaryImage& image, PointI32 start, bool clockwise) {
  Walk walk;
  PathWalker walker(image, start, clockwise);
  try {
    while (const std::optional<PointI32> p = walker.next()) walk.corners.push_back(*p);
  } catch (const FatalError& e) {
    walk.ending = e.what();
  }
  return walk;
}

// The same from image_to_path_baseline, which walks the whole outline in one loop and yields
// nothing when it fails.
Walk whole_walk(const BinaryImage& image, bool clockwise) {
  Walk walk;
  try {
    walk.corners = PathI32::image_to_path_baseline(image, clockwise).path;
  } catch (const FatalError& e) {
    walk.ending = e.what();
  }
  return walk;
}

// Random shapes (runs along the rows, runs down the columns, speckles with diagonal contacts,
// unions of rectangles) in widths around the word sizes, walked both ways from the top-left
// corner of the first pixel: the whole walk yields the corners of the walker's next() calls, in
// order, and fails where those fail.
TEST(PathWalker, WholeWalkAgreesWithNextCalls) {
  std::mt19937 rng(20);
  const std::size_t widths[] = {1, 2, 7, 31, 32, 33, 64, 65, 97};
  int stuck = 0;
  int walks = 0;
  for (const std::size_t w : widths) {
    for (int trial = 0; trial < 16; ++trial) {
      // 0 runs along rows, 1 speckled (few: a walk caught by a diagonal contact runs to the
      // step limit), 2 runs down columns, 3 rectangles.
      const int kind = trial % 5 == 4 ? 1 : trial % 3 == 0 ? 0 : trial % 3 == 1 ? 2 : 3;
      const std::size_t h = 1 + rng() % 30;
      BinaryImage image = BinaryImage::new_w_h(w, h);
      if (kind == 3) {
        for (int r = 0; r < 4; ++r) {
          const std::size_t x0 = rng() % w;
          const std::size_t y0 = rng() % h;
          const std::size_t x1 = x0 + 1 + rng() % (w - x0);
          const std::size_t y1 = y0 + 1 + rng() % (h - y0);
          for (std::size_t y = y0; y < y1; ++y) {
            for (std::size_t x = x0; x < x1; ++x) image.set_pixel(x, y, r != 3);
          }
        }
      } else {
        const std::size_t outer = kind == 2 ? w : h;
        const std::size_t inner = kind == 2 ? h : w;
        for (std::size_t a = 0; a < outer; ++a) {
          bool run = rng() % 2 == 0;
          for (std::size_t b = 0; b < inner; ++b) {
            if (rng() % 7 == 0) run = !run;
            const bool set = kind == 1 ? rng() % 3 == 0 : run;
            if (kind == 2) {
              image.set_pixel(a, b, set);
            } else {
              image.set_pixel(b, a, set);
            }
          }
        }
      }
      std::optional<PointI32> first;
      for (std::size_t y = 0; y < h && !first; ++y) {
        for (std::size_t x = 0; x < w && !first; ++x) {
          if (image.get_pixel(x, y)) {
            first = PointI32{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
          }
        }
      }
      for (const bool clockwise : {true, false}) {
        SCOPED_TRACE(image.to_string() + (clockwise ? " cw" : " ccw"));
        const Walk whole = whole_walk(image, clockwise);
        if (!first) {
          EXPECT_EQ(whole.ending, "end");
          EXPECT_TRUE(whole.corners.empty());
          continue;
        }
        const Walk stepped = walk_by_next(image, *first, clockwise);
        EXPECT_EQ(whole.ending, stepped.ending);
        if (whole.ending == "end") {
          EXPECT_EQ(whole.corners, stepped.corners);
        }
        if (whole.ending == kStuck) ++stuck;
        ++walks;
      }
    }
  }
  // Both endings were met.
  EXPECT_GT(stuck, 0);
  EXPECT_GT(walks - stuck, 100);
}

TEST(PathWalker, ShortStorageIsAnAbsentRead) {
  const BinaryImage short_bits{BitVector::from_elem(3, true), 2, 2};
  EXPECT_FATAL(PathI32::image_to_path_baseline(short_bits, true), "attempt to read an absent value");
  // Bits beyond the pixels (as after negative) are not pixels.
  const BinaryImage negated = BinaryImage::new_w_h(3, 1).negative();
  EXPECT_EQ(PathI32::image_to_path_baseline(negated, true).path,
            (Points{{0, 0}, {3, 0}, {3, 1}, {0, 1}, {0, 0}}));
}

}  // namespace
}  // namespace huemesh
