#pragma once
// The cluster list of a clustering run: one colour Cluster per ClusterIndex.
//
// The pixel pass joins clusters it made a few pixels before, and a cluster joined into another
// is left with every member empty or zero; its index stays. At the end of the pixel pass 7% (a
// noisy photo) to 28% (clip art) of the indices of the test pictures are blank, and a picture
// can be made on which nearly all are: a full record (92 bytes) for each index would cost them
// as much. The list holds a record only for an index whose cluster has content; every other
// index reads as the one blank cluster, and a record that becomes blank again is given back for
// the next cluster to use. The indices themselves never change.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "huemesh/color_clusters/cluster.hpp"
#include "huemesh/huge_pages.hpp"

namespace huemesh::color_clusters {

class ClusterList {
 public:
  ClusterList() = default;
  ClusterList(const ClusterList& other);
  ClusterList& operator=(const ClusterList& other);
  ClusterList(ClusterList&&) noexcept = default;
  ClusterList& operator=(ClusterList&&) noexcept = default;

  std::size_t size() const noexcept { return slots_.size(); }
  bool empty() const noexcept { return slots_.empty(); }
  // Room for indices (not for records, which are made as clusters gain content).
  std::size_t capacity() const noexcept { return slots_.capacity(); }
  // Room for n indices, backed by huge pages where that helps.
  void reserve(std::size_t n) { reserve_huge(slots_, n); }

  // Reading never makes a record: the cluster at index k, the blank cluster when k has none.
  // k must be below size().
  const Cluster& operator[](std::size_t k) const noexcept {
    const std::uint32_t s = slots_[k];
    return s == kBlank ? blank() : stored(s);
  }
  // Fatal: the index bounds error for k at or beyond size().
  const Cluster& at(std::size_t k) const;
  // The one way to change a cluster: the record of index k, made first (or taken from those given
  // back) when k has none. k must be below size().
  Cluster& record_of(std::size_t k) {
    std::uint32_t& s = slots_[k];
    if (s == kBlank) s = take_record();
    return stored(s);
  }

  // A new blank cluster at the end.
  void emplace_back() { slots_.push_back(kBlank); }
  void push_back(const Cluster& c) {
    slots_.push_back(kBlank);
    if (!is_blank(c)) record_of(slots_.size() - 1) = c;
  }
  // Grows with blank clusters or drops the clusters at and beyond n.
  void resize(std::size_t n);
  // Gives k's record back when its cluster has become blank.
  void release_if_blank(std::size_t k) noexcept {
    const std::uint32_t s = slots_[k];
    if (s != kBlank && is_blank(stored(s))) {
      slots_[k] = kBlank;
      free_.push_back(s);
    }
  }
  // Whether k holds a record of its own (a cluster with some content).
  bool holds(std::size_t k) const noexcept { return slots_[k] != kBlank; }
  // The index of a cluster of this list that holds a record; size() for any other.
  std::size_t index_of(const Cluster& c) const noexcept;

  // Every member of the cluster empty or zero. Asked at every merge, mostly of a cluster that is
  // blank, where every member has to be read: the numbers are or-ed together and tested once.
  // The members are bound by position, so a member added to Cluster, ColorTotals or
  // BoundingRect and not named here stops the build instead of being left out of the test.
  static bool is_blank(const Cluster& c) noexcept {
    const auto& [pixels, hollow_pixels, rect, hollow_count, merge_depth, totals, residue_totals,
                 absorbed_by] = c;
    const auto& [left, top, right, bottom] = rect;
    const auto& [r, g, b, a, count] = totals;
    const auto& [residue_r, residue_g, residue_b, residue_a, residue_count] = residue_totals;
    const auto bits = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    const std::uint32_t any = bits(left) | bits(top) | bits(right) | bits(bottom) |
                              hollow_count | merge_depth | r | g | b | a | count | residue_r |
                              residue_g | residue_b | residue_a | residue_count | absorbed_by;
    return any == 0 && pixels.empty() && hollow_pixels.empty();
  }
  static const Cluster& blank() noexcept;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Cluster;
    using difference_type = std::ptrdiff_t;
    using pointer = const Cluster*;
    using reference = const Cluster&;
    const_iterator() = default;
    const_iterator(const ClusterList* list, std::size_t k) : list_(list), k_(k) {}
    const Cluster& operator*() const noexcept { return (*list_)[k_]; }
    const Cluster* operator->() const noexcept { return &(*list_)[k_]; }
    const_iterator& operator++() noexcept {
      ++k_;
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator old = *this;
      ++k_;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
      return a.k_ == b.k_;
    }

   private:
    const ClusterList* list_ = nullptr;
    std::size_t k_ = 0;
  };
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, size()}; }

  friend bool operator==(const ClusterList& a, const ClusterList& b);

 private:
  static constexpr std::uint32_t kBlank = std::numeric_limits<std::uint32_t>::max();

  // The position of a blank record for a cluster that gains content: the last one given back,
  // else the next one of the chunks. Made inline, as the pixel pass asks for one at about every
  // other pixel of a noisy picture.
  std::uint32_t take_record() {
    if (!free_.empty()) {
      const std::uint32_t s = free_.back();
      free_.pop_back();
      return s;
    }
    if (records_ % kChunk == 0) add_chunk();
    return records_++;
  }
  // Room for kChunk more records.
  void add_chunk();

  // Record position per index, kBlank for none.
  std::vector<std::uint32_t> slots_;
  // Records per chunk: the chunk table stays small enough to stay in the cache.
  static constexpr std::uint32_t kChunkBits = 12;
  static constexpr std::uint32_t kChunk = std::uint32_t{1} << kChunkBits;

  // The record at position s.
  Cluster& stored(std::uint32_t s) noexcept { return chunks_[s >> kChunkBits][s & (kChunk - 1)]; }
  const Cluster& stored(std::uint32_t s) const noexcept {
    return chunks_[s >> kChunkBits][s & (kChunk - 1)];
  }

  // The records, in chunks, so that a cluster stays where it is while others are added.
  std::vector<std::unique_ptr<Cluster[]>> chunks_;
  std::uint32_t records_ = 0;
  // Records given back, each blank, for the next clusters that gain content.
  std::vector<std::uint32_t> free_;
};

// A read-only view of a ClusterList; empty when made without one.
class ClusterListView {
 public:
  ClusterListView() = default;
  ClusterListView(const ClusterList& list) noexcept : list_(&list) {}  // NOLINT: a view of it
  std::size_t size() const noexcept { return list_ == nullptr ? 0 : list_->size(); }
  bool empty() const noexcept { return size() == 0; }
  const Cluster& operator[](std::size_t k) const noexcept { return (*list_)[k]; }
  ClusterList::const_iterator begin() const noexcept { return {list_, 0}; }
  ClusterList::const_iterator end() const noexcept { return {list_, size()}; }

 private:
  const ClusterList* list_ = nullptr;
};

}  // namespace huemesh::color_clusters
