// Stage 2 of the builder: hierarchical merging, area group by area group, and the parts it keeps
// (builder.hpp): the area histogram, the queue of the merging order, the visited cluster, the
// lazy labels and the layer views.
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

// The builder's name, as the pixel pass reports it (see FatalError::file).
constexpr const char* kFatalErrorFile = "src/color_clusters/builder";

// The merge area limit that also lets merged clusters stay layers of their own.
constexpr std::uint32_t kDeepenLimit = std::numeric_limits<std::uint32_t>::max();

// A cluster with this many neighbours, or this many pixels, or more keeps its neighbours for
// the visit after its merge: the cache costs about as much as reading a few hundred neighbours
// or a few thousand pixels once.
constexpr std::size_t kCacheFrom = 256;
constexpr std::size_t kCacheFromArea = 4096;

// Lists of at most this many neighbours are sorted by insertion.
constexpr std::size_t kInsertionSortUpTo = 32;

bool closer(const NeighbourInfo& a, const NeighbourInfo& b) noexcept {
  return merges_before(a.diff, a.index, b.diff, b.index);
}

// The three ways a visit orders its neighbour list, closest first. The list comes in ascending
// index order (or, where nothing can tell, in any order), so the stable sort by key that the
// merging order stands for is the sort by key and then index, which needs no buffer.

// Only the closest neighbour put first, for the library's own deepen and hollow, which read no
// more of the list than its length and its first entry.
void put_closest_first(std::vector<NeighbourInfo>& list) {
  const auto closest = std::min_element(list.begin(), list.end(), closer);
  if (closest != list.end()) std::iter_swap(list.begin(), closest);
}

// The whole list in order, for function objects that may read all of it: a short list by
// insertion, a longer one by std::sort.
void sort_closest_first(std::vector<NeighbourInfo>& list) {
  if (list.size() > kInsertionSortUpTo) {
    std::sort(list.begin(), list.end(), closer);
    return;
  }
  for (std::size_t i = 1; i < list.size(); ++i) {
    const NeighbourInfo e = list[i];
    std::size_t j = i;
    for (; j > 0 && closer(e, list[j - 1]); --j) list[j] = list[j - 1];
    list[j] = e;
  }
}

}  // namespace

// --- The area histogram ---

void AreaHistogram::clear() {
  counts_.clear();
  passed_.clear();
  pending_.clear();
}

void AreaHistogram::close_counting() {
  counts_.for_each([this](std::uint32_t area, std::uint32_t) { pending_.push_back(area); });
  // Sorted ascending, the list is already a min-heap.
  std::sort(pending_.begin(), pending_.end());
}

std::vector<Area> AreaHistogram::entries() const {
  std::vector<Area> out;
  out.reserve(size());
  for (std::size_t area : passed_) out.push_back({area, count_of(area)});
  for (std::size_t area : areas_from_cursor()) out.push_back({area, count_of(area)});
  return out;
}

std::vector<std::size_t> AreaHistogram::areas_from_cursor() const {
  std::vector<std::size_t> areas = pending_;
  std::sort(areas.begin(), areas.end());
  return areas;
}

std::uint32_t AreaHistogram::count_of(std::size_t area) const {
  const std::uint32_t* n = counts_.find(area);
  if (n == nullptr) [[unlikely]] fatal_absent(kFatalErrorFile);
  return *n;
}

std::size_t AreaHistogram::at_cursor() const {
  if (pending_.empty()) [[unlikely]] fatal_absent(kFatalErrorFile);
  return pending_.front();
}

void AreaHistogram::pass_cursor() {
  const std::size_t area = at_cursor();
  std::pop_heap(pending_.begin(), pending_.end(), std::greater<>{});
  pending_.pop_back();
  passed_.push_back(area);
}

std::uint32_t& AreaHistogram::count_at(std::size_t area) {
  std::uint32_t* n = counts_.find(area);
  if (n == nullptr) [[unlikely]] fatal_absent(kFatalErrorFile);
  return *n;
}

