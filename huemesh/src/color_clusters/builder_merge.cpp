// Stage 2 of the builder: hierarchical merging, area group by area group.
#include "huemesh/color_clusters/builder.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "huemesh/color_clusters/runner.hpp"
#include "huemesh/fatal.hpp"
#include "side_scan.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kSource = "src/color_clusters/builder";

constexpr std::uint32_t kDeepenLimit = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::size_t& BuilderImpl::histogram_count(std::size_t area) {
  const auto it = hist_count_.find(area);
  if (it == hist_count_.end()) [[unlikely]] fatal_absent(kSource);
  return it->second;
}

void BuilderImpl::histogram_enter(std::size_t area) {
  const auto [it, inserted] = hist_count_.try_emplace(area, 0);
  it->second += 1;
  if (inserted) {
    hist_pending_.push_back(area);
    std::push_heap(hist_pending_.begin(), hist_pending_.end(), std::greater<>{});
  }
}

void BuilderImpl::stage_2() {
  // Later ticks take more groups: the histogram's tail holds few, large clusters.
  const std::uint32_t groups = std::max<std::uint32_t>(cursor / 16, 1);
  for (std::uint32_t g = 0; g < groups; ++g) {
    if (areas_len() == 0) {
      stage = Stage::Finished;
      cursor = 0;
      return;
    }
    // Entries are inserted only beyond the cursor, so the smallest pending area is the entry at
    // the cursor.
    const std::size_t area = hist_pending_.front();
    if (histogram_count(area) != 0) visit_group(area);
    queue_grown_.erase(area);  // stale when the group was skipped
    std::pop_heap(hist_pending_.begin(), hist_pending_.end(), std::greater<>{});
    hist_pending_.pop_back();
    hist_done_.push_back(area);
    cursor += 1;
    if (cursor == areas_len()) {
      stage = Stage::Finished;
      cursor = 0;
      return;
    }
  }
}

void BuilderImpl::visit_group(std::size_t area) {
  // The clusters with `area` pixels, in index order, each judged by its pixel count when its
  // turn comes. A cluster can only have `area` pixels by being queued at it: it started there,
  // or a merge made it grow to it. Merges in this group make their targets larger than `area`,
  // so no cluster joins the group while it runs; entries queued at smaller areas are stale.
  while (queue_initial_pos_ < queue_initial_areas_.size() &&
         queue_initial_areas_[queue_initial_pos_] < area) {
    ++queue_initial_pos_;
  }
  std::size_t i = 0;
  std::size_t i_end = 0;
  if (queue_initial_pos_ < queue_initial_areas_.size() &&
      queue_initial_areas_[queue_initial_pos_] == area) {
    i = queue_initial_start_[queue_initial_pos_];
    i_end = queue_initial_start_[queue_initial_pos_ + 1];
  }
  std::vector<ClusterIndex> grown;
  if (const auto it = queue_grown_.find(area); it != queue_grown_.end()) {
    grown = std::move(it->second);
    queue_grown_.erase(it);
    std::sort(grown.begin(), grown.end());
  }
  std::size_t g = 0;
  for (;;) {
    ClusterIndex k;
    if (i < i_end && (g == grown.size() || queue_initial_[i] < grown[g])) {
      k = queue_initial_[i++];
    } else if (g < grown.size()) {
      k = grown[g++];
    } else {
      return;
    }
    if (std::as_const(clusters)[k].pixels.size() == area) visit_cluster(k, area);
  }
}

