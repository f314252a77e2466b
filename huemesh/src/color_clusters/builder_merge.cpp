// Stage 2 of the builder: hierarchical merging, area group by area group, with the merges it
// makes, the labels it relabels lazily and the views of layers into other clusters' lists.
#include "huemesh/color_clusters/builder.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "huemesh/fatal.hpp"
#include "side_scan.hpp"
#include "sort_key.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kSource = "src/color_clusters/builder";

constexpr std::uint32_t kDeepenLimit = std::numeric_limits<std::uint32_t>::max();

// A cluster with this many neighbours, or this many pixels, or more keeps its neighbours for
// the visit after its merge: the cache costs about as much as reading a few hundred neighbours
// or a few thousand pixels once.
constexpr std::size_t kCacheFrom = 256;
constexpr std::size_t kCacheFromArea = 4096;

}  // namespace

std::uint32_t& BuilderImpl::histogram_count(std::size_t area) {
  std::uint32_t* n = hist_count_.find(area);
  if (n == nullptr) [[unlikely]] fatal_absent(kSource);
  return *n;
}

void BuilderImpl::histogram_enter(std::size_t area) {
  const auto [n, inserted] = hist_count_.try_emplace(area);
  *n += 1;
  if (inserted) {
    hist_pending_.push_back(area);
    std::push_heap(hist_pending_.begin(), hist_pending_.end(), std::greater<>{});
  }
}

void BuilderImpl::stage_2() {
  // Later ticks take more groups: the histogram's tail holds few, large clusters.
  const std::uint32_t groups = std::max<std::uint32_t>(cursor / 16, 1);
  run_groups(groups);
  // Between ticks every label names its cluster.
  settle_labels();
}

void BuilderImpl::run_groups(std::uint32_t groups) {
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
  PixelList grown;
  if (PixelList* queued = queue_grown_.find(area)) {
    grown = std::move(*queued);
    queue_grown_.erase(area);
    const std::span<std::uint32_t> order = grown.values_to_change();
    std::sort(order.begin(), order.end());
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
    if (clusters[k].pixels.size() == area) visit_cluster(k, area);
  }
}

std::uint32_t BuilderImpl::collect_neighbours(ClusterIndex k) {
  return forward_.empty() ? scan_neighbours<false>(k) : scan_neighbours<true>(k);
}

template <bool Resolve>
std::uint32_t BuilderImpl::scan_neighbours(ClusterIndex k) {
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
  listed_.cover(clusters.size());
  ClusterIndex last = 0;
  std::uint32_t boundary = 0;
  for (std::uint32_t p : c.pixels) {
    scan.check_pixel(p);
    if (inner_.test(p)) continue;
    bool foreign = false;
    const int sides = scan.for_each_side(p, [&](ClusterIndex label) {
      const ClusterIndex v = Resolve ? resolve(label) : label;
      if (v == k) return;
      foreign = true;
      if (v != 0 && v != last) {
        last = v;
        if (listed_.insert(v)) out.push_back(v);
      }
    });
    if (sides == 4 && !foreign) {
      inner_.set(p);
    } else {
      ++boundary;
    }
  }
  for (ClusterIndex v : out) listed_.clear_word(v);
  // With the library's own function objects nothing depends on the order of the list; any
  // other function object sees the list, or is called, in ascending order.
  if (fast_.all_own() == nullptr) std::sort(out.begin(), out.end());
  return boundary;
}

