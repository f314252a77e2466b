// Stage 2 of the builder: hierarchical merging, area group by area group.
#include <algorithm>
#include <functional>
#include <limits>

#include "huemesh/color_clusters/builder.hpp"
#include "huemesh/fatal.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kSource = "src/color_clusters/builder";

constexpr std::uint32_t kDeepenLimit = std::numeric_limits<std::uint32_t>::max();

// Heap order of the grown queue: the smallest (area, index) on top.
constexpr auto grown_later = [](const auto& a, const auto& b) {
  return a.area != b.area ? a.area > b.area : a.index > b.index;
};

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
      stage = 3;
      cursor = 0;
      return;
    }
    // Entries are inserted only beyond the cursor, so the smallest pending area is the entry at
    // the cursor.
    const std::size_t area = hist_pending_.front();
    if (histogram_count(area) != 0) visit_group(area);
    std::pop_heap(hist_pending_.begin(), hist_pending_.end(), std::greater<>{});
    hist_pending_.pop_back();
    hist_done_.push_back(area);
    cursor += 1;
    if (cursor == areas_len()) {
      stage = 3;
      cursor = 0;
      return;
    }
  }
}

void BuilderImpl::visit_group(std::size_t area) {
  // The clusters with `area` pixels, in index order, each judged by its pixel count when its
  // turn comes. A cluster can only reach `area` by being queued at it: it started there, or a
  // merge made it grow to it. Merges in this group make their targets larger than `area`, so no
  // cluster joins the group while it runs; entries queued at smaller areas are stale.
  while (queue_initial_pos_ < queue_initial_.size() &&
         queue_initial_[queue_initial_pos_].area < area) {
    ++queue_initial_pos_;
  }
  while (!queue_grown_.empty() && queue_grown_.front().area < area) {
    std::pop_heap(queue_grown_.begin(), queue_grown_.end(), grown_later);
    queue_grown_.pop_back();
  }
  for (;;) {
    const bool from_initial = queue_initial_pos_ < queue_initial_.size() &&
                              queue_initial_[queue_initial_pos_].area == area;
    const bool from_grown = !queue_grown_.empty() && queue_grown_.front().area == area;
    ClusterIndex k;
    if (from_initial &&
        (!from_grown || queue_initial_[queue_initial_pos_].index < queue_grown_.front().index)) {
      k = queue_initial_[queue_initial_pos_].index;
      ++queue_initial_pos_;
    } else if (from_grown) {
      k = queue_grown_.front().index;
      std::pop_heap(queue_grown_.begin(), queue_grown_.end(), grown_later);
      queue_grown_.pop_back();
    } else {
      return;
    }
    if (clusters[k].pixels.size() == area) visit_cluster(k, area);
  }
}

void BuilderImpl::visit_cluster(ClusterIndex k, std::size_t area) {
  if (area > merge_area_limit) {
    output.push_back(k);
    return;
  }
  const Color color = clusters[k].color();
  clusters[k].neighbours_into(pixel_cluster, width, height, scratch_neighbours_);
  scratch_infos_.clear();
  for (ClusterIndex n : scratch_neighbours_) {
    scratch_infos_.push_back({n, diff(color, checked_at(clusters, n, kSource).color())});
  }
  // The closest first; 65535 (not 65536) keeps the index from deciding between diffs.
  const auto sort_key = [](const NeighbourInfo& e) {
    return std::int64_t{e.diff} * 65535 + std::int64_t{e.index};
  };
  std::stable_sort(scratch_infos_.begin(), scratch_infos_.end(),
                   [&](const NeighbourInfo& a, const NeighbourInfo& b) { return sort_key(a) < sort_key(b); });

  if (scratch_infos_.empty()) {
    // An island: drawn when nothing larger can come to cover it.
    if (cursor == areas_len() - 1 || (discard_key_pixels && key.to_u32() != 0)) output.push_back(k);
    return;
  }
  const ClusterIndex target = scratch_infos_.front().index;
  const bool deepen_it =
      merge_area_limit == kDeepenLimit ? deepen(*this, clusters[k], scratch_infos_) : false;
  const bool hollow_it = hollow(*this, clusters[k], scratch_infos_);
  if (deepen_it) output.push_back(k);
  histogram_count(clusters[target].pixels.size()) -= 1;
  merge_cluster_into(k, target, deepen_it, hollow_it);
  const std::size_t grown = clusters[target].pixels.size();
  histogram_enter(grown);
  queue_grown_.push_back({grown, target});
  std::push_heap(queue_grown_.begin(), queue_grown_.end(), grown_later);
}

}  // namespace huemesh::color_clusters