void BuilderImpl::collect_neighbours(ClusterIndex k) {
  // Cluster::neighbours_into over the pixels not known to be inner. A pixel of a live cluster
  // (not 0) whose four neighbours all carry its label names no neighbour, and never will: a
  // live cluster's pixels are exactly those labelled with its index, so merges relabel the
  // pixel and its neighbours together. Once found, such a pixel is skipped by every later visit
  // of whatever cluster holds it, so the pixels of a region are not read again and again as it
  // grows by merging. A pixel on the picture's edge is never inner, which makes every pixel the
  // scan looks at and finds not inner a boundary pixel of the cluster: their number is its
  // perimeter when it has no hollow pixels.
  std::vector<ClusterIndex>& out = scratch_neighbours_;
  out.clear();
  const Cluster& c = clusters[k];
  const SideScan scan(pixel_cluster, width, height, kSource);
  // Each neighbour is listed once, when first met: a bit per cluster says it is listed already,
  // and the bits are cleared again from the list, so only the distinct neighbours are sorted.
  if (listed_.size() < clusters.size() / 64 + 1) listed_.assign(clusters.size() / 64 + 1, 0);
  ClusterIndex last = 0;
  std::uint32_t boundary = 0;
  for (std::uint32_t p : c.pixels) {
    scan.check_pixel(p);
    if (inner_[p >> 6] >> (p & 63) & 1u) continue;
    bool foreign = false;
    const int sides = scan.for_each_side(p, [&](ClusterIndex v) {
      if (v == k) return;
      foreign = true;
      if (v != 0 && v != last) {
        last = v;
        std::uint64_t& word = listed_[v >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (v & 63);
        if ((word & bit) == 0) {
          word |= bit;
          out.push_back(v);
        }
      }
    });
    if (sides == 4 && !foreign) {
      inner_[p >> 6] |= std::uint64_t{1} << (p & 63);
    } else {
      ++boundary;
    }
  }
  for (ClusterIndex v : out) listed_[v >> 6] = 0;
  // The library's own predicates take the closest neighbour by key and then index, which does
  // not depend on the order of the list; any other function object sees it ascending.
  if (!own_predicates_) std::sort(out.begin(), out.end());
  if (c.hollow_pixels.empty()) {
    visited_ = &c;
    visited_perimeter_ = boundary;
  }
}

bool BuilderImpl::ask(const LayerFn& f, ClusterIndex k) const {
  // The library's own predicates are called directly instead of through the function object.
  const std::span<const NeighbourInfo> list = scratch_infos_;
  if (const Deepen* own = f.target<Deepen>()) return (*own)(*this, clusters[k], list);
  if (const Hollow* own = f.target<Hollow>()) return (*own)(*this, clusters[k], list);
  return f(*this, clusters[k], list);
}

std::optional<std::uint32_t> BuilderImpl::counted_perimeter(const Cluster& cluster) const {
  if (&cluster != visited_) return std::nullopt;
  return visited_perimeter_;
}

void BuilderImpl::visit_cluster(ClusterIndex k, std::size_t area) {
  own_predicates_ = deepen.target<Deepen>() != nullptr && hollow.target<Hollow>() != nullptr;
  if (area > merge_area_limit) {
    output.push_back(k);
    return;
  }
  // The colours come from the cache that the merges keep; every neighbour is a live cluster
  // with pixels, since a label always names a cluster that lists the pixel.
  const Color color = colors_[k];
  if (k == 0) {
    clusters[k].neighbours_into(pixel_cluster, width, height, scratch_neighbours_);
  } else {
    collect_neighbours(k);
  }
  scratch_infos_.clear();
  if (const auto* own = diff.target<std::int32_t (*)(Color, Color) noexcept>();
      own != nullptr && *own == &color_diff) {
    // The library's own difference, called directly instead of through the function object.
    for (ClusterIndex n : scratch_neighbours_) {
      scratch_infos_.push_back({n, color_diff(color, colors_[n])});
    }
  } else {
    for (ClusterIndex n : scratch_neighbours_) {
      scratch_infos_.push_back({n, diff(color, colors_[n])});
    }
  }
  // The closest first; 65535 (not 65536) keeps the index from deciding between diffs. The list
  // comes in ascending index order, so the stable sort by key that this stands for is the sort
  // by key and then index, which needs no buffer. Short lists take an insertion sort.
  const auto before = [](const NeighbourInfo& a, const NeighbourInfo& b) {
    const std::int64_t ka = std::int64_t{a.diff} * 65535 + std::int64_t{a.index};
    const std::int64_t kb = std::int64_t{b.diff} * 65535 + std::int64_t{b.index};
    return ka < kb || (ka == kb && a.index < b.index);
  };
  if (own_predicates_) {
    // The library's own predicates read no more of the list than its length and its first
    // entry, the closest neighbour: only that one is put in place.
    const auto closest = std::min_element(scratch_infos_.begin(), scratch_infos_.end(), before);
    if (closest != scratch_infos_.end()) std::iter_swap(scratch_infos_.begin(), closest);
  } else if (scratch_infos_.size() <= 32) {
    for (std::size_t i = 1; i < scratch_infos_.size(); ++i) {
      const NeighbourInfo e = scratch_infos_[i];
      std::size_t j = i;
      for (; j > 0 && before(e, scratch_infos_[j - 1]); --j) scratch_infos_[j] = scratch_infos_[j - 1];
      scratch_infos_[j] = e;
    }
  } else {
    std::sort(scratch_infos_.begin(), scratch_infos_.end(), before);
  }

  if (scratch_infos_.empty()) {
    visited_ = nullptr;
    // An island: drawn when nothing larger can come to cover it.
    if (cursor == areas_len() - 1 || (discard_key_pixels && key.to_u32() != 0)) output.push_back(k);
    return;
  }
  const ClusterIndex target = scratch_infos_.front().index;
  const bool deepen_it = merge_area_limit == kDeepenLimit && ask(deepen, k);
  const bool hollow_it = ask(hollow, k);
  visited_ = nullptr;
  if (deepen_it) output.push_back(k);
  histogram_count(clusters[target].pixels.size()) -= 1;
  merge_cluster_into(k, target, deepen_it, hollow_it);
  const std::size_t grown = clusters[target].pixels.size();
  histogram_enter(grown);
  queue_grown_[grown].push_back(target);
}

}  // namespace huemesh::color_clusters
