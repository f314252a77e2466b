#pragma once
// The colour-clustering state machine: a pixel pass that grows and joins clusters of like
// colour, then hierarchical merging of small clusters into their closest neighbours, area group
// by area group, smallest first. Each tick does a bounded slice of the work.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "huemesh/color.hpp"
#include "huemesh/color_clusters/area_table.hpp"
#include "huemesh/color_clusters/cluster.hpp"
#include "huemesh/color_clusters/container.hpp"
#include "huemesh/color_clusters/index_bits.hpp"
#include "huemesh/color_clusters/neighbour_cache.hpp"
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

// The running state. Changed only by tick (and the two merge operations it uses); the public
// members may be read between ticks. The pixel pass is in color_clusters/builder.cpp, the
// merging stage in builder_merge.cpp.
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
  std::vector<Area> areas() const;
  std::size_t areas_len() const noexcept { return hist_done_.size() + hist_pending_.size(); }
  // The perimeter of the cluster that the merging stage is merging, as its neighbour scan
  // counted it (the same number as Cluster::perimeter_internal); absent for any other cluster.
  std::optional<std::uint32_t> counted_perimeter(const Cluster& cluster) const;
  // Whether the perimeter of the cluster that the merging stage is merging is known to be below
  // its pixel count without tracing it: it has hollow pixels, which are among its own pixels
  // and are cleared from the image whose boundary pixels the perimeter counts.
  bool perimeter_below_area(const Cluster& cluster) const noexcept {
    return &cluster == visited_ && visited_hollow_;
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
  void stage_1();
  void visit_pixels(std::uint32_t begin, std::uint32_t stop);
  void prepare_stage_2();
  void stage_2();
  void visit_group(std::size_t area);
  void run_groups(std::uint32_t groups);
  void visit_cluster(ClusterIndex k, std::size_t area);
  // The visit of k from the neighbours the cache holds for it.
  void visit_from_cache(ClusterIndex k, Color color);
  // Notes k as the cluster being merged, with the number of its boundary pixels if counted.
  void set_visited(ClusterIndex k, std::optional<std::uint32_t> boundary);
  // A visited cluster with no neighbour.
  void finish_island(ClusterIndex k);
  // Merges the visited cluster k into target and queues target at its new area.
  void merge_visited(ClusterIndex k, ClusterIndex target, bool deepen, bool hollow, bool lazy);
  std::uint32_t& histogram_count(std::size_t area);
  void refresh_color(ClusterIndex k);
  // Lists the distinct neighbours of cluster k into scratch_neighbours_; returns the number of
  // its boundary pixels.
  std::uint32_t collect_neighbours(ClusterIndex k);
  template <bool Resolve>
  std::uint32_t scan_neighbours(ClusterIndex k);
  void histogram_enter(std::size_t area);
  // The merges of the pixel pass and the merging stage. With lazy, a long list's pixels keep
  // their labels until the end of the tick (settle_labels), and reads go through resolve.
  void combine(ClusterIndex from, ClusterIndex to, bool lazy);
  void merge_into(ClusterIndex from, ClusterIndex to, bool deepen, bool hollow, bool lazy);
  // Appends from's pixels to to's list, relabels them and grows to's totals and rectangle;
  // returns where they start in to's list. Keeps the views into to's list in step. With take,
  // from's list is left empty and its storage may become to's.
  std::size_t move_pixels(ClusterIndex from, ClusterIndex to, bool take, bool lazy);
  // The cluster a label names now: the label itself unless its cluster was merged away lazily.
  ClusterIndex resolve(ClusterIndex label);
  bool forwarded(ClusterIndex label) const noexcept {
    return !forward_.empty() && forwarded_bits_.test(label);
  }
  // Sends lookups of label `from` on to `to`, whose list holds pixels with old labels.
  void forward(ClusterIndex from, ClusterIndex to);
  // Writes the labels that lazy merges left behind.
  void settle_labels();
  // Carries the cached neighbours of k, about to be merged into t, over to t; or drops them
  // when t is too large for that to pay.
  void carry_cache(ClusterIndex k, ClusterIndex t);
  // The views into owner's list, after it moved from old_base to new_base.
  void rebase_viewers(ClusterIndex owner, const std::uint32_t* old_base,
                      const std::uint32_t* new_base);
  // The views into from's list, whose values now lie at new_base in to's list, become to's.
  void hand_over_viewers(ClusterIndex from, const std::uint32_t* old_base, ClusterIndex to,
                         const std::uint32_t* new_base);
  // f's answer for cluster k and the neighbour list of its visit.
  bool ask(const LayerFn& f, ClusterIndex k) const;

  // The histogram: counts by area; the areas of the entries before the cursor, in order; the
  // areas of the entries from the cursor on, as a min-heap (its top is the entry at the
  // cursor). Entries are only ever inserted beyond the cursor.
  AreaTable<std::uint32_t> hist_count_;
  std::vector<std::size_t> hist_done_;
  std::vector<std::size_t> hist_pending_;
  // Visits of the merging stage without scanning every cluster: the clusters that had pixels
  // at the end of the pixel pass in order of (pixel count, index), the distinct counts
  // ascending and where each count's run starts, with a read position; and the merge targets
  // by the pixel count they grew to. A group of area A visits, in index order, the clusters of
  // both lists at A that still have A pixels when their turn comes.
  std::vector<ClusterIndex> queue_initial_;
  std::vector<std::size_t> queue_initial_areas_;
  std::vector<std::size_t> queue_initial_start_;
  std::size_t queue_initial_pos_ = 0;
  // (A list of cluster indices that holds one or two without a heap block of its own.)
  AreaTable<PixelList> queue_grown_;
  // The colour of every cluster during the merging stage, kept up to date by the merges: the
  // neighbours' colours are read from here instead of dividing their totals again at every
  // visit.
  std::vector<Color> colors_;
  // One bit a pixel: the pixel and its four neighbours belong to one live cluster.
  IndexBits inner_;
  // The deepen and hollow function objects are the library's own, which read of a neighbour
  // list only its length and its closest entry.
  bool own_predicates_ = false;
  // And the difference is the library's own too, which nothing can observe being called.
  bool own_all_ = false;
  // One bit a cluster, set while the neighbour collection has listed it; clear between visits.
  IndexBits listed_;
  // The cluster being merged while the function objects are asked about it; its perimeter,
  // when the neighbour scan could count it; whether it has hollow pixels.
  const Cluster* visited_ = nullptr;
  std::optional<std::uint32_t> visited_perimeter_;
  bool visited_hollow_ = false;
  // The layers whose pixel lists are views into a cluster's list, by that cluster.
  std::unordered_map<ClusterIndex, std::vector<ClusterIndex>> viewers_;
  // Scratch lists of the merging stage, kept to reuse their storage.
  std::vector<ClusterIndex> scratch_neighbours_;
  std::vector<NeighbourInfo> scratch_infos_;
  std::vector<std::uint32_t> scratch_pixels_;
  // The neighbours of the cluster most likely to be visited next (see neighbour_cache.hpp).
  NeighbourCache cache_;
  // Lazy merges of this tick: the cluster each merged-away cluster went to, a bit per cluster
  // index for a quick test, and the clusters whose lists hold pixels with old labels, as a
  // list and a bit per index.
  std::unordered_map<ClusterIndex, ClusterIndex> forward_;
  IndexBits forwarded_bits_;
  std::vector<ClusterIndex> stale_roots_;
  IndexBits stale_;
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
