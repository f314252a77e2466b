#include "huemesh/color_clusters/cluster_list.hpp"

#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "test_support.hpp"

namespace huemesh::color_clusters {
namespace {

// Only record_of can change a cluster, even through a list that is not const.
static_assert(std::is_same_v<decltype(std::declval<ClusterList&>()[0]), const Cluster&>);
static_assert(std::is_same_v<decltype(std::declval<ClusterList&>().at(0)), const Cluster&>);

TEST(ClusterList, ReadingNeverMakesARecord) {
  ClusterList list;
  list.resize(3);
  EXPECT_TRUE(list[1].pixels.empty());
  EXPECT_TRUE(list.at(2) == ClusterList::blank());
  for (const Cluster& c : list) EXPECT_TRUE(ClusterList::is_blank(c));
  for (std::size_t k = 0; k < list.size(); ++k) EXPECT_FALSE(list.holds(k)) << k;

  list.record_of(1).add(7, {1, 2, 3, 255}, 0, 0);
  EXPECT_TRUE(list.holds(1));
  EXPECT_EQ(list[1].pixels, (PixelList{7}));
  EXPECT_EQ(list.index_of(list[1]), 1u);
  EXPECT_FALSE(list.holds(2));
  // Emptied again, the record is given back.
  list.record_of(1) = Cluster{};
  list.release_if_blank(1);
  EXPECT_FALSE(list.holds(1));
  EXPECT_FATAL(list.at(3), "index out of bounds: the len is 3 but the index is 3");
}

// is_blank tests the members together: any one of them set, whatever its bits, makes the cluster
// not blank.
TEST(ClusterList, AnyOneMemberSetIsNotBlank) {
  using Set = void (*)(Cluster&);
  const Set setters[] = {
      [](Cluster& c) { c.pixels.push_back(0); },
      [](Cluster& c) { c.hollow_pixels.push_back(0); },
      [](Cluster& c) { c.rect.left = -1; },
      [](Cluster& c) { c.rect.top = 1; },
      [](Cluster& c) { c.rect.right = std::numeric_limits<std::int32_t>::min(); },
      [](Cluster& c) { c.rect.bottom = 2; },
      [](Cluster& c) { c.hollow_count = 1; },
      [](Cluster& c) { c.merge_depth = 1u << 31; },
      [](Cluster& c) { c.totals.r = 1; },
      [](Cluster& c) { c.totals.g = 1; },
      [](Cluster& c) { c.totals.b = 1; },
      [](Cluster& c) { c.totals.a = 1; },
      [](Cluster& c) { c.totals.count = 1; },
      [](Cluster& c) { c.residue_totals.r = 1; },
      [](Cluster& c) { c.residue_totals.g = 1; },
      [](Cluster& c) { c.residue_totals.b = 1; },
      [](Cluster& c) { c.residue_totals.a = 1; },
      [](Cluster& c) { c.residue_totals.count = 1; },
      [](Cluster& c) { c.absorbed_by = 1; },
  };
  for (std::size_t i = 0; i < std::size(setters); ++i) {
    Cluster c;
    setters[i](c);
    EXPECT_FALSE(ClusterList::is_blank(c)) << "member " << i;
  }
  // An emptied list whose storage is kept counts as empty.
  Cluster c;
  c.pixels = PixelList{1, 2, 3};
  c.pixels.clear();
  EXPECT_TRUE(ClusterList::is_blank(c));
}

}  // namespace
}  // namespace huemesh::color_clusters
