#pragma once
// The pixels of a one-bit mask that 4-connected paths through the mask join to given seeds,
// found a row of 64 pixels at a time. Internal to the core: the tracing uses it to tell the
// background around a shape from its holes, and to see whether a shape is in one piece.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "bit_rows.hpp"

namespace huemesh::bit_fill {

// Bits reachable from the seeds g by steps toward higher (up) or lower (down) bit positions
// through set bits of p, within one word; g must lie in p. Six doubling steps cover 64 bits.
inline std::uint64_t fill_up(std::uint64_t g, std::uint64_t p) noexcept {
  for (unsigned shift = 1; shift < 64; shift *= 2) {
    g |= p & (g << shift);
    p &= p << shift;
  }
  return g;
}
inline std::uint64_t fill_down(std::uint64_t g, std::uint64_t p) noexcept {
  for (unsigned shift = 1; shift < 64; shift *= 2) {
    g |= p & (g >> shift);
    p &= p >> shift;
  }
  return g;
}

// Rows of 64 pixels a word: bit j of word k of row y is pixel (64k + j, y). A row is filled
// along its runs, a word at a time, and hands its new pixels to the rows above and below, until
// nothing changes.
class RowFill {
 public:
  // The mask is the set pixels of image, or its unset pixels. The image's storage must hold
  // width * height bits.
  RowFill(const BinaryImage& image, bool set_pixels)
      : w_(image.width), h_(image.height), words_((w_ + 63) / 64),
        mask_(h_ * words_), filled_(h_ * words_, 0), pending_(h_ * words_, 0), queued_(h_, 0) {
    const auto blocks = image.pixels.blocks();
    const std::uint64_t last = w_ % 64 == 0 ? ~0ull : (1ull << (w_ % 64)) - 1;
    const std::uint64_t flip = set_pixels ? 0 : ~0ull;
    for (std::size_t y = 0; y < h_; ++y) {
      for (std::size_t k = 0; k < words_; ++k) {
        const std::uint64_t bits = bit_rows::load64(blocks, y * w_ + 64 * k);
        mask_[y * words_ + k] = (bits ^ flip) & (k + 1 == words_ ? last : ~0ull);
      }
    }
  }

  std::size_t words() const noexcept { return words_; }
  const std::uint64_t* mask_row(std::size_t y) const noexcept { return mask_.data() + y * words_; }

  // Seeds row y with the mask pixels of seeds (words_ words) that are not filled yet.
  void seed_row(std::size_t y, const std::uint64_t* seeds) {
    bool any = false;
    for (std::size_t k = 0; k < words_; ++k) {
      const std::uint64_t v = seeds[k] & mask_[y * words_ + k] & ~filled_[y * words_ + k];
      pending_[y * words_ + k] |= v;
      any = any || v != 0;
    }
    if (any && queued_[y] == 0) {
      queued_[y] = 1;
      stack_.push_back(y);
    }
  }
  void seed_pixel(std::size_t x, std::size_t y) {
    std::vector<std::uint64_t> seeds(words_, 0);
    seeds[x / 64] = 1ull << (x % 64);
    seed_row(y, seeds.data());
  }
  // Seeds every mask pixel on the border.
  void seed_border() {
    if (w_ == 0 || h_ == 0) return;
    std::vector<std::uint64_t> edges(words_, 0);
    edges[0] |= 1;
    edges[(w_ - 1) / 64] |= 1ull << ((w_ - 1) % 64);
    for (std::size_t y = 0; y < h_; ++y) {
      seed_row(y, y == 0 || y + 1 == h_ ? mask_.data() + y * words_ : edges.data());
    }
  }

  void run() {
    std::vector<std::uint64_t> grown(words_);
    while (!stack_.empty()) {
      const std::size_t y = stack_.back();
      stack_.pop_back();
      queued_[y] = 0;
      std::uint64_t* pending = pending_.data() + y * words_;
      const std::uint64_t* mask = mask_.data() + y * words_;
      std::uint64_t* filled = filled_.data() + y * words_;
      // Along the runs upward through the words, then downward from everything reached.
      std::uint64_t carry = 0;
      for (std::size_t k = 0; k < words_; ++k) {
        grown[k] = fill_up(pending[k] | (carry & mask[k]), mask[k]);
        carry = grown[k] >> 63;
        pending[k] = 0;
      }
      carry = 0;
      for (std::size_t k = words_; k-- > 0;) {
        grown[k] = fill_down(grown[k] | ((carry << 63) & mask[k]), mask[k]);
        carry = grown[k] & 1;
      }
      bool any = false;
      for (std::size_t k = 0; k < words_; ++k) {
        grown[k] &= ~filled[k];
        filled[k] |= grown[k];
        any = any || grown[k] != 0;
      }
      if (!any) continue;
      if (y > 0) seed_row(y - 1, grown.data());
      if (y + 1 < h_) seed_row(y + 1, grown.data());
    }
  }

  // Whether every mask pixel has been filled.
  bool filled_all() const noexcept {
    for (std::size_t i = 0; i < mask_.size(); ++i) {
      if ((mask_[i] & ~filled_[i]) != 0) return false;
    }
    return true;
  }

  // Calls f(y, x0, bits, n) for the mask pixels left unfilled, 64 at a time in row order: bit j
  // of bits is pixel (x0 + j, y), for j below n; words with no such pixel are skipped.
  template <class F>
  void for_each_unfilled_word(F&& f) const {
    for (std::size_t y = 0; y < h_; ++y) {
      for (std::size_t k = 0; k < words_; ++k) {
        const std::uint64_t rest = mask_[y * words_ + k] & ~filled_[y * words_ + k];
        if (rest != 0) f(y, 64 * k, rest, w_ - 64 * k < 64 ? w_ - 64 * k : 64);
      }
    }
  }

 private:
  std::size_t w_;
  std::size_t h_;
  std::size_t words_;
  std::vector<std::uint64_t> mask_;
  std::vector<std::uint64_t> filled_;
  std::vector<std::uint64_t> pending_;
  std::vector<std::uint8_t> queued_;
  std::vector<std::size_t> stack_;
};

}  // namespace huemesh::bit_fill
