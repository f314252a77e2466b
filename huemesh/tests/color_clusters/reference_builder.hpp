/*
 * ReferenceBuilder keeps a reference to one BuilderImpl and drives its stage, cursor, clusters,
 * pixel labels and output, adding only its own sorted list of cluster areas. Each tick dispatches
 * on the stage. In the pixel pass a batch of pixels is labelled and joined into clusters. Once the
 * cursor passes the last pixel, prepare_stage_2 either writes the output at once or switches to
 * Merging. Merging then walks the area groups in ascending order, folding small clusters into
 * their closest neighbour and keeping the area counts in step with every merge. The BuilderImpl
 * must outlive the ReferenceBuilder.
 */
#pragma once
// A plain, slow transcription of the builder's tick, written straight from the algorithm's
// description: the pixel pass through pixel_at and signed index arithmetic, the histogram as a
// sorted list searched by bisection, and stage 2 scanning every cluster for every area group.
// It drives a BuilderImpl's public state so that the fast builder can be compared with it.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "huemesh/color_clusters/builder.hpp"

namespace huemesh::color_clusters::reference {

class ReferenceBuilder {
 public:
  // Only the reference is stored; every change lands in the caller's BuilderImpl.
  explicit ReferenceBuilder(BuilderImpl& b) : b_(b) {}

  // Filled by prepare_stage_2 in ascending area order; visit keeps that order when it inserts.
  const std::vector<Area>& areas() const { return areas_; }

