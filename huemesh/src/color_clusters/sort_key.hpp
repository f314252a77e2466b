#pragma once
// The sort keys of colour clustering, each a measure of a cluster combined with its index into one
// number: measure * 65535 + index. The factor is 65535, not 65536, so an index of 65535 or more
// can outweigh a measure one larger (index 3 at measure 10 ties index 65538 at measure 9); the
// layers and their order in every document follow from exactly this order.

#include <cstdint>

#include "huemesh/color_clusters/cluster.hpp"

namespace huemesh::color_clusters {

// The key of a neighbour in the merging order: its colour difference * 65535 + its index, exact
// in signed 64-bit arithmetic for every 32-bit difference.
constexpr std::int64_t merge_key(std::int32_t diff, ClusterIndex index) noexcept {
  return std::int64_t{diff} * 65535 + std::int64_t{index};
}

// Whether neighbour a comes before neighbour b in the merging order, the closest first: the
// smaller key, and of equal keys the smaller index. For a list in ascending index order this is
// the order of a stable sort by key.
constexpr bool merges_before(std::int32_t diff_a, ClusterIndex a, std::int32_t diff_b,
                             ClusterIndex b) noexcept {
  const std::int64_t ka = merge_key(diff_a, a);
  const std::int64_t kb = merge_key(diff_b, b);
  return ka < kb || (ka == kb && a < b);
}

// The key of a cluster in the output order of a run without merging: its pixel count * 65535 +
// its index, in unsigned 64-bit arithmetic that wraps.
constexpr std::uint64_t output_key(std::uint64_t count, ClusterIndex index) noexcept {
  return count * 65535u + index;
}

}  // namespace huemesh::color_clusters
