#pragma once
// Reads a fuzz input as a stream of small decisions. Past the end every read gives zero, so any
// input, however short, makes a complete case; the same bytes always make the same case.

#include <cstddef>
#include <cstdint>
#include <span>

namespace lineweave::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte() noexcept { return pos_ < size_ ? data_[pos_++] : 0; }

  std::uint32_t u32() noexcept {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return v;
  }

  bool flag() noexcept { return (byte() & 1) != 0; }

  // A number from lo to hi, both included (hi - lo below 2^32).
  std::uint64_t in_range(std::uint64_t lo, std::uint64_t hi) noexcept {
    const std::uint64_t span = hi - lo + 1;
    const std::uint64_t raw = span <= 256 ? byte() : span <= 65536 ? (u32() & 0xffffu) : u32();
    return lo + raw % span;
  }

  std::int32_t i32_in(std::int32_t lo, std::int32_t hi) noexcept {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(lo) +
                                     static_cast<std::int64_t>(in_range(
                                         0, static_cast<std::uint64_t>(
                                                static_cast<std::int64_t>(hi) - lo))));
  }

  std::int32_t i32() noexcept { return static_cast<std::int32_t>(u32()); }

  // The bytes not read yet.
  std::span<const std::uint8_t> rest() noexcept {
    const std::span<const std::uint8_t> r(data_ + pos_, size_ - pos_);
    pos_ = size_;
    return r;
  }

  std::size_t remaining() const noexcept { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace lineweave::fuzz
