#pragma once
// The colour-clustering state machine: a pixel pass that grows and joins clusters of like
// colour, then hierarchical merging of small clusters into their closest neighbours, area group
// by area group, smallest first. Each tick does a bounded slice of the work.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "huemesh/color.hpp"
#include "huemesh/color_clusters/area_table.hpp"
#include "huemesh/color_clusters/cluster.hpp"
#include "huemesh/color_clusters/container.hpp"
#include "huemesh/color_clusters/index_bits.hpp"
#include "huemesh/color_clusters/neighbour_cache.hpp"
#include "huemesh/color_clusters/pixel_list.hpp"
#include "huemesh/color_clusters/runner_functions.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/image/color_image.hpp"

namespace huemesh::color_clusters {

class BuilderImpl;

// The builder's stages, in the order a run goes through them (the merging stage is skipped when
// the merge area limit is 0). The numbers are the ones progress reports and logs show.
enum class Stage : std::uint32_t {
  PixelPass = 1,  // clusters grown and joined pixel by pixel
  Merging = 2,    // small clusters merged into their closest neighbours, area group by group
  Finished = 3,
};

// One entry of the area histogram: how many clusters are counted at a pixel count.
struct Area {
  std::size_t area = 0;
  std::size_t count = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

// A neighbour of a cluster being merged, with the colour difference to it.
struct NeighbourInfo {
  ClusterIndex index = 0;
  std::int32_t diff = 0;
  friend bool operator==(const NeighbourInfo&, const NeighbourInfo&) = default;
};

// Whether two colours count as the same (the pixel's colour first).
using SameColorFn = std::function<bool(Color, Color)>;
// How different two colours are; smaller is more similar.
using ColorDiffFn = std::function<std::int32_t(Color, Color)>;
// Asked for a cluster about to be merged, with its neighbours closest first: should it stay a
// layer of its own (deepen), and should that layer leave a hole (hollow).
using LayerFn =
    std::function<bool(const BuilderImpl&, const Cluster&, std::span<const NeighbourInfo>)>;

// The configuration of a run, filled field by field and by the setters.
class Builder {
 public:
  std::optional<ColorImage> image;
  // The merging stage merges clusters of at most this many pixels; 0 skips it; 4294967295 also lets
  // merged clusters stay layers of their own.
  std::uint32_t merge_area_limit = 0;
  // Pixels per tick of the pixel pass; must be positive.
  std::int32_t tick_batch = 0;
  // Key colour; all bytes zero means none.
  Color key;
  bool connect_diagonal = false;
  // Key pixels belong to no cluster instead of cluster 0.
  bool discard_key_pixels = false;

  // Each setter installs its function object, dropping the one it replaces.
  Builder same(SameColorFn f) &&;
  Builder diff(ColorDiffFn f) &&;
  Builder deepen(LayerFn f) &&;
  Builder hollow(LayerFn f) &&;
  // Sets the image, dropping one set before.
  Builder from(ColorImage picture) &&;
  // BuilderImpl::from on the heap. Fatal: as BuilderImpl::from.
  std::unique_ptr<BuilderImpl> start() &&;
  // BuilderImpl::from, tick until finished, result. Fatal: as BuilderImpl::from.
  Clusters run() &&;

 private:
  friend class BuilderImpl;
  SameColorFn same_;
  ColorDiffFn diff_;
  LayerFn deepen_;
  LayerFn hollow_;
};

// The library's own function objects (runner_functions.hpp), recognised when the run starts
// (FastPaths::of, in BuilderImpl::from) and never asked about again. The builder calls what is
// held here directly instead of through the function objects, and skips what no function object
// of the library's reads: a copy of the same-colour test when `same` is the library's own; copies
// of deepen and hollow only together, when both are (the merging stage's shortcuts read both);
// and, the difference being a plain function, whether `diff` is color_diff. The function objects
// are never replaced during a run, so a copy cannot go stale; the copies are values, which move
// with the builder (no pointer into a function object is kept: a std::function may hold its
// target inside itself, and that moves too).
class FastPaths {
 public:
  // The library's own deepen and hollow: they read of a neighbour list only its length and its
  // closest entry.
  struct Layers {
    Deepen deepen;
    Hollow hollow;
  };

