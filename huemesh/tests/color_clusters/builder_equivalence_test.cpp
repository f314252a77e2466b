// The builder against its plain transcription (reference_builder.hpp) on many random pictures
// and settings: the same state after every tick, and the same calls of the function objects in
// the same order with the same arguments.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "huemesh/color_clusters/builder.hpp"
#include "huemesh/color_clusters/neighbour_cache.hpp"
#include "huemesh/color_clusters/runner.hpp"
#include "reference_builder.hpp"
#include "test_support.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

using test_support::Rng;

// Patches of a small palette with near-twins of its colours, so that the same-colour test, the
// merge step and the diagonal rule all meet interesting neighbourhoods.
ColorImage random_picture(Rng& rng, std::size_t w, std::size_t h, std::vector<Color>& palette) {
  palette.clear();
  const std::uint32_t n = 1 + rng.below(6);
  for (std::uint32_t k = 0; k < n; ++k) {
    const auto byte = [&] { return static_cast<std::uint8_t>(rng.below(256)); };
    palette.push_back({byte(), byte(), byte(), rng.chance(80) ? std::uint8_t{255} : byte()});
    if (rng.chance(50)) {
      Color twin = palette.back();
      twin.r = static_cast<std::uint8_t>(twin.r + rng.below(9));
      twin.b = static_cast<std::uint8_t>(twin.b ^ rng.below(4));
      palette.push_back(twin);
    }
  }
  const std::uint32_t coherence = rng.pick({20u, 50u, 75u, 90u});
  ColorImage image = ColorImage::new_w_h(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      Color c = palette[rng.below(static_cast<std::uint32_t>(palette.size()))];
      if (rng.chance(coherence)) {
        if (x > 0 && (y == 0 || rng.chance(50))) {
          c = image.get_pixel(x - 1, y);
        } else if (y > 0) {
          c = image.get_pixel(x, y - 1);
        }
      }
      image.set_pixel(x, y, c);
    }
  }
  return image;
}

struct Case {
  std::uint32_t merge_area_limit;
  std::int32_t tick_batch;
  Color key;
  bool connect_diagonal;
  bool discard_key_pixels;
  std::int32_t shift;
  std::int32_t tolerance;
  RunnerSettings deepen_settings;
  bool own_deepen;  // a deepen answer that ignores the area tests
  std::uint64_t own_seed;
};

std::string describe(const Case& c, const ColorImage& image) {
  std::ostringstream s;
  s << image.width << "x" << image.height << " limit " << c.merge_area_limit << " batch "
    << c.tick_batch << " key " << c.key.to_u32() << " diagonal " << c.connect_diagonal
    << " discard " << c.discard_key_pixels << " shift " << c.shift << " tolerance "
    << c.tolerance << " min " << c.deepen_settings.min_patch_area << " max "
    << c.deepen_settings.max_patch_area << " diff " << c.deepen_settings.deepen_min_diff
    << " hollow " << c.deepen_settings.hollow_max_neighbours << " own " << c.own_deepen;
  return s.str();
}

using Log = std::vector<std::string>;

std::string layer_entry(const char* name, const BuilderImpl& b, const Cluster& c,
                        std::span<const NeighbourInfo> list, bool answer) {
  std::ostringstream s;
  s << name << " " << b.clusters.index_of(c) << " stage " << static_cast<std::uint32_t>(b.stage) << " cursor " << b.cursor
    << " :";
  for (const NeighbourInfo& e : list) s << " " << e.index << "/" << e.diff;
  s << " -> " << answer;
  return s.str();
}

// A builder with the settings of case c and no function objects yet.
Builder case_builder(const ColorImage& image, const Case& c) {
  Builder b;
  b.image = image;
  b.merge_area_limit = c.merge_area_limit;
  b.tick_batch = c.tick_batch;
  b.key = c.key;
  b.connect_diagonal = c.connect_diagonal;
  b.discard_key_pixels = c.discard_key_pixels;
  return b;
}

