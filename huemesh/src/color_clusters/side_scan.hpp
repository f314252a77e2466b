#pragma once
// The side-neighbour scan behind the neighbour lists of colour clusters (Cluster::neighbours_into
// and the builder's merge stage). Internal to the core.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "huemesh/color_clusters/cluster.hpp"
#include "huemesh/color_clusters/pixel_divider.hpp"
#include "huemesh/fatal.hpp"

namespace huemesh::color_clusters {

// The per-pixel labels of a picture as the neighbour scans read them: pixel p lies at
// (p mod width, p div width), and its side neighbours are those of up, down, left and right
// that lie inside the picture. Failures name the module given as source.
class SideScan {
 public:
  // Fatal: "attempt to divide by zero" for width 0.
  SideScan(std::span<const ClusterIndex> labels, std::uint32_t width, std::uint32_t height,
           const char* source)
      : labels_(labels.data()),
        len_(labels.size()),
        divider_(width == 0 ? 1u : width),
        width_(width),
        last_row_(height - 1u),  // wraps for height 0, as the bounds then decide
        last_column_(width - 1u),
        source_(source) {
    if (width == 0) [[unlikely]] fatal_divide_by_zero(source);
  }

  // Fatal: the index bounds error for a pixel beyond the labels.
  void check_pixel(std::uint32_t p) const {
    if (p >= len_) [[unlikely]] fatal_index(p, len_, source_);
  }

  // Calls visit(label) for each side neighbour of p, in the order up, down, left, right, and
  // returns their number; p must have passed check_pixel. Above and left lie before p; below
  // and right are tested against the labels' length.
  // Fatal: the index bounds error for a neighbour beyond the labels.
  template <class Visit>
  [[gnu::always_inline]] int for_each_side(std::uint32_t p, Visit&& visit) const {
    return for_each_side_pixel(p, [&](std::size_t q) { visit(labels_[q]); });
  }

  // As for_each_side, with the neighbour's pixel index in place of its label.
  template <class Visit>
  [[gnu::always_inline]] int for_each_side_pixel(std::uint32_t p, Visit&& visit) const {
    const std::uint32_t y = divider_.quotient(p);
    const std::uint32_t x = p - y * width_;
    std::size_t around[4];
    int n = 0;
    if (y > 0) around[n++] = std::size_t{p} - width_;
    if (y < last_row_) around[n++] = std::size_t{p} + width_;
    if (x > 0) around[n++] = std::size_t{p} - 1;
    if (x < last_column_) around[n++] = std::size_t{p} + 1;
    for (int j = 0; j < n; ++j) {
      const std::size_t q = around[j];
      if (q >= len_) [[unlikely]] fatal_index(q, len_, source_);
      visit(q);
    }
    return n;
  }

 private:
  const ClusterIndex* labels_;
  std::size_t len_;
  PixelDivider divider_;
  std::uint32_t width_;
  std::uint32_t last_row_;
  std::uint32_t last_column_;
  const char* source_;
};

// The list sorted ascending, without repeats.
inline void sort_unique(std::vector<ClusterIndex>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace huemesh::color_clusters