void AreaHistogram::enter(std::size_t area) {
  // Beyond the cursor, or the heap's top would no longer be the entry at the cursor.
  if constexpr (kCheckInvariants) {
    check(area > at_cursor(), "area > the area at the cursor", kFatalErrorFile);
  }
  const auto [n, inserted] = counts_.try_emplace(area);
  *n += 1;
  if (inserted) {
    pending_.push_back(area);
    std::push_heap(pending_.begin(), pending_.end(), std::greater<>{});
  }
}

// --- The queue of the merging order ---

void MergeQueue::start(const AreaHistogram& histogram) {
  // The clusters by (pixel count, index): counted into place with the histogram's counts.
  initial_areas_ = histogram.areas_from_cursor();
  initial_start_.assign(initial_areas_.size() + 1, 0);
  for (std::size_t r = 0; r < initial_areas_.size(); ++r) {
    initial_start_[r + 1] = initial_start_[r] + histogram.count_of(initial_areas_[r]);
  }
  next_.assign(initial_start_.begin(), initial_start_.end() - 1);
  initial_.assign(initial_start_.back(), 0);
  initial_pos_ = 0;
  grown_.clear();
  phase_ = Phase::Placing;
}

// Empty, like their calls, in the release build: their calls of check would otherwise change
// how the compiler inlines check into this file's hot paths (merge_into took 3 million more
// instructions on a photo of 1 megapixel).
void MergeQueue::check_place(ClusterIndex k, std::size_t area, std::size_t r) const {
  if constexpr (kCheckInvariants) {
    check(phase_ == Phase::Placing, "placed between start and close_placing", kFatalErrorFile);
    check(r < initial_areas_.size() && initial_areas_[r] == area,
          "placed at an area the histogram counted", kFatalErrorFile);
    check(next_[r] < initial_start_[r + 1], "no more placed at an area than counted",
          kFatalErrorFile);
    check(next_[r] == initial_start_[r] || initial_[next_[r] - 1] < k,
          "placed in ascending index order", kFatalErrorFile);
  }
}

void MergeQueue::close_placing() {
  if constexpr (kCheckInvariants) {
    check(phase_ == Phase::Placing, "closed after start", kFatalErrorFile);
    // A cluster not placed would leave its entry 0, the key colour's cluster, in the queue.
    for (std::size_t r = 0; r < next_.size(); ++r) {
      check(next_[r] == initial_start_[r + 1], "every counted cluster placed", kFatalErrorFile);
    }
  }
  std::vector<std::size_t>().swap(next_);
  phase_ = Phase::Closed;
}

void MergeQueue::check_closed() const {
  if constexpr (kCheckInvariants) {
    check(phase_ == Phase::Closed, "taken from after close_placing", kFatalErrorFile);
  }
}

MergeQueue::Group MergeQueue::take_group(std::size_t area) {
  if constexpr (kCheckInvariants) check_closed();
  // Groups come in ascending order of area: the initial entries of smaller areas are passed.
  while (initial_pos_ < initial_areas_.size() && initial_areas_[initial_pos_] < area) {
    ++initial_pos_;
  }
  Group group;
  if (initial_pos_ < initial_areas_.size() && initial_areas_[initial_pos_] == area) {
    const std::size_t begin = initial_start_[initial_pos_];
    group.initial_ = std::span<const ClusterIndex>(initial_).subspan(
        begin, initial_start_[initial_pos_ + 1] - begin);
  }
  if (PixelList* queued = grown_.find(area)) {
    group.grown_ = std::move(*queued);
    grown_.erase(area);
    const std::span<std::uint32_t> order = group.grown_.values_to_change();
    std::sort(order.begin(), order.end());
  }
  return group;
}

// --- The visited cluster ---

void VisitedCluster::set(const Cluster& cluster, std::optional<std::uint32_t> boundary) noexcept {
  cluster_ = &cluster;
  hollow_ = !cluster.hollow_pixels.empty();
  // The boundary pixels of the pixel set are the perimeter of its image while no hole is cut.
  perimeter_ = hollow_ ? std::nullopt : boundary;
}