// A builder whose function objects log every call into log.
int unused_count = 0;
Builder make_builder(const ColorImage& image, const Case& c, Log* log,
                     int* perimeters_counted = &unused_count) {
  Builder b = case_builder(image, c);
  const SameColor same{c.shift, c.tolerance};
  const Deepen deepen{c.deepen_settings.min_patch_area, c.deepen_settings.max_patch_area,
                      c.deepen_settings.deepen_min_diff};
  const Hollow hollow{c.deepen_settings.hollow_max_neighbours};
  const bool own = c.own_deepen;
  const std::uint64_t seed = c.own_seed;
  return std::move(b)
      .same([same, log](Color x, Color y) {
        const bool r = same(x, y);
        log->push_back("same " + std::to_string(x.to_u32()) + " " + std::to_string(y.to_u32()) +
                       " " + std::to_string(r));
        return r;
      })
      .diff([log](Color x, Color y) {
        const std::int32_t r = color_diff(x, y);
        log->push_back("diff " + std::to_string(x.to_u32()) + " " + std::to_string(y.to_u32()));
        return r;
      })
      .deepen([deepen, own, seed, log, perimeters_counted](const BuilderImpl& bi, const Cluster& cl,
                                       std::span<const NeighbourInfo> list) {
        // The perimeter counted by the neighbour scan is the one traced from the image.
        if (const std::optional<std::uint32_t> counted = bi.counted_perimeter(cl)) {
          EXPECT_EQ(*counted, cl.perimeter(bi.view()));
          ++*perimeters_counted;
        }
        if (bi.perimeter_below_area(cl)) {
          EXPECT_LT(cl.perimeter(bi.view()), cl.pixels.size());
          ++*perimeters_counted;
        }
        bool r;
        if (own) {
          const auto k = static_cast<std::uint64_t>(bi.clusters.index_of(cl));
          r = ((k * 0x9e3779b97f4a7c15u + seed) >> 61) < 3;
        } else {
          r = deepen(bi, cl, list);
        }
        log->push_back(layer_entry("deepen", bi, cl, list, r));
        return r;
      })
      .hollow([hollow, log](const BuilderImpl& bi, const Cluster& cl,
                            std::span<const NeighbourInfo> list) {
        const bool r = hollow(bi, cl, list);
        log->push_back(layer_entry("hollow", bi, cl, list, r));
        return r;
      });
}

// A builder with the library's own function objects, as Runner::builder installs them: the
// builder calls these directly and may skip work whose result they never read.
Builder make_own_builder(const ColorImage& image, const Case& c) {
  Builder b = case_builder(image, c);
  return std::move(b)
      .same(SameColor{c.shift, c.tolerance})
      .diff(color_diff)
      .deepen(Deepen{c.deepen_settings.min_patch_area, c.deepen_settings.max_patch_area,
                     c.deepen_settings.deepen_min_diff})
      .hollow(Hollow{c.deepen_settings.hollow_max_neighbours});
}

// The layers of the output painted whole, each over the next, from the last to the first.
ColorImage painted_in_turn(const ClustersView& view) {
  ColorImage image = ColorImage::new_w_h(view.width, view.height);
  for (auto it = view.output.rbegin(); it != view.output.rend(); ++it) {
    view.clusters[*it].render_to_color_image(view, image);
  }
  return image;
}

int g_perimeters_counted = 0;
int g_caches_checked = 0;

