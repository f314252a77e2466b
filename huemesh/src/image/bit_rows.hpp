#pragma once
// Word-at-a-time reading of the rows of a one-bit image, for the scanners that look at 32
// pixels at once. Internal to the core.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "huemesh/fatal.hpp"
#include "huemesh/image/binary_image.hpp"
#include "huemesh/point.hpp"

namespace huemesh::bit_rows {

// The 32 bits from bit index i on (bit j of the result is bit i + j of the vector); blocks beyond
// the storage read as 0, so a load near the end never leaves the vector.
inline std::uint32_t load32(std::span<const std::uint32_t> blocks, std::size_t i) noexcept {
  const std::size_t b = i >> 5;
  const unsigned s = static_cast<unsigned>(i & 31);
  const std::uint32_t lo = b < blocks.size() ? blocks[b] : 0u;
  if (s == 0) return lo;
  const std::uint32_t hi = b + 1 < blocks.size() ? blocks[b + 1] : 0u;
  return (lo >> s) | (hi << (32 - s));
}

// The 64 bits from bit index i on, as two load32.
inline std::uint64_t load64(std::span<const std::uint32_t> blocks, std::size_t i) noexcept {
  return std::uint64_t{load32(blocks, i)} | (std::uint64_t{load32(blocks, i + 32)} << 32);
}

// The n lowest bits set (n from 0 to 32).
constexpr std::uint32_t low_mask(std::size_t n) noexcept {
  return n >= 32 ? ~0u : (1u << n) - 1u;
}

// ORs the n lowest bits of bits (n from 0 to 64) into the vector from bit index i on; the
// blocks must hold bits i to i + n - 1.
inline void or_bits(std::span<std::uint32_t> blocks, std::size_t i, std::uint64_t bits,
                    std::size_t n) noexcept {
  while (n > 0) {
    const unsigned s = static_cast<unsigned>(i & 31);
    const std::size_t take = n < 32 - s ? n : 32 - s;
    blocks[i >> 5] |= (static_cast<std::uint32_t>(bits) & low_mask(take)) << s;
    bits = take == 32 ? bits >> 32 : bits >> take;
    i += take;
    n -= take;
  }
}

// Sets n bits from bit index i on; the blocks must hold them.
inline void set_bits(std::span<std::uint32_t> blocks, std::size_t i, std::size_t n) noexcept {
  while (n > 0) {
    const unsigned s = static_cast<unsigned>(i & 31);
    const std::size_t take = n < 32 - s ? n : 32 - s;
    blocks[i >> 5] |= low_mask(take) << s;
    i += take;
    n -= take;
  }
}

// Number of set bits at positions begin .. end - 1; the caller has checked end <= bits.len().
inline std::size_t count_set_bits(const BitVector& bits, std::size_t begin,
                                  std::size_t end) noexcept {
  if (begin >= end) return 0;
  const auto blocks = bits.blocks();
  const std::size_t first = begin >> 5;
  const std::size_t last = (end - 1) >> 5;
  const std::uint32_t head = ~0u << (begin & 31);
  const std::uint32_t tail = ~0u >> (31 - ((end - 1) & 31));
  if (first == last) return static_cast<std::size_t>(std::popcount(blocks[first] & head & tail));
  std::size_t n = static_cast<std::size_t>(std::popcount(blocks[first] & head));
  for (std::size_t b = first + 1; b < last; ++b) n += static_cast<std::size_t>(std::popcount(blocks[b]));
  return n + static_cast<std::size_t>(std::popcount(blocks[last] & tail));
}

// width * height of an image that a scan reads whole, 0 for an image without pixels; the scan
// may then read every pixel unchecked. Fatal (from source): "capacity overflow" when the product
// does not fit; the absent-value error when the storage holds fewer bits.
inline std::size_t scanned_pixel_count(const BinaryImage& image, const char* source) {
  if (image.width == 0 || image.height == 0) return 0;
  if (image.height > std::numeric_limits<std::size_t>::max() / image.width) {
    fatal("capacity overflow", source);
  }
  const std::size_t n = image.width * image.height;
  if (image.pixels.len() < n) fatal_absent(source);
  return n;
}

// The image's size as the scanners see it: width and height taken as signed 32-bit values.
struct Extent {
  std::int32_t w = 0;
  std::int32_t h = 0;

  explicit Extent(const BinaryImage& image) noexcept
      : w(static_cast<std::int32_t>(static_cast<std::uint32_t>(image.width))),
        h(static_cast<std::int32_t>(static_cast<std::uint32_t>(image.height))) {}

  bool is_empty() const noexcept { return w < 1 || h < 1; }
  // Whether the bit storage holds every pixel the scanners may read (one past the largest
  // index); only then may they read without checks.
  bool covered_by(const BinaryImage& image) const noexcept {
    if (is_empty()) return true;
    const std::size_t last = static_cast<std::size_t>(h - 1) * image.width + static_cast<std::size_t>(w);
    return image.pixels.len() >= last;
  }
};

// The top-most, then left-most, set pixel; absent when there is none. Requires an extent covered
// by the storage.
inline std::optional<PointI32> first_set_pixel(const BinaryImage& image, Extent e) noexcept {
  if (e.is_empty()) return std::nullopt;
  const auto blocks = image.pixels.blocks();
  const auto w = static_cast<std::size_t>(e.w);
  for (std::int32_t y = 0; y < e.h; ++y) {
    const std::size_t base = static_cast<std::size_t>(y) * image.width;
    for (std::size_t x0 = 0; x0 < w; x0 += 32) {
      const std::uint32_t bits = load32(blocks, base + x0) & low_mask(w - x0);
      if (bits != 0) {
        const auto x = x0 + static_cast<std::size_t>(std::countr_zero(bits));
        return PointI32{static_cast<std::int32_t>(x), y};
      }
    }
  }
  return std::nullopt;
}

}  // namespace huemesh::bit_rows
