#include "huemesh/color_clusters/neighbour_cache.hpp"

#include <algorithm>
#include <limits>

#include "huemesh/color_clusters/runner.hpp"
#include "sort_key.hpp"

namespace huemesh::color_clusters {

void NeighbourCache::build(ClusterIndex owner, std::span<const ClusterIndex> neighbours,
                           const std::vector<Color>& colors, Color q, std::uint32_t boundary,
                           std::size_t cluster_count) {
  drop();
  member_.cover(cluster_count);
  for (const ClusterIndex v : neighbours) member_.set(v);
  joined_.assign(neighbours.begin(), neighbours.end());
  live_ = neighbours.size();
  owner_ = owner;
  boundary_ = boundary;
  valid_ = true;
  rebucket(q, colors);
}

void NeighbourCache::forget() noexcept {
  for (const ClusterIndex v : members_) member_.clear_word(v);
  for (const ClusterIndex v : joined_) member_.clear_word(v);
  members_.clear();
  joined_.clear();
  live_ = 0;
  valid_ = false;
}

void NeighbourCache::rebucket(Color q, const std::vector<Color>& colors) {
  // The members in index order, each once (one that left and joined again may be in both
  // lists), so that the counting sort below leaves each bucket in index order: a search stops
  // reading a bucket where even the smallest difference its entries can have, with their
  // index, loses to the best found.
  std::sort(joined_.begin(), joined_.end());
  scratch_.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < members_.size() || j < joined_.size()) {
    ClusterIndex v;
    if (j == joined_.size() || (i < members_.size() && members_[i] <= joined_[j])) {
      v = members_[i++];
    } else {
      v = joined_[j++];
    }
    if (contains(v) && (scratch_.empty() || scratch_.back() != v)) scratch_.push_back(v);
  }
  members_.swap(scratch_);
  joined_.clear();
  start_.fill(0);
  for (const ClusterIndex v : members_) start_[color_diff(q, colors[v]) + 1] += 1;
  for (std::size_t d = 0; d < kBuckets; ++d) start_[d + 1] += start_[d];
  bucketed_.resize(members_.size());
  std::copy(start_.begin(), start_.end() - 1, head_.begin());
  for (const ClusterIndex v : members_) bucketed_[head_[color_diff(q, colors[v])]++] = v;
  std::copy(start_.begin(), start_.end() - 1, head_.begin());
  low_ = 0;
  q0_ = q;
  read_ = 0;
}

NeighbourCache::Closest NeighbourCache::closest(Color q, const std::vector<Color>& colors) {
  if (read_ > live_ + 64) rebucket(q, colors);
  // By the merging order's key, ties to the smaller index.
  std::int64_t best_key = std::numeric_limits<std::int64_t>::max();
  Closest best;
  const auto consider = [&](ClusterIndex v) {
    const std::int32_t d = color_diff(q, colors[v]);
    const std::int64_t key = merge_key(d, v);
    if (key < best_key || (key == best_key && v < best.index)) {
      best_key = key;
      best = {v, d};
    }
  };
  for (const ClusterIndex v : joined_) {
    if (contains(v)) consider(v);
  }
  read_ += joined_.size();
  const std::int32_t shift = color_diff(q0_, q);
  for (std::size_t d = low_; d < kBuckets; ++d) {
    // Every entry of bucket d differs from q by at least d - shift, so its key is at least the
    // key it would have at that difference.
    const std::int32_t least = static_cast<std::int32_t>(d) - shift;
    if (merge_key(least, 0) > best_key) break;
    // The nearest neighbours are the ones merged away: a bucket's leading entries that left
    // the set are passed once, for every later search.
    std::uint32_t i = head_[d];
    const std::uint32_t end = start_[d + 1];
    while (i < end && !contains(bucketed_[i])) ++i;
    read_ += i - head_[d];
    head_[d] = i;
    if (i == end && d == low_) ++low_;
    for (; i < end; ++i) {
      const ClusterIndex v = bucketed_[i];
      if (merge_key(least, v) > best_key) break;
      ++read_;
      if (contains(v)) consider(v);
    }
  }
  return best;
}

void NeighbourCache::hand_over(ClusterIndex new_owner, std::span<const ClusterIndex> added,
                               std::uint32_t boundary) {
  member_.reset(new_owner);
  live_ -= 1;
  for (const ClusterIndex v : added) {
    member_.set(v);
    joined_.push_back(v);
  }
  live_ += added.size();
  owner_ = new_owner;
  boundary_ = boundary;
}

}  // namespace huemesh::color_clusters