  static FastPaths of(const SameColorFn& same, const ColorDiffFn& diff, const LayerFn& deepen,
                      const LayerFn& hollow);

  // The same-colour test, when it is the library's own; null otherwise.
  const SameColor* same() const noexcept { return same_ ? &*same_ : nullptr; }
  // Deepen and hollow, when both are the library's own; null otherwise.
  const Layers* layers() const noexcept { return layers_ ? &*layers_ : nullptr; }
  // The same, when the difference is the library's own too: then no function object can tell
  // the order of a neighbour list, whether diff was called, or what the labels say, and the
  // merging stage may list neighbours in any order, carry them over from visit to visit and
  // relabel lazily. Null otherwise.
  const Layers* all_own() const noexcept { return layers_ && own_diff_ ? &*layers_ : nullptr; }
  // Whether the difference is the library's own (color_diff).
  bool own_diff() const noexcept { return own_diff_; }

 private:
  std::optional<SameColor> same_;
  std::optional<Layers> layers_;
  bool own_diff_ = false;
};

// The area histogram of the merging stage (`areas`): for each pixel count, how many clusters are
// counted at it, in ascending order of area, with the stage's cursor at one entry. Kept as the
// counts by area, the areas of the entries before the cursor in their order, and those from the
// cursor on as a min-heap. Invariant: entries are inserted only beyond the cursor (a merge target
// grows past the area being visited), so the top of the heap is the entry at the cursor, and
// the histogram in order is the passed entries followed by the heap sorted. Checked where
// invariants are (kCheckInvariants): enter at or before the cursor is fatal.
class AreaHistogram {
 public:
  // Starts over, with no entries.
  void clear();
  // While starting: one more cluster counted at area.
  void count(std::size_t area) { ++*counts_.try_emplace(area).first; }
  // Ends the counting: the entries in order, the cursor at the first.
  void close_counting();

  std::size_t size() const noexcept { return passed_.size() + pending_.size(); }
  // The entries, in order.
  std::vector<Area> entries() const;
  // The areas of the entries from the cursor on, in order.
  std::vector<std::size_t> areas_from_cursor() const;
  // The count at area, to read or to change. Fatal: the absent-value error when no entry has
  // that area.
  std::uint32_t count_of(std::size_t area) const;
  std::uint32_t& count_at(std::size_t area);
  // The area of the entry at the cursor. Fatal: the absent-value error when the cursor is past
  // the last entry.
  std::size_t at_cursor() const;
  // Moves the cursor on past the entry at it.
  void pass_cursor();
  // One more cluster counted at area, a new entry if none has it yet; area lies beyond the
  // entry at the cursor. Fatal where invariants are checked: "assertion failed: area > the
  // area at the cursor" otherwise.
  void enter(std::size_t area);

 private:
  AreaTable<std::uint32_t> counts_;
  std::vector<std::size_t> passed_;
  std::vector<std::size_t> pending_;
};

// The merging order's queue: which clusters the group of an area visits, found without scanning
// every cluster. When the group of area A comes, a cluster can have A pixels only by having had
// them at the end of the pixel pass or by growing to them as a merge target; so every cluster is
// queued at its area then (`initial_`, by pixel count and then index) and every merge target at
// the area it grows to (`grown_`). Invariant: every cluster with A pixels is queued at A while
// A's group has not come; entries go stale when their cluster changes size, so a group judges
// each cluster by its pixel count when its turn comes. Merges within a group make their targets
// larger than its area, so no cluster joins a group while it runs. The queue is filled in one
// order, start, then place for every cluster the histogram counted, then close_placing, and
// only then taken from; a cluster left unplaced would leave index 0, the key colour's cluster,
// in its place. Where invariants are checked (kCheckInvariants), each step out of that order and
// each cluster placed at an area or in an order the counting did not give is fatal.
class MergeQueue {
 public:
  // The clusters of one group, in index order (the initial and the grown entries merged).
  class Group {
   public:
    // The next cluster to judge; false when there is none left.
    bool next(ClusterIndex& k) noexcept {
      if (i_ < initial_.size() && (g_ == grown_.size() || initial_[i_] < grown_[g_])) {
        k = initial_[i_++];
        return true;
      }
      if (g_ < grown_.size()) {
        k = grown_[g_++];
        return true;
      }
      return false;
    }