  // Returns false on every tick that does work, including the one that reaches Finished, so the
  // caller sees true one tick later.
  bool tick() {
    switch (b_.stage) {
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

 private:
  // The key takes effect only when at least one of its channels is nonzero.
  static bool keyed(Color key) { return key.r != 0 || key.g != 0 || key.b != 0 || key.a != 0; }

  // The cluster at index k to change. Fatal: the index bounds error beyond the clusters.
  Cluster& record(ClusterIndex k) {
    // The checked read is made only for its bounds failure; record_of then gives the writable
    // record.
    static_cast<void>(b_.clusters.at(k));
    return b_.clusters.record_of(k);
  }

  // A negative index would convert to a huge size_t and fail the bounds check in at().
  ClusterIndex label(std::int32_t index) const {
    return b_.pixel_cluster.at(static_cast<std::size_t>(index));
  }

  void stage_1() {
    // The sum wraps in 32 bits; if it wraps below the cursor, the test below skips the batch.
    const std::uint32_t end = b_.cursor + static_cast<std::uint32_t>(b_.tick_batch);
    // The pixels are stored as 4 bytes each.
    const std::size_t count = b_.pixels.size() / 4;
    if (b_.cursor < end) {
      for (std::uint32_t i = b_.cursor; i < count && i < end; ++i) visit_pixel(i);
    }
    // The cursor advances by a whole batch even past the end: with 10 pixels and a batch of 4 the
    // ticks visit 0..3, 4..7 and 8..9, and that third tick also runs prepare_stage_2.
    b_.cursor += static_cast<std::uint32_t>(b_.tick_batch);
    if (b_.cursor < count) return;
    prepare_stage_2();
  }

  void visit_pixel(std::uint32_t i) {
    const std::uint32_t x = i % b_.width;
    const std::uint32_t y = i / b_.width;
    const auto sx = static_cast<std::int32_t>(x);
    const auto sy = static_cast<std::int32_t>(y);
    const auto si = static_cast<std::int32_t>(i);
    const auto sw = static_cast<std::int32_t>(b_.width);
    // The current pixel is always inside the image, so its optional is read directly; neighbours
    // outside the image come back empty.
    const Color cur = *b_.pixel_at(sx, sy);
    const std::optional<Color> up = b_.pixel_at(sx, sy - 1);
    const std::optional<Color> left = b_.pixel_at(sx - 1, sy);
    const std::optional<Color> upleft = b_.pixel_at(sx - 1, sy - 1);
    // At the top or left edge the index is 0 and the matching optional is empty, so every later
    // test that uses that index fails on the optional first.
    ClusterIndex up_idx = y == 0 ? 0 : label(si - sw);
    ClusterIndex left_idx = x == 0 ? 0 : label(si - 1);
    ClusterIndex upleft_idx = x == 0 || y == 0 ? 0 : label(si - sw - 1);

    // Left and up lie in different clusters yet have the same colour: they are joined before the
    // current pixel is placed, the smaller by pixel count into the larger.
    if (left_idx != up_idx && left && up && b_.same(*left, *up) &&
        (b_.connect_diagonal || (b_.same(cur, *left) && b_.same(cur, *up)))) {
      // On equal sizes the left cluster goes into up.
      if (b_.clusters[left_idx].pixels.size() <= b_.clusters[up_idx].pixels.size()) {
        b_.combine_clusters(left_idx, up_idx);
        // If the emptied cluster was the newest one and the last slot, next_index steps back so
        // the next fresh cluster reuses that slot.
        if (left_idx == b_.next_index - 1 && b_.clusters.size() == b_.next_index) {
          b_.next_index = left_idx;
        }
        // Both upleft_idx and left_idx are redirected so that they never name the emptied cluster.
        if (upleft_idx == left_idx) upleft_idx = up_idx;
        left_idx = up_idx;
      } else {
        b_.combine_clusters(up_idx, left_idx);
        if (upleft_idx == up_idx) upleft_idx = left_idx;
        up_idx = left_idx;
      }
    }

    // Key pixels keep no label of their own; they join cluster 0 unless discarded, and no other
    // cluster ever holds them.
    if (keyed(b_.key) && cur == b_.key) {
      if (!b_.discard_key_pixels) b_.clusters.record_of(0).add(i, cur, sx, sy);
      return;
    }
    ClusterIndex target;
    // Up and left are chosen only when the upper-left pixel also matches; the diagonal alone
    // counts only with connect_diagonal, and anything else opens a new cluster.
    if (up && b_.same(cur, *up) && upleft && b_.same(cur, *upleft)) {
      target = up_idx;
    } else if (left && b_.same(cur, *left) && upleft && b_.same(cur, *upleft)) {
      target = left_idx;
    } else if (b_.connect_diagonal && upleft && b_.same(cur, *upleft)) {
      target = upleft_idx;
    } else {
      Cluster fresh;
      fresh.add(i, cur, sx, sy);
      // The slot is reused when next_index has been stepped back, and appended otherwise.
      if (b_.next_index < b_.clusters.size()) {
        b_.clusters.record_of(b_.next_index) = fresh;
      } else {
        b_.clusters.push_back(fresh);
      }
      b_.pixel_cluster[i] = b_.next_index;
      b_.next_index += 1;
      return;
    }
    b_.pixel_cluster[i] = target;
    b_.clusters.record_of(target).add(i, cur, sx, sy);
  }

  void prepare_stage_2() {
    for (std::size_t k = 0; k < b_.clusters.size(); ++k) {
      // Every held cluster starts stage 2 with residue totals equal to its totals.
      if (b_.clusters.holds(k)) b_.clusters.record_of(k).residue_totals = b_.clusters[k].totals;
    }
    std::unordered_map<std::size_t, std::size_t> counts;
    for (const Cluster& c : b_.clusters) {
      // Counts are kept per pixel count, and empty clusters are left out.
      if (!c.pixels.empty()) counts[c.pixels.size()] += 1;
    }
    areas_.clear();
    for (const auto& [area, count] : counts) areas_.push_back({area, count});
    // The map's order is arbitrary, so the areas are sorted here; each area occurs only once.
    std::stable_sort(areas_.begin(), areas_.end(),
                     [](const Area& a, const Area& c) { return a.area < c.area; });
    // With a limit of 0 the output is every non-empty cluster ordered by size times 65535 plus
    // index: size 1 at index 7 scores 65542, so it comes before size 2 at index 5, which scores
    // 135075.
    if (b_.merge_area_limit == 0) {
      std::vector<std::pair<ClusterIndex, std::size_t>> pairs;
      for (std::size_t k = 0; k < b_.clusters.size(); ++k) {
        if (!b_.clusters[k].pixels.empty()) {
          pairs.push_back({static_cast<ClusterIndex>(k), b_.clusters[k].pixels.size()});
        }
      }
      const auto key = [](const std::pair<ClusterIndex, std::size_t>& p) {
        return static_cast<std::uint64_t>(p.second) * 65535u + p.first;
      };
      std::stable_sort(pairs.begin(), pairs.end(),
                       [&](const auto& a, const auto& c) { return key(a) < key(c); });
      for (const auto& p : pairs) b_.output.push_back(p.first);
      b_.stage = Stage::Finished;
      return;
    }
    // From here on the cursor indexes areas_ rather than pixels.
    b_.stage = Stage::Merging;
    b_.cursor = 0;
  }

  void stage_2() {
    // The number of groups per tick grows with the cursor: cursor 0..31 gives 1 group, 32 gives 2
    // and 160 gives 10.
    const std::uint32_t groups = std::max<std::uint32_t>(b_.cursor / 16, 1);
    for (std::uint32_t g = 0; g < groups; ++g) {
      if (areas_.empty()) {
        b_.stage = Stage::Finished;
        b_.cursor = 0;
        return;
      }
      // A copy, because visit may insert into areas_ and invalidate a reference into it.
      const Area e = areas_[b_.cursor];
      // A group whose count has dropped to 0 is skipped.
      if (e.count != 0) {
        const std::size_t n = b_.clusters.size();
        for (std::size_t k = 0; k < n; ++k) {
          if (b_.clusters[k].pixels.size() == e.area) {
            visit(static_cast<ClusterIndex>(k), e.area);
          }
        }
      }
      b_.cursor += 1;
      if (b_.cursor == areas_.size()) {
        b_.stage = Stage::Finished;
        b_.cursor = 0;
        return;
      }
    }
  }

  std::vector<Area>::iterator find_area(std::size_t area) {
    return std::lower_bound(areas_.begin(), areas_.end(), area,
                            [](const Area& a, std::size_t v) { return a.area < v; });
  }

  void visit(ClusterIndex k, std::size_t area) {
    // Clusters above the limit go straight to the output unchanged.
    if (area > b_.merge_area_limit) {
      b_.output.push_back(k);
      return;
    }
    const Color color = b_.clusters[k].color();
    std::vector<NeighbourInfo> infos;
    for (ClusterIndex n : b_.clusters[k].neighbours_internal(b_)) {
      infos.push_back({n, b_.diff(color, b_.clusters.at(n).color())});
    }
    // The neighbours are ordered by difference and then by index, so infos[0] is the closest
    // neighbour.
    std::stable_sort(infos.begin(), infos.end(), [](const NeighbourInfo& a, const NeighbourInfo& c) {
      return std::int64_t{a.diff} * 65535 + a.index < std::int64_t{c.diff} * 65535 + c.index;
    });
    if (infos.empty()) {
      // A cluster with no neighbours reaches the output only in the last group or when key pixels
      // are discarded under an active key; otherwise it is left out.
      if (b_.cursor == areas_.size() - 1 || (b_.discard_key_pixels && keyed(b_.key))) {
        b_.output.push_back(k);
      }
      return;
    }
    const ClusterIndex target = infos[0].index;
    // Deepen is asked only when the limit is the largest uint32; hollow is asked every time but is
    // used only for a deepened merge.
    const bool deepen = b_.merge_area_limit == std::numeric_limits<std::uint32_t>::max()
                            ? b_.deepen(b_, b_.clusters[k], infos)
                            : false;
    const bool hollow = b_.hollow(b_, b_.clusters[k], infos);
    // A deepened cluster enters the output here, ahead of every cluster visited later.
    if (deepen) b_.output.push_back(k);
    // The target's old area loses one count before the merge, and its new area gains one
    // afterwards or is inserted at its sorted place; a missing entry means the histogram is out of
    // step and throws.
    auto before = find_area(b_.clusters[target].pixels.size());
    if (before == areas_.end() || before->area != b_.clusters[target].pixels.size()) {
      throw std::logic_error("target area missing from the histogram");
    }
    before->count -= 1;
    merge(k, target, deepen, hollow);
    const std::size_t grown = b_.clusters[target].pixels.size();
    auto after = find_area(grown);
    if (after != areas_.end() && after->area == grown) {
      after->count += 1;
    } else {
      areas_.insert(after, Area{grown, 1});
    }
  }

  // The merge of a cluster into another with plain copies of the pixel lists.
  void combine(ClusterIndex from, ClusterIndex to) {
    // Every pixel is relabelled through at(), then appended in its order, and the source is left
    // empty with cleared totals and rect.
    Cluster& f = record(from);
    Cluster& t = record(to);
    for (std::uint32_t p : f.pixels) b_.pixel_cluster.at(p) = to;
    for (std::uint32_t p : f.pixels) t.pixels.push_back(p);
    t.totals.merge(f.totals);
    t.rect.merge(f.rect);
    f.pixels = PixelList{};
    f.rect = {};
    f.totals = {};
  }

  void merge(ClusterIndex from, ClusterIndex to, bool deepen, bool hollow) {
    Cluster& f = record(from);
    Cluster& t = record(to);
    // A plain merge adds the source's residue totals to the target's; a deepened merge leaves them
    // apart.
    if (!deepen) {
      t.residue_totals.merge(f.residue_totals);
      combine(from, to);
      return;
    }
    // Copies taken before combine empties the source, so that the deepened cluster keeps its own
    // pixels, totals and rect while the target holds them too.
    const PixelList pixels = f.pixels;
    const ColorTotals totals = f.totals;
    const BoundingRect rect = f.rect;
    combine(from, to);
    f.pixels = pixels;
    f.totals = totals;
    f.rect = rect;
    // In a hollow merge the source's pixels are also listed as the target's hollow pixels.
    if (hollow) {
      for (std::uint32_t p : f.pixels) t.hollow_pixels.push_back(p);
      t.hollow_count += 1;
    }
    f.absorbed_by = to;
    t.merge_depth += 1;
  }

  BuilderImpl& b_;
  std::vector<Area> areas_;
};

}  // namespace huemesh::color_clusters::reference