void BuilderImpl::carry_cache(ClusterIndex k, ClusterIndex t) {
  const Cluster& into = clusters[t];
  // Carrying reads t's pixels; scanning the merged cluster afresh would read the pixels of both.
  const std::size_t own = clusters[k].pixels.size();
  if (t == 0 || into.pixels.size() > std::max<std::size_t>(64, own)) {
    cache_.drop();
    return;
  }
  const SideScan scan(pixel_cluster, width, height, kSource);
  // The neighbours that t brings, and the pixels of k beside t's, which may stop being
  // boundary pixels once the two are one.
  std::vector<ClusterIndex>& added = scratch_neighbours_;
  std::vector<std::uint32_t>& beside = scratch_pixels_;
  added.clear();
  beside.clear();
  listed_.cover(clusters.size());
  std::uint32_t boundary = cache_.boundary();
  for (std::uint32_t p : into.pixels) {
    scan.check_pixel(p);
    bool outside = false;
    const int sides = scan.for_each_side_pixel(p, [&](std::size_t q) {
      const ClusterIndex v = resolve(pixel_cluster[q]);
      if (v == k) {
        beside.push_back(static_cast<std::uint32_t>(q));
      } else if (v != t) {
        outside = true;
        if (v != 0 && !cache_.contains(v) && listed_.insert(v)) added.push_back(v);
      }
    });
    if (sides < 4 || outside) ++boundary;
  }
  for (ClusterIndex v : added) listed_.clear_word(v);
  sort_unique(beside);
  for (const std::uint32_t q : beside) {
    // A boundary pixel of k already (it borders t); it stays one if it borders anything else.
    bool outside = false;
    const int sides = scan.for_each_side_pixel(q, [&](std::size_t r) {
      const ClusterIndex v = resolve(pixel_cluster[r]);
      if (v != k && v != t) outside = true;
    });
    if (sides == 4 && !outside) --boundary;
  }
  cache_.hand_over(t, added, boundary);
}

std::pair<bool, bool> BuilderImpl::ask_layers(ClusterIndex k) {
  const Cluster& c = clusters[k];
  const std::span<const NeighbourInfo> list = scratch_infos_;
  bool deepen_it;
  bool hollow_it;
  if (const FastPaths::Layers* own = fast_.layers()) {
    deepen_it = merge_area_limit == kDeepenLimit && own->deepen(*this, c, list);
    hollow_it = own->hollow(*this, c, list);
  } else {
    deepen_it = merge_area_limit == kDeepenLimit && deepen(*this, c, list);
    hollow_it = hollow(*this, c, list);
  }
  return {deepen_it, hollow_it};
}

std::optional<std::uint32_t> BuilderImpl::counted_perimeter(const Cluster& cluster) const {
  if (&cluster != visited_) return std::nullopt;
  return visited_perimeter_;
}

void BuilderImpl::visit_cluster(ClusterIndex k, std::size_t area) {
  if (area > merge_area_limit) {
    output.push_back(k);
    return;
  }
  // With the library's own function objects throughout, what the predicates read of the
  // neighbours (their number and the closest) can come from the cache, and no function object
  // can read the labels while lazy merges leave them behind.
  const FastPaths::Layers* own_all = fast_.all_own();
  // The colours come from the cache that the merges keep; every neighbour is a live cluster
  // with pixels, since a label always names a cluster that lists the pixel.
  const Color color = colors_[k];
  if (own_all != nullptr && cache_.holds(k)) {
    visit_from_cache(k, color, *own_all);
    return;
  }
  cache_.drop();
  std::uint32_t boundary = 0;
  if (k == 0) {
    settle_labels();  // the plain scan reads the labels as they stand
    clusters[k].neighbours_into(pixel_cluster, width, height, scratch_neighbours_);
    set_visited(k, std::nullopt);
  } else {
    boundary = collect_neighbours(k);
    set_visited(k, boundary);
  }
  if (own_all != nullptr && k != 0 &&
      (scratch_neighbours_.size() >= kCacheFrom || area >= kCacheFromArea)) {
    cache_.build(k, scratch_neighbours_, colors_, color, boundary, clusters.size());
  }
  scratch_infos_.clear();
  if (fast_.own_diff()) {
    // The library's own difference, called directly instead of through the function object.
    for (ClusterIndex n : scratch_neighbours_) {
      scratch_infos_.push_back({n, color_diff(color, colors_[n])});
    }
  } else {
    for (ClusterIndex n : scratch_neighbours_) {
      scratch_infos_.push_back({n, diff(color, colors_[n])});
    }
  }
  // The closest first. The list comes in ascending index order, so the stable sort by key that
  // this stands for is the sort by key and then index, which needs no buffer. Short lists take
  // an insertion sort.
  const auto before = [](const NeighbourInfo& a, const NeighbourInfo& b) {
    return merges_before(a.diff, a.index, b.diff, b.index);
  };
  if (fast_.layers() != nullptr) {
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
    finish_island(k);
    return;
  }
  const ClusterIndex target = scratch_infos_.front().index;
  const auto [deepen_it, hollow_it] = ask_layers(k);
  visited_ = nullptr;
  merge_visited(k, target, deepen_it, hollow_it, own_all != nullptr);
}