   private:
    friend class MergeQueue;
    std::span<const ClusterIndex> initial_;
    std::size_t i_ = 0;
    // (A list of cluster indices that holds one or two without a heap block of its own.)
    PixelList grown_;
    std::size_t g_ = 0;
  };

  // Makes room for the clusters that the histogram, just counted, counts: each of them is then
  // placed at its pixel count (place), in ascending index order, and the placing closed.
  void start(const AreaHistogram& histogram);
  void place(ClusterIndex k, std::size_t area) {
    const auto r = static_cast<std::size_t>(
        std::lower_bound(initial_areas_.begin(), initial_areas_.end(), area) -
        initial_areas_.begin());
    if constexpr (kCheckInvariants) check_place(k, area, r);
    initial_[next_[r]++] = k;
  }
  void close_placing();
  // Takes the entries queued at area, as the group of that area visits them.
  Group take_group(std::size_t area);
  // Forgets the grown entries at area, whose group has passed.
  void drop(std::size_t area) { grown_.erase(area); }
  // Queues target at the pixel count it grew to.
  void enter_grown(ClusterIndex target, std::size_t area) {
    if constexpr (kCheckInvariants) check_closed();
    grown_.try_emplace(area).first->push_back(target);
  }

 private:
  // Where the queue is in its order of filling.
  enum class Phase : std::uint8_t { Unstarted, Placing, Closed };
  // The checks of that order, out of line. Fatal: "assertion failed: ..." naming the step.
  void check_place(ClusterIndex k, std::size_t area, std::size_t r) const;
  void check_closed() const;

  Phase phase_ = Phase::Unstarted;
  // The clusters by (pixel count, index); the distinct counts ascending and where each count's
  // run starts (one more entry at the end); the first count not yet passed; while placing,
  // where the next cluster of each count goes.
  std::vector<ClusterIndex> initial_;
  std::vector<std::size_t> initial_areas_;
  std::vector<std::size_t> initial_start_;
  std::size_t initial_pos_ = 0;
  std::vector<std::size_t> next_;
  AreaTable<PixelList> grown_;
};

// The cluster about to be merged while deepen and hollow are asked about it, with what its
// neighbour scan learnt of its perimeter, so that the deepen test need not trace it. Invariant:
// set only while deepen and hollow are being asked about that cluster, clear otherwise.
class VisitedCluster {
 public:
  // boundary: the number of the cluster's boundary pixels, when its scan counted them.
  void set(const Cluster& cluster, std::optional<std::uint32_t> boundary) noexcept;
  void clear() noexcept { cluster_ = nullptr; }
  // The perimeter of cluster when it is the visited one and its scan counted it.
  std::optional<std::uint32_t> counted_perimeter(const Cluster& cluster) const noexcept {
    return &cluster == cluster_ ? perimeter_ : std::nullopt;
  }
  // Whether cluster is the visited one and has hollow pixels: they are among its own pixels and
  // are cleared from the image whose boundary pixels its perimeter counts, so the perimeter is
  // below its pixel count.
  bool perimeter_below_area(const Cluster& cluster) const noexcept {
    return &cluster == cluster_ && hollow_;
  }

