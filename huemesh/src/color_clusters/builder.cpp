// The builder's configuration, the start of a run, stage 1 (the pixel pass and its end) and
// the moving of pixels between clusters, which both stages use; stage 2 is in builder_merge.cpp.
#include "huemesh/color_clusters/builder.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "huemesh/fatal.hpp"
#include "huemesh/huge_pages.hpp"
#include "sort_key.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kFatalErrorFile = "src/color_clusters/builder";

// From this many pixels on, the merging stage relabels a merged cluster's pixels once a tick
// instead of at every merge.
constexpr std::size_t kLazyRelabel = 1024;

Color load(const std::uint8_t* p) noexcept { return {p[0], p[1], p[2], p[3]}; }

// Keeps room in the cluster list for what the pixel pass is likely to make: the clusters made so
// far per pixel visited, projected over the whole picture with a quarter to spare. Moving a long
// list again and again as it doubles costs time and, while both copies live, memory; checked at
// every sixteenth of the picture, the list grows early, while it is still short. The first rows
// make a new cluster at every pixel and say little, so before the first checkpoint the list
// just doubles.
//
// The room is not counted before the pass, although with the library's own colour test it
// could be (a pixel starts a cluster exactly where no joining rule holds): counting was a second
// pass over every pixel and its three neighbours, and it cost more than the growth it spared
// once the list kept 4 bytes an index instead of a whole record. In a fresh process converting
// large_chelsea_4x tiled to 4 megapixels once, the count took 37 ms of a 290 ms conversion (13%)
// and growing the list as the pass goes takes about 2; the count had made that smooth photo
// slower than before the clustering rework (bench/compare_builds.py --fresh). On the noisy
// photo_coffee it took 45 ms and spared about 10; without it the peak heap is 0.2 to 0.3 bytes a
// pixel higher (65.1 instead of 64.9).
void reserve_ahead(ClusterList& clusters, std::size_t visited, std::size_t pixel_count) {
  std::size_t want = clusters.size() < clusters.capacity()
                         ? clusters.capacity()
                         : std::max<std::size_t>(2 * clusters.size(), 64);
  if (visited >= pixel_count / 16 && visited > 0) {
    // An estimate only: computed in floating point, it cannot overflow.
    const auto projected = static_cast<std::size_t>(static_cast<double>(clusters.size()) *
                                                    static_cast<double>(pixel_count) /
                                                    static_cast<double>(visited));
    if (projected + projected / 8 > clusters.capacity()) {
      want = std::max(want, projected + projected / 4);
    }
  }
  if (want > clusters.capacity()) clusters.reserve(std::min(want, pixel_count + 1));
}

// The pixel pass over a range of pixels, in named steps: read the pixel's already visited
// neighbours, join the left and upper clusters that the pixel bridges, then give the pixel to a
// neighbour's cluster or to a new one. Every index it forms is below the current pixel, so once
// the pixel count is known all reads are in bounds: up exists for y > 0, left for x > 0.
template <class Same>
class PixelPass {
 public:
  // Fatal: "attempt to divide by zero" for a width of 0.
  PixelPass(BuilderImpl& b, const Same& same) : b_(b), same_(same) {
    if (b.width == 0) [[unlikely]] fatal_divide_by_zero(kFatalErrorFile);
    px_ = b.pixels.data();
    labels_ = b.pixel_cluster.data();
    w_ = b.width;
    key_ = b.key.to_u32();
    diagonal_ = b.connect_diagonal;
    count_ = b.pixel_cluster.size();
    step_ = std::max<std::size_t>(count_ / 16, 1);
  }