void BuilderImpl::visit_from_cache(ClusterIndex k, Color color, const FastPaths::Layers& own) {
  if (cache_.count() == 0) {
    finish_island(k);
    return;
  }
  const Cluster& c = clusters[k];
  set_visited(k, cache_.boundary());
  const NeighbourCache::Closest closest = cache_.closest(color, colors_);
  const bool deepen_it = merge_area_limit == kDeepenLimit &&
                         own.deepen.decide(*this, c, cache_.count(), closest.diff);
  const bool hollow_it = own.hollow.decide(cache_.count());
  visited_ = nullptr;
  merge_visited(k, closest.index, deepen_it, hollow_it, true);
}

void BuilderImpl::set_visited(ClusterIndex k, std::optional<std::uint32_t> boundary) {
  const Cluster& c = clusters[k];
  visited_ = &c;
  visited_hollow_ = !c.hollow_pixels.empty();
  // The boundary pixels of the pixel set are the perimeter of its image while no hole is cut.
  visited_perimeter_ = visited_hollow_ ? std::nullopt : boundary;
}

void BuilderImpl::finish_island(ClusterIndex k) {
  // An island: drawn when nothing larger can come to cover it.
  if (cursor == areas_len() - 1 || (discard_key_pixels && key.to_u32() != 0)) output.push_back(k);
}

void BuilderImpl::merge_visited(ClusterIndex k, ClusterIndex target, bool deepen_it,
                                bool hollow_it, bool lazy) {
  if (deepen_it) output.push_back(k);
  histogram_count(clusters[target].pixels.size()) -= 1;
  if (cache_.holds(k)) carry_cache(k, target);
  merge_into(k, target, deepen_it, hollow_it, lazy);
  const std::size_t grown = clusters[target].pixels.size();
  histogram_enter(grown);
  queue_grown_.try_emplace(grown).first->push_back(target);
}

void BuilderImpl::rebase_viewers(ClusterIndex owner, const std::uint32_t* old_base,
                                 const std::uint32_t* new_base) {
  if (viewers_.empty()) return;  // no layer yet: the whole pixel pass
  const auto it = viewers_.find(owner);
  if (it == viewers_.end()) return;
  for (const ClusterIndex v : it->second) {
    PixelList& list = clusters.record_of(v).pixels;
    if (list.is_view()) list.rebase(old_base, new_base);
  }
}

void BuilderImpl::hand_over_viewers(ClusterIndex from, const std::uint32_t* old_base,
                                    ClusterIndex to, const std::uint32_t* new_base) {
  if (viewers_.empty()) return;
  const auto it = viewers_.find(from);
  if (it == viewers_.end()) return;
  if (old_base != new_base) rebase_viewers(from, old_base, new_base);
  std::vector<ClusterIndex> moved = std::move(it->second);
  viewers_.erase(it);
  std::vector<ClusterIndex>& kept = viewers_[to];
  if (kept.size() < moved.size()) kept.swap(moved);  // the shorter list is the one copied
  kept.insert(kept.end(), moved.begin(), moved.end());
}