 private:
  const Cluster* cluster_ = nullptr;
  std::optional<std::uint32_t> perimeter_;
  bool hollow_ = false;
};

// Labels that the merging stage leaves to rewrite at the end of the tick. A large region merged
// into a smaller cluster (which is visited next and merged on in turn) keeps its pixels' labels
// until then, however often it moves on meanwhile: such a label names a cluster merged away,
// which forwards to the cluster it went to. Invariant: empty between ticks; during a tick,
// resolve(label) is the live cluster whose pixel list holds the pixel. Cluster 0 is never
// forwarded: its label also marks discarded key pixels, which no cluster holds. Forwarding goes
// only from a live cluster to a live cluster (one not forwarded), so no lookup can go round in a
// circle; where invariants are checked (kCheckInvariants), forward breaking either rule is fatal.
class LazyLabels {
 public:
  bool empty() const noexcept { return forward_.empty(); }
  // The cluster a label names now: the label itself unless its cluster was merged away lazily.
  ClusterIndex resolve(ClusterIndex label) {
    return forwarded(label) ? resolve_forwarded(label) : label;
  }
  // Lookups of label `from` go on to `to`, whose list now holds pixels with old labels;
  // cluster_count bounds every index. Fatal where invariants are checked: "assertion failed:
  // from != 0", "assertion failed: from and to not forwarded".
  void forward(ClusterIndex from, ClusterIndex to, std::size_t cluster_count);
  // Whether k's list holds pixels with old labels.
  bool holds_old_labels(ClusterIndex k) const noexcept {
    return !forward_.empty() && stale_.test(k);
  }
  // Writes the labels left behind, each pixel's its live cluster's, and empties the forwarding.
  // Fatal: the index bounds error for a pixel beyond the labels.
  void settle(const ClusterList& clusters, std::vector<ClusterIndex>& pixel_cluster);

 private:
  bool forwarded(ClusterIndex label) const noexcept {
    return !forward_.empty() && forwarded_bits_.test(label);
  }
  ClusterIndex resolve_forwarded(ClusterIndex label);

  // The cluster each lazily merged cluster went to, with a bit per cluster index for a quick
  // test; the clusters whose lists hold pixels with old labels, as a list and a bit per index.
  std::unordered_map<ClusterIndex, ClusterIndex> forward_;
  IndexBits forwarded_bits_;
  std::vector<ClusterIndex> stale_roots_;
  IndexBits stale_;
};

// Layers whose pixel lists are views. A layer (a cluster merged into another as a layer of its
// own) keeps its pixels, which are then a contiguous part of the receiving cluster's list; when
// both lists lie on the heap it keeps a view of that part instead of a copy (PixelList::view_of).
// Invariant: every layer whose list is a view is recorded under the cluster whose list holds the
// viewed values, its owner; when an owner's list moves, its layers' views move with it
// (rebase), and when the owner's pixels go into another cluster, its layers go with them
// (hand_over).
class LayerViews {
 public:
  // Records layer, whose list is now a view into owner's list.
  void add(ClusterIndex owner, ClusterIndex layer) { viewers_[owner].push_back(layer); }
  // owner's list moved from old_base to new_base: its layers' views follow.
  void rebase(ClusterList& clusters, ClusterIndex owner, const std::uint32_t* old_base,
              const std::uint32_t* new_base) {
    if (!viewers_.empty()) rebase_recorded(clusters, owner, old_base, new_base);
  }
  // from's values, once at old_base, now lie at new_base in to's list: the views into them
  // follow, and become to's.
  void hand_over(ClusterList& clusters, ClusterIndex from, const std::uint32_t* old_base,
                 ClusterIndex to, const std::uint32_t* new_base) {
    if (!viewers_.empty()) hand_over_recorded(clusters, from, old_base, to, new_base);
  }

