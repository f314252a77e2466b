#include "huemesh/color_clusters/cluster_list.hpp"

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

}  // namespace
}  // namespace huemesh::color_clusters
