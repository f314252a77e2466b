#pragma once
// One bit per cluster or pixel index, in 64-bit words: the merging stage's marks (pixels known
// to be inner, neighbours already listed, clusters merged lazily, members of the neighbour
// cache). A set emptied again entry by entry can clear the whole word of each entry, which is
// cheaper than clearing bit by bit when every set bit belongs to one of the entries.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace huemesh::color_clusters {

class IndexBits {
 public:
  bool empty() const noexcept { return words_.empty(); }
  // Every bit clear, with room for the indices below n.
  void assign_clear(std::size_t n) { words_.assign(n / 64 + 1, 0); }
  // Room for the indices below n, every bit clear, unless there is room already.
  void cover(std::size_t n) {
    if (words_.size() < n / 64 + 1) assign_clear(n);
  }

  bool test(std::size_t i) const noexcept { return (words_[i >> 6] >> (i & 63) & 1u) != 0; }
  void set(std::size_t i) noexcept { words_[i >> 6] |= bit(i); }
  void reset(std::size_t i) noexcept { words_[i >> 6] &= ~bit(i); }
  // Sets bit i; whether it was clear.
  bool insert(std::size_t i) noexcept {
    std::uint64_t& word = words_[i >> 6];
    const bool fresh = (word & bit(i)) == 0;
    word |= bit(i);
    return fresh;
  }
  // Clears the 64 bits of i's word.
  void clear_word(std::size_t i) noexcept { words_[i >> 6] = 0; }

 private:
  static std::uint64_t bit(std::size_t i) noexcept { return std::uint64_t{1} << (i & 63); }

  std::vector<std::uint64_t> words_;
};

}  // namespace huemesh::color_clusters