 private:
  void rebase_recorded(ClusterList& clusters, ClusterIndex owner, const std::uint32_t* old_base,
                       const std::uint32_t* new_base);
  void hand_over_recorded(ClusterList& clusters, ClusterIndex from,
                          const std::uint32_t* old_base, ClusterIndex to,
                          const std::uint32_t* new_base);

  // The layers viewing each owner's list, by owner.
  std::unordered_map<ClusterIndex, std::vector<ClusterIndex>> viewers_;
};

// The running state. A run changes it only through tick; the public members may be read
// between ticks, and the function objects are never replaced during a run. Of the two public
// merges, the pixel pass uses combine_clusters; merge_cluster_into, the merge of the merging
// stage on its own, is called by nothing of a run (tests call it): the stage merges through
// merge_visited, which also keeps its histogram and queue in step and carries the neighbour
// cache over. The pixel pass, the start of a run and the moving of pixels between clusters
// (combine, which both stages use) are in color_clusters/builder.cpp; the merging stage and its
// parts below in builder_merge.cpp.
//
// Where a pixel's cluster is recorded, and which record is right when:
// - The pixel lists of `clusters` are always right. Every pixel the pixel pass has visited, but
//   a discarded key pixel, is held by exactly one live cluster: one neither merged away (left
//   empty) nor a layer (absorbed_by set). A layer keeps holding its own pixels, as do the
//   layers around it (a layer merged into a cluster that later became a layer in turn).
// - `pixel_cluster` names each pixel's live cluster (0 for pixels not yet visited and discarded
//   key pixels) between ticks, and at every moment of the pixel pass; a layer's pixels are
//   labelled with the live cluster that holds them, never with the layer. Within a tick of the
//   merging stage a label may still name a cluster merged away lazily: `labels_.resolve` gives
//   the live cluster (LazyLabels).
// - `views_` (LayerViews) records which layers' lists are views into which cluster's list: a view
//   always shows the layer's own pixels; only their storage is shared.
// - `cache_` (NeighbourCache) holds, from one visit of the merging stage to the next, the
//   neighbours of one cluster, its owner, as the labels resolve them, with its number of
//   boundary pixels. A visit's scan builds it; the merge of its owner carries it over to the
//   cluster merged into (carry_cache), and every other merge comes after a drop of it (a
//   scanned visit drops it first, as do combine_clusters and merge_cluster_into), so what it
//   holds is never out of step with the pixel lists.
class BuilderImpl {
 public:
  std::vector<std::uint8_t> pixels;
  ClusterList clusters;
  // Cluster index of every pixel; 0 for pixels not yet visited, key and discarded pixels.
  std::vector<ClusterIndex> pixel_cluster;
  std::vector<ClusterIndex> output;
  SameColorFn same;
  ColorDiffFn diff;
  LayerFn deepen;
  LayerFn hollow;
  std::uint32_t merge_area_limit = 0;
  std::int32_t tick_batch = 0;
  Color key;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Stage stage = Stage::PixelPass;
  // The pixel pass: the next pixel. Merging: the next entry of the area histogram.
  std::uint32_t cursor = 0;
  // The slot the next new cluster takes.
  std::uint32_t next_index = 1;
  bool connect_diagonal = false;
  bool discard_key_pixels = false;

  // Starts a run over the builder's image.
  // Fatal, tested in this order: the absent-value error when the image or one of the function
  // objects same, diff, deepen, hollow is missing; "assertion failed: tick_batch > 0".
  static BuilderImpl from(Builder builder);

  // One slice of work; true once the run has finished (and on every later call).
  // Fatal: "attempt to divide by zero" for a width of 0 with pixels present.
  bool tick();
  // The clustering result; the function objects and the histogram are dropped.
  Clusters result() &&;
  // The pixel at byte offset (x + y * width) * 4 (unsigned 32-bit index); absent for a negative
  // coordinate or beyond the pixels. x is not compared with the width.
  std::optional<Color> pixel_at(std::int32_t x, std::int32_t y) const;
  // Moves cluster from wholly into cluster to, relabelling its pixels.
  // Fatal: the index bounds error for an index beyond the clusters.
  void combine_clusters(ClusterIndex from, ClusterIndex to);
  // Merges from into to: plainly (to's residue grows by from's), or as a layer of its own
  // (deepen: from keeps its pixels, which to gains as well; hollow: they are also recorded as
  // to's hole).
  // Fatal: the index bounds error for an index beyond the clusters.
  void merge_cluster_into(ClusterIndex from, ClusterIndex to, bool deepen, bool hollow);

