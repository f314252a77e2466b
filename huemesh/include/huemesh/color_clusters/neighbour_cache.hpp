#pragma once
// The neighbours of the cluster that the merging stage is about to visit next, kept from one
// visit to the next instead of scanned again.
//
// A cluster that borders a great many others (a transparent background around pixel-sized
// clusters, say) is merged into its closest neighbour, which is often a single pixel; that
// pixel's cluster now holds the whole region, is the smallest area left and is visited next,
// and so on, once for every pixel it swallows. Scanning the region's border at every visit made
// this quadratic in the picture. The neighbours of the merged cluster are those of the region
// without the pixel, plus whatever borders the pixel alone: the cache carries the set across
// the merge in time proportional to the pixel's cluster, and with it the number of boundary
// pixels.
//
// The closest neighbour is found without reading every one. Neighbours are bucketed by their
// colour difference to the colour the set was bucketed for (q0); the difference to the current
// colour q is at least that difference less diff(q0, q) (the difference is a distance: the sum
// of the channels' absolute differences), so the buckets are read from the closest until no
// neighbour further out can beat the best one found. The colours of the neighbours must not
// change while they are cached: only the merge that carries the set may happen in between.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "huemesh/color.hpp"
#include "huemesh/color_clusters/cluster.hpp"
#include "huemesh/color_clusters/index_bits.hpp"

namespace huemesh::color_clusters {

class NeighbourCache {
 public:
  // The closest neighbour by difference and then index, as the merging stage orders them.
  struct Closest {
    ClusterIndex index = 0;
    std::int32_t diff = 0;
  };

  // Whether the set held is that of cluster k.
  bool holds(ClusterIndex k) const noexcept { return valid_ && owner_ == k; }
  bool valid() const noexcept { return valid_; }
  ClusterIndex owner() const noexcept { return owner_; }
  // Forgets the set.
  void drop() noexcept {
    if (valid_) forget();
  }

  // Takes the distinct neighbours of owner (none of them owner or 0), whose colour is q, and
  // its number of boundary pixels; cluster_count bounds every index.
  void build(ClusterIndex owner, std::span<const ClusterIndex> neighbours,
             const std::vector<Color>& colors, Color q, std::uint32_t boundary,
             std::size_t cluster_count);

  std::size_t count() const noexcept { return live_; }
  std::uint32_t boundary() const noexcept { return boundary_; }
  bool contains(ClusterIndex v) const noexcept { return member_.test(v); }

  // The closest neighbour to colour q; the set must not be empty.
  Closest closest(Color q, const std::vector<Color>& colors);

  // The set becomes that of new_owner, which was one of its members: it leaves the set, and
  // added (indices not yet members, none of them 0 or the old owner) join it.
  void hand_over(ClusterIndex new_owner, std::span<const ClusterIndex> added,
                 std::uint32_t boundary);

 private:
  static constexpr std::size_t kBuckets = 766;  // differences 0 to 765

  void forget() noexcept;
  // Buckets the members anew for colour q.
  void rebucket(Color q, const std::vector<Color>& colors);

  bool valid_ = false;
  ClusterIndex owner_ = 0;
  std::uint32_t boundary_ = 0;
  std::size_t live_ = 0;
  // One bit a cluster index: a member of the set.
  IndexBits member_;
  // The members when bucketed, in index order, and by difference to q0 (bucket d from
  // start_[d] to start_[d + 1]); entries that left the set stay until the next bucketing.
  std::vector<ClusterIndex> members_;
  std::vector<ClusterIndex> bucketed_;
  std::array<std::uint32_t, kBuckets + 1> start_{};
  // Per bucket, the first entry that may still be a member; below low_ every bucket is empty.
  std::array<std::uint32_t, kBuckets> head_{};
  std::size_t low_ = 0;
  // Members that joined since.
  std::vector<ClusterIndex> joined_;
  Color q0_;
  // Entries read by searches since the last bucketing: once they outnumber the set, bucketing
  // anew for the current colour costs no more than the searches it saves.
  std::size_t read_ = 0;
  std::vector<ClusterIndex> scratch_;
};

}  // namespace huemesh::color_clusters