  // Visits pixels [begin, stop), which must lie within the picture.
  void run(std::uint32_t begin, std::uint32_t stop) {
    std::uint32_t x = begin % b_.width;
    std::uint32_t y = begin / b_.width;
    std::size_t next_checkpoint = (begin / step_ + 1) * step_;
    for (std::size_t i = begin; i < stop; ++i) {
      Around a = read_around(i, x, y);
      if (should_join(a)) join_left_and_up(a);
      if (key_ != 0 && a.cur.to_u32() == key_) {
        if (!b_.discard_key_pixels) add_to(0, i, a.cur, x, y);
      } else {
        const std::optional<ClusterIndex> joined = neighbour_to_join(a);
        const ClusterIndex to = joined ? *joined : new_cluster(i);
        labels_[i] = to;
        add_to(to, i, a.cur, x, y);
      }
      if (++x == b_.width) {
        x = 0;
        ++y;
      }
      if (i + 1 == next_checkpoint) {
        reserve_ahead(b_.clusters, i + 1, count_);
        next_checkpoint += step_;
      }
    }
  }

 private:
  // The pixel and its three visited neighbours, with the neighbours' labels (0 outside).
  struct Around {
    Color cur;
    Color up;
    Color left;
    Color upleft;
    ClusterIndex up_idx = 0;
    ClusterIndex left_idx = 0;
    ClusterIndex upleft_idx = 0;
    bool has_up = false;
    bool has_left = false;
    bool has_upleft = false;
  };

  Around read_around(std::size_t i, std::uint32_t x, std::uint32_t y) const {
    Around a;
    a.cur = load(px_ + i * 4);
    a.has_up = y > 0;
    a.has_left = x > 0;
    a.has_upleft = a.has_up && a.has_left;
    if (a.has_up) {
      a.up = load(px_ + (i - w_) * 4);
      a.up_idx = labels_[i - w_];
    }
    if (a.has_left) {
      a.left = load(px_ + (i - 1) * 4);
      a.left_idx = labels_[i - 1];
    }
    if (a.has_upleft) {
      a.upleft = load(px_ + (i - w_ - 1) * 4);
      a.upleft_idx = labels_[i - w_ - 1];
    }
    return a;
  }

  // Whether the pixel bridges two different clusters to its left and above.
  bool should_join(const Around& a) const {
    return a.left_idx != a.up_idx && a.has_left && a.has_up && same_(a.left, a.up) &&
           (diagonal_ || (same_(a.cur, a.left) && same_(a.cur, a.up)));
  }

  // The smaller of the two clusters moves into the larger (left into up on a tie).
  void join_left_and_up(Around& a) {
    ClusterIndex gone;
    ClusterIndex kept;
    const ClusterList& list = b_.clusters;
    if (list[a.left_idx].pixels.size() <= list[a.up_idx].pixels.size()) {
      b_.combine_clusters(a.left_idx, a.up_idx);
      if (a.left_idx == b_.next_index - 1 && b_.clusters.size() == b_.next_index) {
        b_.next_index = a.left_idx;  // the emptied last slot goes to the next new cluster
      }
      gone = a.left_idx;
      kept = a.up_idx;
      a.left_idx = a.up_idx;
    } else {
      b_.combine_clusters(a.up_idx, a.left_idx);
      gone = a.up_idx;
      kept = a.left_idx;
      a.up_idx = a.left_idx;
    }
    // The upper-left label was read before the merge; a pixel joined through it must not go to
    // the cluster just emptied (whose slot may be handed out again).
    if (a.upleft_idx == gone) a.upleft_idx = kept;
  }

  // The neighbour whose cluster the pixel joins, by the first rule that holds: up, left (both
  // only when the upper-left pixel agrees too), then upper-left with diagonal joining.
  std::optional<ClusterIndex> neighbour_to_join(const Around& a) const {
    if (a.has_up && same_(a.cur, a.up) && a.has_upleft && same_(a.cur, a.upleft)) return a.up_idx;
    if (a.has_left && same_(a.cur, a.left) && a.has_upleft && same_(a.cur, a.upleft)) {
      return a.left_idx;
    }
    if (diagonal_ && a.has_upleft && same_(a.cur, a.upleft)) return a.upleft_idx;
    return std::nullopt;
  }