  // The area histogram of the merging stage, sorted by area.
  std::vector<Area> areas() const { return histogram_.entries(); }
  std::size_t areas_len() const noexcept { return histogram_.size(); }
  // The perimeter of the cluster that the merging stage is merging, as its neighbour scan
  // counted it (the same number as Cluster::perimeter_internal); absent for any other cluster.
  std::optional<std::uint32_t> counted_perimeter(const Cluster& cluster) const noexcept {
    return visited_.counted_perimeter(cluster);
  }
  // Whether the perimeter of the cluster that the merging stage is merging is known to be below
  // its pixel count without tracing it (it has hollow pixels).
  bool perimeter_below_area(const Cluster& cluster) const noexcept {
    return visited_.perimeter_below_area(cluster);
  }
  // The neighbours cached for the next visit, if any, and the colours they are judged by; for
  // tests that check them against a scan.
  const NeighbourCache& neighbour_cache() const noexcept { return cache_; }
  const std::vector<Color>& cluster_colors() const noexcept { return colors_; }
  // A view of the clusters made so far.
  ClustersView view() const {
    return {pixels, clusters, pixel_cluster, output, width, height};
  }

 private:
  // builder.cpp: the pixel pass, its end, and the moving of pixels.
  void stage_1();
  void visit_pixels(std::uint32_t begin, std::uint32_t stop);
  void prepare_stage_2();
  // The merges of the pixel pass and the merging stage. With lazy, a long list's pixels keep
  // their labels until the end of the tick (labels_), and reads go through resolve. The colour
  // of `to` is left to the caller (refresh_color), which knows whether the stage keeps colours.
  void combine(ClusterIndex from, ClusterIndex to, bool lazy);
  // Appends from's pixels to to's list, relabels them and grows to's totals and rectangle;
  // returns where they start in to's list. Keeps the views into to's list in step. With take,
  // from's list is left empty and its storage may become to's. f and t are the records of from
  // and to, which the callers hold already.
  std::size_t move_pixels(ClusterIndex from, Cluster& f, ClusterIndex to, Cluster& t, bool take,
                          bool lazy);
  // colors_[k] made k's colour again after k grew; called by the merges of the merging stage
  // (and by the public ones between its ticks), never in the pixel pass, which keeps no colours.
  void refresh_color(ClusterIndex k);