void BuilderImpl::forward(ClusterIndex from, ClusterIndex to) {
  forwarded_bits_.cover(clusters.size());
  stale_.cover(clusters.size());
  forwarded_bits_.set(from);
  forward_[from] = to;
  stale_.set(to);
  stale_roots_.push_back(to);
}

ClusterIndex BuilderImpl::resolve(ClusterIndex label) {
  if (!forwarded(label)) return label;
  ClusterIndex root = label;
  while (forwarded(root)) root = forward_.find(root)->second;
  // Every cluster on the way now points at the root directly.
  while (label != root) {
    ClusterIndex& next = forward_.find(label)->second;
    label = next;
    next = root;
  }
  return root;
}

void BuilderImpl::settle_labels() {
  if (stale_roots_.empty()) return;
  // Every cluster that was marked as holding old labels was merged on through forward(), so
  // each resolves to a live cluster, whose list holds them.
  for (ClusterIndex& r : stale_roots_) {
    stale_.clear_word(r);
    r = resolve(r);
  }
  sort_unique(stale_roots_);
  for (const ClusterIndex r : stale_roots_) {
    for (std::uint32_t p : clusters[r].pixels) {
      checked_at(pixel_cluster, p, kSource) = r;
    }
  }
  for (const auto& [from, to] : forward_) forwarded_bits_.clear_word(from);
  forward_.clear();
  stale_roots_.clear();
}

void BuilderImpl::merge_cluster_into(ClusterIndex from, ClusterIndex to, bool deepen_it,
                                     bool hollow_it) {
  cache_.drop();
  merge_into(from, to, deepen_it, hollow_it, false);
}

void BuilderImpl::merge_into(ClusterIndex from, ClusterIndex to, bool deepen_it, bool hollow_it,
                             bool lazy) {
  if (from >= clusters.size()) [[unlikely]] fatal_index(from, clusters.size(), kSource);
  if (to >= clusters.size()) [[unlikely]] fatal_index(to, clusters.size(), kSource);
  if (!deepen_it) {
    clusters.record_of(to).residue_totals.merge(clusters[from].residue_totals);
    combine(from, to, lazy);
    return;
  }
  check(from != to, "from != to", kSource);
  // A layer of its own: to gains the pixels (and their labels) while from keeps them too.
  Cluster& f = clusters.record_of(from);
  Cluster& t = clusters.record_of(to);
  const std::uint32_t* from_base = f.pixels.data();
  const std::size_t n = f.pixels.size();
  // A layer is never changed again, and its pixels are now a contiguous part of to's list: it
  // keeps a view of them there instead of a copy (when both lists lie on the heap). Layers
  // merged into one another nest, and copies of copies would hold a pixel once for every
  // layer around it.
  const bool viewed = f.pixels.owns_heap() && t.pixels.size() + n > 2;
  const std::size_t at = move_pixels(from, to, viewed, lazy);
  if (viewed) {
    const std::uint32_t* kept = t.pixels.data() + at;
    hand_over_viewers(from, from_base, to, kept);
    f.pixels.release();
    f.pixels = PixelList::view_of(kept, n);
    viewers_[to].push_back(from);
  } else {
    f.pixels.shrink_to_fit();
  }
  if (hollow_it) {
    t.hollow_pixels.append(f.pixels);
    t.hollow_count += 1;
  }
  f.absorbed_by = to;
  t.merge_depth += 1;
  refresh_color(to);
}

std::vector<Area> BuilderImpl::areas() const {
  std::vector<Area> out;
  out.reserve(areas_len());
  std::vector<std::size_t> pending = hist_pending_;
  std::sort(pending.begin(), pending.end());
  const auto count_at = [this](std::size_t area) {
    const std::uint32_t* n = hist_count_.find(area);
    if (n == nullptr) [[unlikely]] fatal_absent(kSource);
    return *n;
  };
  for (std::size_t area : hist_done_) out.push_back({area, count_at(area)});
  for (std::size_t area : pending) out.push_back({area, count_at(area)});
  return out;
}

}  // namespace huemesh::color_clusters
