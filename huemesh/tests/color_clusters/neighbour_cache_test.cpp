#include "huemesh/color_clusters/neighbour_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "huemesh/color_clusters/runner.hpp"
#include "test_support.hpp"

namespace huemesh::color_clusters {
namespace {

using test_support::Rng;

// The closest member as the merging stage's sort finds it: by difference * 65535 + index, and
// then by index.
NeighbourCache::Closest plain_closest(const std::vector<ClusterIndex>& members, Color q,
                                      const std::vector<Color>& colors) {
  NeighbourCache::Closest best;
  std::int64_t best_key = std::numeric_limits<std::int64_t>::max();
  for (const ClusterIndex v : members) {
    const std::int32_t d = color_diff(q, colors[v]);
    const std::int64_t key = std::int64_t{d} * 65535 + v;
    if (key < best_key || (key == best_key && v < best.index)) {
      best_key = key;
      best = {v, d};
    }
  }
  return best;
}

// Random sets merged away one closest member after another, the colour drifting by small steps
// and by jumps, against a plain search over the members. Indices reach past 65535, where a
// larger difference with a smaller index can tie on the key; few colours make many equal
// differences.
TEST(NeighbourCache, ClosestAgreesWithAPlainSearch) {
  Rng rng{5};
  for (int trial = 0; trial < 60; ++trial) {
    const std::uint32_t cluster_count = 1000 + rng.below(trial % 3 == 0 ? 200000 : 5000);
    const std::uint32_t palette = trial % 2 == 0 ? 4 : 256;
    std::vector<Color> colors(cluster_count);
    for (Color& c : colors) {
      const auto channel = [&] { return static_cast<std::uint8_t>(rng.below(palette) * (256 / palette)); };
      c = {channel(), channel(), channel(), 255};
    }
    std::vector<ClusterIndex> members;
    std::vector<bool> is_member(cluster_count, false);
    const std::uint32_t wanted = 1 + rng.below(trial % 4 == 0 ? 5000 : 600);
    for (std::uint32_t i = 0; i < wanted; ++i) {
      const ClusterIndex v = 1 + rng.below(cluster_count - 1);
      if (!is_member[v]) {
        is_member[v] = true;
        members.push_back(v);
      }
    }
    Color q{static_cast<std::uint8_t>(rng.below(256)), static_cast<std::uint8_t>(rng.below(256)),
            static_cast<std::uint8_t>(rng.below(256)), 255};
    NeighbourCache cache;
    cache.build(0, members, colors, q, 7, cluster_count);
    while (!members.empty()) {
      ASSERT_EQ(cache.count(), members.size());
      const NeighbourCache::Closest want = plain_closest(members, q, colors);
      const NeighbourCache::Closest got = cache.closest(q, colors);
      ASSERT_EQ(got.index, want.index) << "trial " << trial;
      ASSERT_EQ(got.diff, want.diff);
      // The closest one takes the set over, bringing a few new members now and then.
      std::vector<ClusterIndex> added;
      for (std::uint32_t n = rng.below(8) == 0 ? rng.below(4) : 0; n > 0; --n) {
        const ClusterIndex v = 1 + rng.below(cluster_count - 1);
        if (!is_member[v] && v != want.index) {
          is_member[v] = true;
          added.push_back(v);
        }
      }
      is_member[want.index] = false;
      std::erase(members, want.index);
      members.insert(members.end(), added.begin(), added.end());
      cache.hand_over(want.index, added, 7);
      EXPECT_TRUE(cache.holds(want.index));
      for (const ClusterIndex v : added) EXPECT_TRUE(cache.contains(v));
      EXPECT_FALSE(cache.contains(want.index));
      // A colour that mostly creeps, as a region's average does, and sometimes jumps.
      if (rng.below(50) == 0) {
        q = {static_cast<std::uint8_t>(rng.below(256)), static_cast<std::uint8_t>(rng.below(256)),
             static_cast<std::uint8_t>(rng.below(256)), 255};
      } else if (rng.below(3) == 0) {
        std::uint8_t* channel = rng.below(3) == 0 ? &q.r : rng.below(2) == 0 ? &q.g : &q.b;
        *channel = static_cast<std::uint8_t>(*channel + (rng.below(2) == 0 ? 1 : 255));
      }
    }
    cache.drop();
    EXPECT_FALSE(cache.valid());
  }
}

// Keys tie where a difference one larger comes with an index 65535 smaller: the smaller index
// is the closer neighbour, as in the merging stage's sort.
TEST(NeighbourCache, EqualKeysGoToTheSmallerIndex) {
  std::vector<Color> colors(70001, Color{0, 0, 0, 255});
  colors[4465] = {1, 0, 0, 255};  // key 1 * 65535 + 4465 = 70000
  colors[70000] = {0, 0, 0, 255};  // key 0 * 65535 + 70000 = 70000
  const std::vector<ClusterIndex> members = {70000, 4465};
  NeighbourCache cache;
  cache.build(1, members, colors, {0, 0, 0, 255}, 0, colors.size());
  const NeighbourCache::Closest closest = cache.closest({0, 0, 0, 255}, colors);
  EXPECT_EQ(closest.index, 4465u);
  EXPECT_EQ(closest.diff, 1);
}

}  // namespace
}  // namespace huemesh::color_clusters
