#pragma once
// A growable vector of bits in 32-bit blocks: bit i is bit i % 32 of block i / 32, and the bits
// of the last block beyond the length are kept clear.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace huemesh {

class BitVector {
 public:
  BitVector() = default;
  // n bits, all clear (or all set when value is true).
  static BitVector from_elem(std::size_t n, bool value);
  // Becomes from_elem(n, false), in the storage it has where that is large enough.
  void assign_clear(std::size_t n);
  // 8 bits per byte, the most significant bit of each byte first.
  static BitVector from_bytes(std::span<const std::uint8_t> bytes);

  std::size_t len() const noexcept { return len_; }
  bool is_empty() const noexcept { return len_ == 0; }

  // The bit, or absent at or beyond the length.
  std::optional<bool> get(std::size_t i) const noexcept {
    if (i >= len_) return std::nullopt;
    return get_unchecked(i);
  }
  // Fatal: "index out of bounds: <i> >= <len>".
  void set(std::size_t i, bool value);

  bool get_unchecked(std::size_t i) const noexcept { return (blocks_[i >> 5] >> (i & 31)) & 1u; }
  void set_unchecked(std::size_t i, bool value) noexcept {
    const std::uint32_t mask = 1u << (i & 31);
    if (value) {
      blocks_[i >> 5] |= mask;
    } else {
      blocks_[i >> 5] &= ~mask;
    }
  }

  // ceil(len / 8) bytes, bit 8k + j as bit 7 - j of byte k; bits beyond the length are 0.
  std::vector<std::uint8_t> to_bytes() const;
  // Cuts to a shorter length; a length at or above the current one changes nothing.
  void truncate(std::size_t n);
  void push(bool value);
  // Number of set bits.
  std::size_t count_ones() const noexcept;

  std::span<const std::uint32_t> blocks() const noexcept { return blocks_; }
  // Bytes of block storage held, used or not.
  std::size_t storage_bytes() const noexcept { return blocks_.capacity() * sizeof(std::uint32_t); }
  // Block storage for word-at-a-time algorithms; they must keep the bits beyond the length clear.
  std::span<std::uint32_t> blocks_mut() noexcept { return blocks_; }

  friend bool operator==(const BitVector&, const BitVector&) = default;

  class Iterator {
   public:
    using value_type = bool;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const BitVector* v, std::size_t i) : v_(v), i_(i) {}
    bool operator*() const noexcept { return v_->get_unchecked(i_); }
    Iterator& operator++() noexcept {
      ++i_;
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator old = *this;
      ++i_;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.i_ == b.i_; }

   private:
    const BitVector* v_ = nullptr;
    std::size_t i_ = 0;
  };
  Iterator begin() const noexcept { return {this, 0}; }
  Iterator end() const noexcept { return {this, len_}; }

 private:
  std::vector<std::uint32_t> blocks_;
  std::size_t len_ = 0;
};

}  // namespace huemesh