// --- The lazy labels ---

void LazyLabels::forward(ClusterIndex from, ClusterIndex to, std::size_t cluster_count) {
  forwarded_bits_.cover(cluster_count);
  if constexpr (kCheckInvariants) {
    check(from != 0, "from != 0", kFatalErrorFile);
    check(!forwarded(from) && !forwarded(to), "from and to not forwarded", kFatalErrorFile);
  }
  stale_.cover(cluster_count);
  forwarded_bits_.set(from);
  forward_[from] = to;
  stale_.set(to);
  stale_roots_.push_back(to);
}

ClusterIndex LazyLabels::resolve_forwarded(ClusterIndex label) {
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

void LazyLabels::settle(const ClusterList& clusters, std::vector<ClusterIndex>& pixel_cluster) {
  if (stale_roots_.empty()) return;
  // Every cluster that was marked as holding old labels was merged on through forward(), so
  // each resolves to a live cluster, whose list holds them.
  for (ClusterIndex& r : stale_roots_) {
    stale_.clear_word(r);
    r = resolve(r);
  }
  sort_unique(stale_roots_);
  for (const ClusterIndex r : stale_roots_) {
    for (std::uint32_t p : clusters[r].pixels) checked_at(pixel_cluster, p, kFatalErrorFile) = r;
  }
  for (const auto& [from, to] : forward_) forwarded_bits_.clear_word(from);
  forward_.clear();
  stale_roots_.clear();
}

// --- The layer views ---

void LayerViews::rebase_recorded(ClusterList& clusters, ClusterIndex owner,
                                 const std::uint32_t* old_base, const std::uint32_t* new_base) {
  const auto it = viewers_.find(owner);
  if (it == viewers_.end()) return;
  for (const ClusterIndex v : it->second) {
    PixelList& list = clusters.record_of(v).pixels;
    if (list.is_view()) list.rebase(old_base, new_base);
  }
}

void LayerViews::hand_over_recorded(ClusterList& clusters, ClusterIndex from,
                                    const std::uint32_t* old_base, ClusterIndex to,
                                    const std::uint32_t* new_base) {
  const auto it = viewers_.find(from);
  if (it == viewers_.end()) return;
  if (old_base != new_base) rebase_recorded(clusters, from, old_base, new_base);
  std::vector<ClusterIndex> moved = std::move(it->second);
  viewers_.erase(it);
  std::vector<ClusterIndex>& kept = viewers_[to];
  if (kept.size() < moved.size()) kept.swap(moved);  // the shorter list is the one copied
  kept.insert(kept.end(), moved.begin(), moved.end());
}

// --- The merging stage ---

void BuilderImpl::stage_2() {
  // Later ticks take more groups: the histogram's tail holds few, large clusters.
  const std::uint32_t groups = std::max<std::uint32_t>(cursor / 16, 1);
  run_groups(groups);
  // Between ticks every label names its cluster.
  labels_.settle(clusters, pixel_cluster);
}

void BuilderImpl::run_groups(std::uint32_t groups) {
  for (std::uint32_t g = 0; g < groups; ++g) {
    if (histogram_.size() == 0) {
      stage = Stage::Finished;
      cursor = 0;
      return;
    }
    const std::size_t area = histogram_.at_cursor();
    if (histogram_.count_at(area) != 0) visit_group(area);
    queue_.drop(area);  // stale when the group was skipped
    histogram_.pass_cursor();
    cursor += 1;
    if (cursor == histogram_.size()) {
      stage = Stage::Finished;
      cursor = 0;
      return;
    }
  }
}

void BuilderImpl::visit_group(std::size_t area) {
  // The clusters with `area` pixels, in index order, each judged by its pixel count when its
  // turn comes.
  MergeQueue::Group group = queue_.take_group(area);
  ClusterIndex k = 0;
  while (group.next(k)) {
    if (clusters[k].pixels.size() == area) visit_cluster(k, area);
  }
}

std::uint32_t BuilderImpl::collect_neighbours(ClusterIndex k) {
  return labels_.empty() ? scan_neighbours<false>(k) : scan_neighbours<true>(k);
}

template <bool Resolve>
std::uint32_t BuilderImpl::scan_neighbours(ClusterIndex k) {
  // Cluster::neighbours_into over the pixels not known to be inner (inner_). Every pixel the
  // scan looks at and finds not inner is a boundary pixel of the cluster: their number is its
  // perimeter when it has no hollow pixels.
  std::vector<ClusterIndex>& out = visit_.neighbours;
  out.clear();
  const Cluster& c = clusters[k];
  const SideScan scan(pixel_cluster, width, height, kFatalErrorFile);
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
      const ClusterIndex v = Resolve ? labels_.resolve(label) : label;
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
  const SideScan scan(pixel_cluster, width, height, kFatalErrorFile);
  // The neighbours that t brings, and the pixels of k beside t's, which may stop being
  // boundary pixels once the two are one.
  std::vector<ClusterIndex>& added = carry_.added;
  std::vector<std::uint32_t>& beside = carry_.beside;
  added.clear();
  beside.clear();
  listed_.cover(clusters.size());
  std::uint32_t boundary = cache_.boundary();
  for (std::uint32_t p : into.pixels) {
    scan.check_pixel(p);
    bool outside = false;
    const int sides = scan.for_each_side_pixel(p, [&](std::size_t q) {
      const ClusterIndex v = labels_.resolve(pixel_cluster[q]);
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
      const ClusterIndex v = labels_.resolve(pixel_cluster[r]);
      if (v != k && v != t) outside = true;
    });
    if (sides == 4 && !outside) --boundary;
  }
  cache_.hand_over(t, added, boundary);
}

BuilderImpl::Neighbourhood BuilderImpl::cached_neighbourhood(Color color) {
  Neighbourhood around;
  around.count = cache_.count();
  around.boundary = cache_.boundary();
  if (around.count != 0) {
    const NeighbourCache::Closest closest = cache_.closest(color, colors_);
    around.closest = closest.index;
    around.closest_diff = closest.diff;
  }
  return around;
}

[[gnu::always_inline]] inline BuilderImpl::Neighbourhood BuilderImpl::scan_neighbourhood(
    ClusterIndex k, std::size_t area, Color color) {
  cache_.drop();
  std::vector<ClusterIndex>& neighbours = visit_.neighbours;
  Neighbourhood around;
  if (k == 0) {
    labels_.settle(clusters, pixel_cluster);  // the plain scan reads the labels as they stand
    clusters[k].neighbours_into(pixel_cluster, width, height, neighbours);
  } else {
    around.boundary = collect_neighbours(k);
    if (fast_.all_own() != nullptr &&
        (neighbours.size() >= kCacheFrom || area >= kCacheFromArea)) {
      cache_.build(k, neighbours, colors_, color, *around.boundary, clusters.size());
    }
  }
  std::vector<NeighbourInfo>& infos = visit_.infos;
  infos.clear();
  if (fast_.own_diff()) {
    // The library's own difference, called directly instead of through the function object.
    for (ClusterIndex n : neighbours) infos.push_back({n, color_diff(color, colors_[n])});
  } else {
    for (ClusterIndex n : neighbours) infos.push_back({n, diff(color, colors_[n])});
  }
  if (fast_.layers() != nullptr) {
    put_closest_first(infos);
  } else {
    sort_closest_first(infos);
  }
  around.count = infos.size();
  around.list = infos;
  if (!infos.empty()) {
    around.closest = infos.front().index;
    around.closest_diff = infos.front().diff;
  }
  return around;
}

[[gnu::always_inline]] inline std::pair<bool, bool> BuilderImpl::ask_layers(
    ClusterIndex k, const Neighbourhood& around) {
  const Cluster& c = clusters[k];
  // Deepen is asked only where layers may be; hollow is asked all the same.
  const bool may_deepen = merge_area_limit == kDeepenLimit;
  visited_.set(c, around.boundary);
  bool deepen_it;
  bool hollow_it;
  if (const FastPaths::Layers* own = fast_.layers()) {
    deepen_it = may_deepen && own->deepen.decide(*this, c, around.count, around.closest_diff);
    hollow_it = own->hollow.decide(around.count);
  } else {
    deepen_it = may_deepen && deepen(*this, c, around.list);
    hollow_it = hollow(*this, c, around.list);
  }
  visited_.clear();
  return {deepen_it, hollow_it};
}

// scan_neighbourhood and ask_layers, above, are inlined into this, their one caller, so that the
// Neighbourhood between them stays in registers: called out of line, with the record passed in
// memory, they cost some 17 instructions a visit more than the visit written as one function.
void BuilderImpl::visit_cluster(ClusterIndex k, std::size_t area) {
  if (area > merge_area_limit) {
    output.push_back(k);
    return;
  }
  // The colours come from the cache that the merges keep; every neighbour is a live cluster
  // with pixels, since a label always names a cluster that lists the pixel.
  const Color color = colors_[k];
  // Only the library's own function objects can be served from the neighbours carried over:
  // nothing they read tells them apart from a scan.
  const bool own_all = fast_.all_own() != nullptr;
  const Neighbourhood around =
      own_all && cache_.holds(k) ? cached_neighbourhood(color) : scan_neighbourhood(k, area, color);
  if (around.count == 0) {
    finish_island(k);
    return;
  }
  const auto [deepen_it, hollow_it] = ask_layers(k, around);
  merge_visited(k, around.closest, deepen_it, hollow_it, own_all);
}

void BuilderImpl::finish_island(ClusterIndex k) {
  // An island: drawn when nothing larger can come to cover it.
  if (cursor == areas_len() - 1 || (discard_key_pixels && key.to_u32() != 0)) output.push_back(k);
}

void BuilderImpl::merge_visited(ClusterIndex k, ClusterIndex target, bool deepen_it,
                                bool hollow_it, bool lazy) {
  if (deepen_it) output.push_back(k);
  histogram_.count_at(clusters[target].pixels.size()) -= 1;
  if (cache_.holds(k)) carry_cache(k, target);
  merge_into(k, target, deepen_it, hollow_it, lazy);
  refresh_color(target);
  const std::size_t grown = clusters[target].pixels.size();
  histogram_.enter(grown);
  queue_.enter_grown(target, grown);
}

void BuilderImpl::merge_cluster_into(ClusterIndex from, ClusterIndex to, bool deepen_it,
                                     bool hollow_it) {
  cache_.drop();
  merge_into(from, to, deepen_it, hollow_it, false);
  if (stage == Stage::Merging) refresh_color(to);
}

void BuilderImpl::merge_into(ClusterIndex from, ClusterIndex to, bool deepen_it, bool hollow_it,
                             bool lazy) {
  if (from >= clusters.size()) [[unlikely]] fatal_index(from, clusters.size(), kFatalErrorFile);
  if (to >= clusters.size()) [[unlikely]] fatal_index(to, clusters.size(), kFatalErrorFile);
  if (!deepen_it) {
    clusters.record_of(to).residue_totals.merge(clusters[from].residue_totals);
    combine(from, to, lazy);
    return;
  }
  check(from != to, "from != to", kFatalErrorFile);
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
  const std::size_t at = move_pixels(from, f, to, t, viewed, lazy);
  if (viewed) {
    const std::uint32_t* kept = t.pixels.data() + at;
    views_.hand_over(clusters, from, from_base, to, kept);
    f.pixels.release();
    f.pixels = PixelList::view_of(kept, n);
    views_.add(to, from);
  } else {
    f.pixels.shrink_to_fit();
  }
  if (hollow_it) {
    t.hollow_pixels.append(f.pixels);
    t.hollow_count += 1;
  }
  f.absorbed_by = to;
  t.merge_depth += 1;
}

}  // namespace huemesh::color_clusters