  // A fresh cluster in slot next_index (reusing a slot left empty) or at the end of the list.
  ClusterIndex new_cluster(std::size_t i) {
    const ClusterIndex target = b_.next_index;
    if (target < b_.clusters.size()) {
      // The slot handed out again is the last one, which a merge of this pass has just emptied:
      // combine left the cluster blank (what it does not empty only the merging stage sets) and
      // gave its record back, so the pixel added next starts a new cluster there.
      if constexpr (kCheckInvariants) {
        check(!b_.clusters.holds(target), "clusters[next_index] is blank", kFatalErrorFile);
      }
    } else {
      if (b_.clusters.size() == b_.clusters.capacity()) reserve_ahead(b_.clusters, i, count_);
      b_.clusters.emplace_back();
    }
    b_.next_index += 1;
    return target;
  }

  void add_to(ClusterIndex k, std::size_t i, Color c, std::uint32_t x, std::uint32_t y) {
    b_.clusters.record_of(k).add(static_cast<std::uint32_t>(i), c, static_cast<std::int32_t>(x),
                       static_cast<std::int32_t>(y));
  }

  BuilderImpl& b_;
  const Same& same_;
  const std::uint8_t* px_ = nullptr;
  ClusterIndex* labels_ = nullptr;
  std::size_t w_ = 0;
  std::uint32_t key_ = 0;
  bool diagonal_ = false;
  std::size_t count_ = 0;
  // The cluster list's room is checked at every sixteenth of the picture.
  std::size_t step_ = 1;
};

}  // namespace

Builder Builder::same(SameColorFn f) && {
  same_ = std::move(f);
  return std::move(*this);
}

Builder Builder::diff(ColorDiffFn f) && {
  diff_ = std::move(f);
  return std::move(*this);
}

Builder Builder::deepen(LayerFn f) && {
  deepen_ = std::move(f);
  return std::move(*this);
}

Builder Builder::hollow(LayerFn f) && {
  hollow_ = std::move(f);
  return std::move(*this);
}

Builder Builder::from(ColorImage picture) && {
  image = std::move(picture);
  return std::move(*this);
}

std::unique_ptr<BuilderImpl> Builder::start() && {
  return std::make_unique<BuilderImpl>(BuilderImpl::from(std::move(*this)));
}

Clusters Builder::run() && {
  BuilderImpl b = BuilderImpl::from(std::move(*this));
  while (!b.tick()) {
  }
  return std::move(b).result();
}

BuilderImpl BuilderImpl::from(Builder builder) {
  if (!builder.image) fatal_absent(kFatalErrorFile);
  if (!builder.same_) fatal_absent(kFatalErrorFile);
  if (!builder.diff_) fatal_absent(kFatalErrorFile);
  if (!builder.deepen_) fatal_absent(kFatalErrorFile);
  if (!builder.hollow_) fatal_absent(kFatalErrorFile);
  // A batch of 0 would never finish and a negative one would run the cursor backwards.
  check(builder.tick_batch > 0, "tick_batch > 0", kFatalErrorFile);
  BuilderImpl b;
  ColorImage& image = *builder.image;
  b.pixels = std::move(image.pixels);
  b.clusters.emplace_back();
  reserve_huge(b.pixel_cluster, b.pixels.size() / 4);
  b.pixel_cluster.assign(b.pixels.size() / 4, 0);
  b.same = std::move(builder.same_);
  b.diff = std::move(builder.diff_);
  b.deepen = std::move(builder.deepen_);
  b.hollow = std::move(builder.hollow_);
  b.merge_area_limit = builder.merge_area_limit;
  b.tick_batch = builder.tick_batch;
  b.key = builder.key;
  b.width = static_cast<std::uint32_t>(image.width);
  b.height = static_cast<std::uint32_t>(image.height);
  b.connect_diagonal = builder.connect_diagonal;
  b.discard_key_pixels = builder.discard_key_pixels;
  b.fast_ = FastPaths::of(b.same, b.diff, b.deepen, b.hollow);
  return b;
}

