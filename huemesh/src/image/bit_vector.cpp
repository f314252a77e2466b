/*
 * Stores a sequence of len_ bits in 32-bit blocks, bit i at bit i % 32 of block i / 32. Bits past
 * len_ in the last block are kept zero by from_elem, assign_clear, from_bytes and truncate, so
 * count_ones can count whole blocks. from_bytes and to_bytes convert with each byte's bit order
 * reversed, so the top bit of byte k is vector bit 8k.
 */
#include "huemesh/image/bit_vector.hpp"

#include <bit>

#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/image/bit_vector";

// Ceiling of bits / 32: 32 bits need 1 block, 33 need 2, 0 need none.
constexpr std::size_t blocks_for(std::size_t bits) noexcept { return bits / 32 + (bits % 32 != 0); }

// The byte with its bit order reversed: bit 7 - j of a byte is bit 8k + j of the vector.
constexpr std::uint32_t reverse_byte(std::uint32_t b) noexcept {
  b = ((b & 0xF0u) >> 4) | ((b & 0x0Fu) << 4);
  b = ((b & 0xCCu) >> 2) | ((b & 0x33u) << 2);
  return ((b & 0xAAu) >> 1) | ((b & 0x55u) << 1);
}

}  // namespace

BitVector BitVector::from_elem(std::size_t n, bool value) {
  BitVector v;
  v.len_ = n;
  v.blocks_.assign(blocks_for(n), value ? ~0u : 0u);
  // Only the bits below n in a partial last block are set: n = 40 gives 40 % 32 = 8, so the last
  // block is (1 << 8) - 1 = 0xFF rather than all ones.
  if (value && n % 32 != 0) v.blocks_.back() = (1u << (n % 32)) - 1;
  return v;
}

void BitVector::assign_clear(std::size_t n) {
  len_ = n;
  blocks_.assign(blocks_for(n), 0u);
}

BitVector BitVector::from_bytes(std::span<const std::uint8_t> bytes) {
  BitVector v;
  v.len_ = bytes.size() * 8;
  v.blocks_.assign(blocks_for(v.len_), 0u);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // Four bytes per block, byte k in bits (k & 3) * 8 and up of block k >> 2; byte 5 lands in
    // bits 8 to 15 of block 1.
    v.blocks_[k >> 2] |= reverse_byte(bytes[k]) << ((k & 3) * 8);
  }
  return v;
}

void BitVector::set(std::size_t i, bool value) {
  if (i >= len_) [[unlikely]] fatal_bit_index(i, len_, kFatalErrorFile);
  set_unchecked(i, value);
}

std::vector<std::uint8_t> BitVector::to_bytes() const {
  // Rounds len_ up to whole bytes: 12 bits give 2 bytes, the last padded with the zero high bits
  // of its block.
  std::vector<std::uint8_t> out(len_ / 8 + (len_ % 8 != 0));
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = static_cast<std::uint8_t>(reverse_byte((blocks_[k >> 2] >> ((k & 3) * 8)) & 0xFFu));
  }
  return out;
}

void BitVector::truncate(std::size_t n) {
  // Never grows; an n at or past len_ leaves the vector as it is.
  if (n >= len_) return;
  len_ = n;
  blocks_.resize(blocks_for(n));
  // Clears the dropped bits of the kept last block so the zero-padding rule still holds.
  if (n % 32 != 0) blocks_.back() &= (1u << (n % 32)) - 1;
}

void BitVector::push(bool value) {
  // A length that is a multiple of 32 has no free bit left (or no block at all), so a zero block
  // is added before the new bit is written.
  if (len_ % 32 == 0) blocks_.push_back(0u);
  ++len_;
  set_unchecked(len_ - 1, value);
}

std::size_t BitVector::count_ones() const noexcept {
  std::size_t n = 0;
  for (const std::uint32_t b : blocks_) n += static_cast<std::size_t>(std::popcount(b));
  return n;
}

}  // namespace huemesh