// The neighbours that the builder keeps for its next visit against a scan of the settled labels:
// the same set, the same number of boundary pixels, the same closest neighbour.
void expect_cache_agrees(const BuilderImpl& b) {
  const NeighbourCache& cache = b.neighbour_cache();
  if (!cache.valid()) return;
  ++g_caches_checked;
  const ClusterIndex k = cache.owner();
  const Cluster& owner = b.clusters[k];
  const std::vector<ClusterIndex> scanned = owner.neighbours(b.view());
  EXPECT_EQ(cache.count(), scanned.size()) << "owner " << k;
  for (const ClusterIndex v : scanned) EXPECT_TRUE(cache.contains(v)) << v;
  std::uint32_t boundary = 0;
  const std::size_t w = b.width;
  const std::size_t h = b.height;
  for (const std::uint32_t p : owner.pixels) {
    const std::size_t x = p % w;
    const std::size_t y = p / w;
    const bool inner = x > 0 && y > 0 && x + 1 < w && y + 1 < h && b.pixel_cluster[p - 1] == k &&
                       b.pixel_cluster[p + 1] == k && b.pixel_cluster[p - w] == k &&
                       b.pixel_cluster[p + w] == k;
    if (!inner) ++boundary;
  }
  EXPECT_EQ(cache.boundary(), boundary) << "owner " << k;
  if (scanned.empty()) return;
  const std::vector<Color>& colors = b.cluster_colors();
  NeighbourInfo best{0, 0};
  std::int64_t best_key = std::numeric_limits<std::int64_t>::max();
  for (const ClusterIndex v : scanned) {
    const std::int32_t d = color_diff(colors[k], colors[v]);
    const std::int64_t key = std::int64_t{d} * 65535 + v;
    if (key < best_key) {  // ascending indices: the first of equal keys is the smaller index
      best_key = key;
      best = {v, d};
    }
  }
  NeighbourCache searched = cache;
  const NeighbourCache::Closest found = searched.closest(colors[k], colors);
  EXPECT_EQ(found.index, best.index);
  EXPECT_EQ(found.diff, best.diff);
}

// Runs both builders tick by tick. Returns the number of ticks; adds a failure at the first
// difference.
// With own_objects, the builder under test runs with the library's own function objects (and
// its calls are not logged): only the states are compared.
int compare_runs(const ColorImage& image, const Case& c, const std::string& what,
                 bool own_objects = false) {
  SCOPED_TRACE(what);
  Log fast_log;
  Log plain_log;
  BuilderImpl fast = BuilderImpl::from(own_objects ? make_own_builder(image, c)
                                                   : make_builder(image, c, &fast_log,
                                                                  &g_perimeters_counted));
  BuilderImpl plain = BuilderImpl::from(make_builder(image, c, &plain_log));
  reference::ReferenceBuilder ref(plain);
  for (int ticks = 1; ticks < 1000000; ++ticks) {
    const bool fast_done = fast.tick();
    const bool plain_done = ref.tick();
    SCOPED_TRACE("tick " + std::to_string(ticks));
    EXPECT_EQ(fast_done, plain_done);
    EXPECT_EQ(fast.stage, plain.stage);
    EXPECT_EQ(fast.cursor, plain.cursor);
    EXPECT_EQ(fast.next_index, plain.next_index);
    EXPECT_EQ(fast.output, plain.output);
    EXPECT_EQ(fast.pixel_cluster, plain.pixel_cluster);
    EXPECT_TRUE(fast.clusters == plain.clusters);
    if (fast.stage != Stage::PixelPass) {
      EXPECT_EQ(fast.areas(), ref.areas());
      EXPECT_EQ(fast.areas_len(), ref.areas().size());
    }
    if (own_objects) expect_cache_agrees(fast);
    if (::testing::Test::HasFailure()) return ticks;
    // The repainted picture, each pixel painted once, against every layer painted whole over
    // the next, from the last to the first (the intermediate states too: their layers are
    // views as well).
    EXPECT_TRUE(fast.view().to_color_image() == painted_in_turn(plain.view()));
    if (fast_done || plain_done) {
      if (!own_objects) {
        EXPECT_EQ(fast_log, plain_log);
      }
      return ticks;
    }
  }
  ADD_FAILURE() << "no end";
  return 0;
}