FastPaths FastPaths::of(const SameColorFn& same, const ColorDiffFn& diff, const LayerFn& deepen,
                        const LayerFn& hollow) {
  FastPaths fast;
  if (const SameColor* own = same.target<SameColor>()) fast.same_ = *own;
  const Deepen* own_deepen = deepen.target<Deepen>();
  const Hollow* own_hollow = hollow.target<Hollow>();
  if (own_deepen != nullptr && own_hollow != nullptr) {
    fast.layers_ = Layers{*own_deepen, *own_hollow};
  }
  const auto* own_diff = diff.target<std::int32_t (*)(Color, Color) noexcept>();
  fast.own_diff_ = own_diff != nullptr && *own_diff == &color_diff;
  return fast;
}

bool BuilderImpl::tick() {
  switch (stage) {
    case Stage::PixelPass:
      stage_1();
      return false;
    case Stage::Merging:
      stage_2();
      return false;
    case Stage::Finished:
      break;
  }
  return true;
}

Clusters BuilderImpl::result() && {
  return Clusters{std::move(pixels), std::move(clusters), std::move(pixel_cluster),
                  std::move(output), width, height};
}

std::optional<Color> BuilderImpl::pixel_at(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0) return std::nullopt;
  const std::uint32_t index =
      static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y) * width;
  const std::size_t at = std::size_t{index} * 4;
  if (at >= pixels.size()) return std::nullopt;
  if (at + 3 >= pixels.size()) [[unlikely]] fatal_index(at + 3, pixels.size(), kFatalErrorFile);
  return load(pixels.data() + at);
}

std::size_t BuilderImpl::move_pixels(ClusterIndex from, Cluster& f, ClusterIndex to, Cluster& t,
                                     bool take, bool lazy) {
  // Never cluster 0: label 0 also marks discarded key pixels, which no cluster holds, and a
  // forwarded 0 would hand them to `to` as well.
  if (lazy && from != 0 && f.pixels.size() >= kLazyRelabel && f.pixels.size() > t.pixels.size()) {
    // A large region merged into a smaller cluster (which is then visited next, and merged on
    // in turn): its pixels are relabelled once at the end of the tick, however often the
    // region moves on meanwhile.
    labels_.forward(from, to, clusters.size());
  } else {
    for (std::uint32_t p : f.pixels) checked_at(pixel_cluster, p, kFatalErrorFile) = to;
    // A cluster whose list holds pixels with old labels is settled now; the cluster they are
    // looked up by must lead on to `to`, which holds them from here.
    if (labels_.holds_old_labels(from)) labels_.forward(from, to, clusters.size());
  }
  const std::size_t at = t.pixels.size();
  const std::uint32_t* before = t.pixels.data();
  if (f.pixels.is_view()) {
    // A layer merged once more (never by the run itself): its view may lie in to's own list.
    const PixelList copy = f.pixels;
    t.pixels.append(copy);
  } else if (take) {
    t.pixels.append_taking(f.pixels);
  } else {
    t.pixels.append(f.pixels);
  }
  if (t.pixels.data() != before) views_.rebase(clusters, to, before, t.pixels.data());
  t.totals.merge(f.totals);
  t.rect.merge(f.rect);
  return at;
}

void BuilderImpl::combine_clusters(ClusterIndex from, ClusterIndex to) {
  cache_.drop();
  combine(from, to, false);
  if (stage == Stage::Merging) refresh_color(to);
}

void BuilderImpl::combine(ClusterIndex from, ClusterIndex to, bool lazy) {
  if (from >= clusters.size()) [[unlikely]] fatal_index(from, clusters.size(), kFatalErrorFile);
  if (to >= clusters.size()) [[unlikely]] fatal_index(to, clusters.size(), kFatalErrorFile);
  check(from != to, "from != to", kFatalErrorFile);
  Cluster& f = clusters.record_of(from);
  Cluster& t = clusters.record_of(to);
  const std::uint32_t* from_base = f.pixels.data();
  const std::size_t at = move_pixels(from, f, to, t, true, lazy);
  // The layers that viewed from's pixels now find them in to's list.
  views_.hand_over(clusters, from, from_base, to, t.pixels.data() + at);
  // Released rather than cleared: merged-away slots stay empty for the rest of the run.
  f.pixels.release();
  f.rect = {};
  f.totals = {};
  // Most clusters of the pixel pass end here, blank: their records go to the next ones.
  clusters.release_if_blank(from);
}

