#pragma once
// The pixels of a one-bit mask that 4-connected paths through the mask join to given seeds,
// found a row of 64 pixels at a time. Internal to the core: the tracing uses it to tell the
// background around a shape from its holes, and to see whether a shape is in one piece.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/image/fill_buffers.hpp"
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
  // width * height bits. The fill works in buffers of its own, or in those given, which must
  // outlive it and which it sizes and clears first.
  RowFill(const BinaryImage& image, bool set_pixels) : RowFill(image, set_pixels, nullptr) {}
  RowFill(const BinaryImage& image, bool set_pixels, FillBuffers& buffers)
      : RowFill(image, set_pixels, &buffers) {}
  RowFill(const RowFill&) = delete;
  RowFill& operator=(const RowFill&) = delete;

  std::size_t words() const noexcept { return words_; }
  const std::uint64_t* mask_row(std::size_t y) const noexcept { return b_.mask.data() + y * words_; }

  // Seeds row y with the mask pixels of seeds (words_ words) that are not filled yet.
  void seed_row(std::size_t y, const std::uint64_t* seeds) {
    bool any = false;
    const std::uint64_t* mask = b_.mask.data() + y * words_;
    const std::uint64_t* filled = b_.filled.data() + y * words_;
    std::uint64_t* pending = b_.pending.data() + y * words_;
    for (std::size_t k = 0; k < words_; ++k) {
      const std::uint64_t v = seeds[k] & mask[k] & ~filled[k];
      pending[k] |= v;
      any = any || v != 0;
    }
    if (any && b_.queued[y] == 0) {
      b_.queued[y] = 1;
      b_.stack.push_back(y);
    }
  }
  void seed_pixel(std::size_t x, std::size_t y) {
    b_.seeds.assign(words_, 0);
    b_.seeds[x / 64] = 1ull << (x % 64);
    seed_row(y, b_.seeds.data());
  }
  // Seeds every mask pixel on the border.
  void seed_border() {
    if (w_ == 0 || h_ == 0) return;
    b_.seeds.assign(words_, 0);
    b_.seeds[0] |= 1;
    b_.seeds[(w_ - 1) / 64] |= 1ull << ((w_ - 1) % 64);
    for (std::size_t y = 0; y < h_; ++y) {
      seed_row(y, y == 0 || y + 1 == h_ ? b_.mask.data() + y * words_ : b_.seeds.data());
    }
  }

  void run() {
    std::vector<std::uint64_t>& grown = b_.grown;
    grown.resize(words_);
    while (!b_.stack.empty()) {
      const std::size_t y = b_.stack.back();
      b_.stack.pop_back();
      b_.queued[y] = 0;
      std::uint64_t* pending = b_.pending.data() + y * words_;
      const std::uint64_t* mask = b_.mask.data() + y * words_;
      std::uint64_t* filled = b_.filled.data() + y * words_;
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
    const std::size_t n = h_ * words_;
    for (std::size_t i = 0; i < n; ++i) {
      if ((b_.mask[i] & ~b_.filled[i]) != 0) return false;
    }
    return true;
  }

  // Calls f(y, x0, bits, n) for the mask pixels left unfilled, 64 at a time in row order: bit j
  // of bits is pixel (x0 + j, y), for j below n; words with no such pixel are skipped.
  template <class F>
  void for_each_unfilled_word(F&& f) const {
    for (std::size_t y = 0; y < h_; ++y) {
      for (std::size_t k = 0; k < words_; ++k) {
        const std::uint64_t rest = b_.mask[y * words_ + k] & ~b_.filled[y * words_ + k];
        if (rest != 0) f(y, 64 * k, rest, w_ - 64 * k < 64 ? w_ - 64 * k : 64);
      }
    }
  }

 private:
  RowFill(const BinaryImage& image, bool set_pixels, FillBuffers* given)
      : w_(image.width), h_(image.height), words_((w_ + 63) / 64),
        b_(given != nullptr ? *given : own_) {
    const std::size_t n = h_ * words_;
    b_.mask.resize(n);
    b_.filled.assign(n, 0);
    b_.pending.assign(n, 0);
    b_.queued.assign(h_, 0);
    b_.stack.clear();
    const auto blocks = image.pixels.blocks();
    const std::uint64_t last = w_ % 64 == 0 ? ~0ull : (1ull << (w_ % 64)) - 1;
    const std::uint64_t flip = set_pixels ? 0 : ~0ull;
    for (std::size_t y = 0; y < h_; ++y) {
      for (std::size_t k = 0; k < words_; ++k) {
        const std::uint64_t bits = bit_rows::load64(blocks, y * w_ + 64 * k);
        b_.mask[y * words_ + k] = (bits ^ flip) & (k + 1 == words_ ? last : ~0ull);
      }
    }
  }

  std::size_t w_;
  std::size_t h_;
  std::size_t words_;
  // Used only when no buffers are given.
  FillBuffers own_;
  FillBuffers& b_;
};

}  // namespace huemesh::bit_fill