Case random_case(Rng& rng, const ColorImage& image, const std::vector<Color>& palette,
                 bool with_perimeter) {
  Case c{};
  c.merge_area_limit = rng.pick({kNoLimit, kNoLimit, kNoLimit, 0u, 1u, 3u, 8u, 64u});
  // Small batches on small pictures only: every tick compares the whole state.
  c.tick_batch = image.width * image.height < 1000 ? rng.pick({1, 7, 64, 25600})
                                                    : rng.pick({200, 25600});
  if (rng.chance(40)) {
    c.key = palette[rng.below(static_cast<std::uint32_t>(palette.size()))];
    if (rng.chance(20)) c.key.a = static_cast<std::uint8_t>(c.key.a ^ 1);  // never matches
  }
  c.connect_diagonal = rng.chance(50);
  c.discard_key_pixels = rng.chance(50);
  c.shift = rng.pick({0, 0, 1, 2, 3, 7, -1});
  c.tolerance = rng.pick({0, 1, 1, 2, 5, -1});
  const std::size_t n = image.width * image.height;
  c.deepen_settings.min_patch_area = with_perimeter ? rng.pick<std::size_t>({0, 1, 2, 4}) : 0;
  c.deepen_settings.max_patch_area = rng.chance(70) ? n : 1 + rng.below(20);
  c.deepen_settings.deepen_min_diff = rng.pick({-1, 0, 0, 10, 40});
  c.deepen_settings.hollow_max_neighbours = rng.pick<std::size_t>({0, 1, 1, 2, 100});
  c.own_deepen = rng.chance(25);
  c.own_seed = rng.next();
  return c;
}