void BuilderImpl::refresh_color(ClusterIndex k) {
  if (clusters[k].totals.count != 0) colors_[k] = clusters[k].color();
}

void BuilderImpl::stage_1() {
  const auto batch = static_cast<std::uint32_t>(tick_batch);
  const std::uint32_t end = cursor + batch;
  const std::size_t count = pixel_cluster.size();
  if (cursor < end && cursor < count) {
    const auto stop = static_cast<std::uint32_t>(std::min<std::size_t>(end, count));
    visit_pixels(cursor, stop);
  }
  cursor += batch;
  if (cursor < count) return;
  prepare_stage_2();
}

void BuilderImpl::visit_pixels(std::uint32_t begin, std::uint32_t stop) {
  // The library's own predicate is called directly, so that it is inlined into the pass.
  if (const SameColor* own = fast_.same()) {
    PixelPass<SameColor>(*this, *own).run(begin, stop);
  } else {
    PixelPass<SameColorFn>(*this, same).run(begin, stop);
  }
}

void BuilderImpl::prepare_stage_2() {
  // One walk over the (long, mostly empty) cluster list: residues set, the histogram counted
  // and the clusters that hold pixels noted for the queue below.
  histogram_.clear();
  std::vector<ClusterIndex> held;
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    if (!clusters.holds(k)) continue;  // blank: its residue is zero already
    Cluster& c = clusters.record_of(k);
    c.residue_totals = c.totals;
    if (!c.pixels.empty()) {
      histogram_.count(c.pixels.size());
      held.push_back(static_cast<ClusterIndex>(k));
    }
  }
  histogram_.close_counting();

  if (merge_area_limit == 0) {
    struct Keyed {
      std::uint64_t key;
      ClusterIndex index;
    };
    std::vector<Keyed> order;
    for (const ClusterIndex k : held) {
      order.push_back({output_key(clusters[k].pixels.size(), k), k});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (const Keyed& e : order) output.push_back(e.index);
    stage = Stage::Finished;
    return;
  }

  queue_.start(histogram_);
  colors_.assign(clusters.size(), {});
  inner_.assign_clear(pixel_cluster.size());
  // One pass over the clusters' records for both, which lie scattered in memory.
  for (const ClusterIndex k : held) {
    const Cluster& c = clusters[k];
    queue_.place(k, c.pixels.size());
    colors_[k] = c.color();
  }
  queue_.close_placing();
  stage = Stage::Merging;
  cursor = 0;
}

bool IncrementalBuilder::tick() {
  if (!builder) fatal_absent(kFatalErrorFile);
  return builder->tick();
}

ClustersView IncrementalBuilder::view() const {
  if (!builder) fatal_absent(kFatalErrorFile);
  return builder->view();
}

Clusters IncrementalBuilder::result() {
  if (!builder) fatal_absent(kFatalErrorFile);
  std::unique_ptr<BuilderImpl> held = std::move(builder);
  return std::move(*held).result();
}

std::uint32_t IncrementalBuilder::progress() const {
  if (!builder) return 0;
  const BuilderImpl& b = *builder;
  switch (b.stage) {
    case Stage::PixelPass: {
      const auto count = static_cast<std::uint32_t>(b.pixel_cluster.size());
      return count == 0 ? 0 : b.cursor * 50u / count;
    }
    case Stage::Merging: {
      const auto len = static_cast<std::uint32_t>(b.areas_len());
      return len == 0 ? 100 : 50u + b.cursor * 50u / len;
    }
    case Stage::Finished:
      break;
  }
  return 100;
}

}  // namespace huemesh::color_clusters