  // builder_merge.cpp: the merging stage.
  //
  // What a visit learnt of the visited cluster's neighbours, from a scan or from the neighbour
  // cache: their number; the closest (the merge target) and its difference; the whole list,
  // closest first, for deepen and hollow when they are not the library's own (empty when read
  // from the cache, which serves only the library's own); the number of the cluster's boundary
  // pixels, when known.
  struct Neighbourhood {
    std::size_t count = 0;
    ClusterIndex closest = 0;
    std::int32_t closest_diff = 0;
    std::span<const NeighbourInfo> list;
    std::optional<std::uint32_t> boundary;
  };
  void stage_2();
  void run_groups(std::uint32_t groups);
  void visit_group(std::size_t area);
  void visit_cluster(ClusterIndex k, std::size_t area);
  // The neighbourhood of the cluster that the cache holds, which is being visited, whose colour
  // is color.
  Neighbourhood cached_neighbourhood(Color color);
  // The neighbourhood of cluster k by a scan of its pixels (its list in visit_.infos); builds
  // the cache from it when k is large enough for that to pay.
  Neighbourhood scan_neighbourhood(ClusterIndex k, std::size_t area, Color color);
  // A visited cluster with no neighbour.
  void finish_island(ClusterIndex k);
  // The one place that asks deepen and hollow about a visited cluster k: deepen only with the
  // limit that lets clusters stay layers, hollow always; the library's own ones from what they
  // read (the count and the closest difference), any other with the list.
  std::pair<bool, bool> ask_layers(ClusterIndex k, const Neighbourhood& around);
  // Merges the visited cluster k into target, refreshes target's colour and queues target at
  // its new area.
  void merge_visited(ClusterIndex k, ClusterIndex target, bool deepen, bool hollow, bool lazy);
  void merge_into(ClusterIndex from, ClusterIndex to, bool deepen, bool hollow, bool lazy);
  // Lists the distinct neighbours of cluster k into visit_.neighbours; returns the number of
  // its boundary pixels.
  std::uint32_t collect_neighbours(ClusterIndex k);
  template <bool Resolve>
  std::uint32_t scan_neighbours(ClusterIndex k);
  // Carries the cached neighbours of k, about to be merged into t, over to t; or drops them
  // when t is too large for that to pay.
  void carry_cache(ClusterIndex k, ClusterIndex t);

  // Chosen in from.
  FastPaths fast_;
  // The merging stage's parts, each with its invariant at its declaration above.
  AreaHistogram histogram_;
  MergeQueue queue_;
  // The colour of every cluster during the merging stage, so that a visit reads its neighbours'
  // colours instead of dividing their totals again. Invariant: during the merging stage the
  // entry of every cluster with pixels is its color() (the stage's merges refresh the cluster
  // they grow, as do the public merges between its ticks); empty during the pixel pass.
  std::vector<Color> colors_;
  // One bit a pixel, from the start of the merging stage to its end: set once the pixel and its
  // four side neighbours are found to belong to one live cluster other than 0, and never
  // cleared. A live cluster's pixels are exactly those whose labels resolve to it, and merges
  // move a pixel together with its neighbours, so such a pixel stays inner; a scan skips it,
  // and the pixels inside a region are not read again and again as it grows by merging. A pixel
  // on the picture's edge is never inner.
  IndexBits inner_;
  // One bit a cluster: listed by the scan under way (a visit's or carry_cache's). Clear
  // between scans.
  IndexBits listed_;
  // A visit's lists, filled by its scan and read until its merge (the Neighbourhood it returns
  // refers to infos): the visited cluster's distinct neighbours, and the same with their
  // differences, closest first, the list that deepen and hollow receive. Kept from visit to
  // visit only to reuse their storage.
  struct VisitLists {
    std::vector<ClusterIndex> neighbours;
    std::vector<NeighbourInfo> infos;
  } visit_;
  // carry_cache's lists, within one call: the neighbours that the merge target brings, and the
  // pixels of the visited cluster beside the target's. Kept only to reuse their storage.
  struct CarryLists {
    std::vector<ClusterIndex> added;
    std::vector<std::uint32_t> beside;
  } carry_;
  // The neighbours of the cluster most likely to be visited next (see neighbour_cache.hpp).
  NeighbourCache cache_;
  VisitedCluster visited_;
  LazyLabels labels_;
  LayerViews views_;
};

// A running builder for callers that want progress and intermediate views.
struct IncrementalBuilder {
  std::unique_ptr<BuilderImpl> builder;

  // Fatal (all three): the absent-value error when no builder is held.
  bool tick();
  ClustersView view() const;
  // Takes the builder out and returns its result.
  Clusters result();
  // Percent done: 0 without a builder; pixel pass: cursor * 50 / pixel count; merging:
  // 50 + cursor * 50 / histogram length; finished: 100. Unsigned 32-bit arithmetic; a zero divisor
  // gives 0 in the pixel pass and 100 in merging.
  std::uint32_t progress() const;
};

}  // namespace huemesh::color_clusters