void run_random_cases(std::uint64_t seed, int pictures, bool with_perimeter,
                      bool own_objects = false) {
  Rng rng{seed};
  std::vector<Color> palette;
  for (int p = 0; p < pictures; ++p) {
    std::size_t w = 1 + rng.below(24);
    std::size_t h = 1 + rng.below(24);
    if (p % 10 == 0) {  // larger ones, with histograms long enough for several groups a tick
      w = 40 + rng.below(60);
      h = 30 + rng.below(50);
    }
    const ColorImage image = random_picture(rng, w, h, palette);
    for (int s = 0; s < 3; ++s) {
      Case c = random_case(rng, image, palette, with_perimeter);
      if (own_objects) c.own_deepen = false;
      compare_runs(image, c, "picture " + std::to_string(p) + ": " + describe(c, image),
                   own_objects);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(BuilderEquivalence, RandomPictures) { run_random_cases(1, 400, false); }

TEST(BuilderEquivalence, RandomPicturesWithPerimeterTest) {
  g_perimeters_counted = 0;
  run_random_cases(2, 150, true);
  EXPECT_GT(g_perimeters_counted, 1000);  // the counted perimeters were checked
}

TEST(BuilderEquivalence, RandomPicturesWithTheLibrarysOwnFunctionObjects) {
  run_random_cases(3, 300, true, true);
}

// The builder keeps nothing that points into itself: moved to a new place after every tick (as
// Builder::start moves it onto the heap), with the library's own function objects, whose copies
// it calls, it ends as the builder that stayed put.
TEST(BuilderEquivalence, MovedBetweenTicks) {
  Rng rng{13};
  std::vector<Color> palette;
  for (int p = 0; p < 40; ++p) {
    const ColorImage image = random_picture(rng, 20 + rng.below(40), 20 + rng.below(40), palette);
    const Case c = random_case(rng, image, palette, true);
    SCOPED_TRACE("picture " + std::to_string(p) + ": " + describe(c, image));
    BuilderImpl stayed = BuilderImpl::from(make_own_builder(image, c));
    while (!stayed.tick()) {
    }
    auto moved = std::make_unique<BuilderImpl>(BuilderImpl::from(make_own_builder(image, c)));
    while (!moved->tick()) {
      moved = std::make_unique<BuilderImpl>(std::move(*moved));
    }
    EXPECT_TRUE(std::move(*moved).result() == std::move(stayed).result());
  }
}

// A background bordering hundreds of pixel-sized clusters of graded colours (a checkerboard or
// scattered dots), as a picture with checkerboard transparency makes: the background is merged
// into one pixel after another, and each merge is followed by the visit of the region it made.
// The builder carries that region's neighbours from visit to visit and relabels it once a tick;
// here every tick's state must still be the plain builder's.
ColorImage dotted_picture(Rng& rng, std::size_t w, std::size_t h, Color& background) {
  background = {static_cast<std::uint8_t>(rng.below(256)), static_cast<std::uint8_t>(rng.below(256)),
                static_cast<std::uint8_t>(rng.below(256)), rng.chance(50) ? std::uint8_t{0} : std::uint8_t{255}};
  const bool checkerboard = rng.chance(50);
  const std::uint32_t density = rng.pick({10u, 30u, 50u});
  const std::uint32_t noise = rng.pick({1u, 4u, 32u});
  const std::uint32_t twins = rng.pick({0u, 5u});
  // A right half of a nearby colour: the region grown from the left half ends up merged into
  // the larger one there, after a tick's worth of merges into single pixels.
  const bool split = rng.chance(50);
  Color second = background;
  second.r = static_cast<std::uint8_t>(second.r ^ 0x10);
  ColorImage image = ColorImage::new_w_h(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const bool dot = checkerboard ? (x + y) % 2 == 0 : rng.chance(density);
      Color c = split && 2 * x >= w ? second : background;
      if (dot) {
        const auto graded = [&](std::size_t v, std::size_t n) {
          return static_cast<std::uint8_t>(v * 255 / n + rng.below(noise));
        };
        c = {graded(x, w), graded(y, h), static_cast<std::uint8_t>(rng.below(256)), 255};
      } else if (rng.chance(twins)) {
        c.r = static_cast<std::uint8_t>(c.r ^ 1);  // a background pixel of a nearby colour
      }
      image.set_pixel(x, y, c);
    }
  }
  return image;
}

TEST(BuilderEquivalence, BackgroundBorderingHundredsOfSmallClusters) {
  g_caches_checked = 0;
  Rng rng{11};
  for (int p = 0; p < 32; ++p) {
    Color background;
    const std::size_t w = 40 + rng.below(60);
    const std::size_t h = 40 + rng.below(60);
    const ColorImage image = dotted_picture(rng, w, h, background);
    Case c{};
    c.merge_area_limit = rng.chance(80) ? kNoLimit : 1 + rng.below(4000);
    c.tick_batch = rng.pick({500, 25600});
    if (rng.chance(50)) c.key = background;  // the background is the key cluster 0
    c.connect_diagonal = rng.chance(50);
    c.discard_key_pixels = rng.chance(30);
    c.shift = rng.pick({0, 0, 2});
    c.tolerance = rng.pick({0, 0, 1});
    c.deepen_settings.min_patch_area = rng.pick<std::size_t>({0, 2});
    c.deepen_settings.max_patch_area = rng.chance(80) ? w * h : 1 + rng.below(3000);
    c.deepen_settings.deepen_min_diff = rng.pick({-1, 0, 10, 40});
    c.deepen_settings.hollow_max_neighbours = rng.pick<std::size_t>({0, 1, 100, 100000});
    compare_runs(image, c, "dotted " + std::to_string(p) + ": " + describe(c, image), true);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(g_caches_checked, 100);  // the carried neighbours were checked
}

// Label 0 names both the pixels of cluster 0 and the discarded key pixels, which no cluster
// holds. A pixel close enough to the key colour joins cluster 0 through the key pixels beside
// it, so with discarded key pixels cluster 0 can still hold a region of its own: here a block
// of 32 x 32 near-key pixels beside a blue block, and a green block of the same size that only
// discarded key pixels surround. Cluster 0 merges into the blue block; the green block, visited
// next in the same group, has no neighbour and is drawn as an island. Had the merge of cluster
// 0 been left to the end of the tick, the discarded key pixels would read as the blue block's
// and the green block would merge into it.
TEST(BuilderEquivalence, Cluster0WithDiscardedKeyPixelsAround) {
  const Color key{255, 0, 0, 255};
  const Color near_key{254, 0, 0, 255};
  const Color blue{0, 0, 255, 255};
  const Color green{0, 200, 0, 255};
  ColorImage image = ColorImage::new_w_h(100, 34);
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      Color c = key;
      if (y >= 1 && y <= 32) {
        if (x >= 1 && x <= 32) {
          c = near_key;
        } else if (x >= 33 && x <= 60) {
          c = blue;
        } else if (x >= 62 && x <= 93) {
          c = green;
        }
      }
      image.set_pixel(x, y, c);
    }
  }
  Case c{};
  c.merge_area_limit = kNoLimit;
  c.tick_batch = 25600;
  c.key = key;
  c.discard_key_pixels = true;
  c.tolerance = 1;
  c.deepen_settings.max_patch_area = image.width * image.height;
  c.deepen_settings.deepen_min_diff = 1000;
  for (const bool own : {true, false}) {
    compare_runs(image, c, own ? "own function objects" : "logged function objects", own);
  }
  // Cluster 0 held the near-key block and the green block stays a layer of its own.
  BuilderImpl b = BuilderImpl::from(make_own_builder(image, c));
  while (!b.tick()) {
  }
  const ClusterIndex green_block = b.pixel_cluster[1 * image.width + 62];
  EXPECT_NE(green_block, b.pixel_cluster[1 * image.width + 33]);
  EXPECT_NE(std::find(b.output.begin(), b.output.end(), green_block), b.output.end());
}

// The library's own deepen and hollow answers read nothing of the neighbour list's order, but a
// difference of the caller's own is called once for every neighbour, in ascending index order,
// as the plain builder calls it.
TEST(BuilderEquivalence, OwnPredicatesWithAnotherDifference) {
  Rng rng{5};
  std::vector<Color> palette;
  for (int p = 0; p < 60; ++p) {
    const ColorImage image =
        random_picture(rng, 1 + rng.below(40), 1 + rng.below(40), palette);
    const Case c = random_case(rng, image, palette, true);
    const auto logged_diff = [&](Log* log) {
      return case_builder(image, c)
          .same(SameColor{c.shift, c.tolerance})
          .diff([log](Color x, Color y) {
            log->push_back(std::to_string(x.to_u32()) + " " + std::to_string(y.to_u32()));
            return color_diff(x, y);
          })
          .deepen(Deepen{c.deepen_settings.min_patch_area, c.deepen_settings.max_patch_area,
                         c.deepen_settings.deepen_min_diff})
          .hollow(Hollow{c.deepen_settings.hollow_max_neighbours});
    };
    Log fast_log;
    Log plain_log;
    BuilderImpl fast = BuilderImpl::from(logged_diff(&fast_log));
    BuilderImpl plain = BuilderImpl::from(logged_diff(&plain_log));
    reference::ReferenceBuilder ref(plain);
    while (!fast.tick()) {
    }
    while (!ref.tick()) {
    }
    SCOPED_TRACE("picture " + std::to_string(p) + ": " + describe(c, image));
    EXPECT_EQ(fast.output, plain.output);
    EXPECT_EQ(fast.pixel_cluster, plain.pixel_cluster);
    ASSERT_EQ(fast_log, plain_log);
  }
}

TEST(BuilderEquivalence, LongHistogramTakesSeveralGroupsATick) {
  // Noise over a gradient: hundreds of distinct cluster sizes.
  Rng rng{7};
  ColorImage image = ColorImage::new_w_h(120, 90);
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      const auto v = static_cast<std::uint8_t>((x + y) * 255 / 210);
      const auto noise = static_cast<std::uint8_t>(rng.below(rng.chance(30) ? 40 : 4));
      image.set_pixel(x, y, {static_cast<std::uint8_t>(v + noise), v, static_cast<std::uint8_t>(255 - v), 255});
    }
  }
  Case c{};
  c.merge_area_limit = kNoLimit;
  c.tick_batch = 1000;
  c.shift = 2;
  c.tolerance = 1;
  c.deepen_settings.max_patch_area = image.width * image.height;
  c.deepen_settings.deepen_min_diff = 16;
  c.deepen_settings.hollow_max_neighbours = 1;
  const int ticks = compare_runs(image, c, "gradient");
  Log scratch;
  BuilderImpl b = BuilderImpl::from(make_builder(image, c, &scratch));
  while (!b.tick()) {
  }
  EXPECT_GT(b.areas_len(), 500u);
  EXPECT_LT(ticks * 4, static_cast<int>(b.areas_len()));
}

}  // namespace
}  // namespace huemesh::color_clusters
