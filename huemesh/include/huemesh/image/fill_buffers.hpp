#pragma once
// The storage of the word-wise fills that the tracing runs over one-bit images, held apart
// from the fills so that a run of tracings reuses it instead of allocating it for every fill.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace huemesh {

// Nothing in it outlives a fill as a value: each fill sizes and clears what it uses first.
struct FillBuffers {
  std::vector<std::uint64_t> mask;
  std::vector<std::uint64_t> filled;
  std::vector<std::uint64_t> pending;
  std::vector<std::uint64_t> grown;
  std::vector<std::uint64_t> seeds;
  std::vector<std::uint8_t> queued;
  std::vector<std::size_t> stack;

  // Lets go of each buffer that holds more than max_bytes, so that storage kept for the next
  // fill stays small while a large fill still gets what it needs.
  void release_larger_than(std::size_t max_bytes) noexcept {
    release_if_larger(mask, max_bytes);
    release_if_larger(filled, max_bytes);
    release_if_larger(pending, max_bytes);
    release_if_larger(grown, max_bytes);
    release_if_larger(seeds, max_bytes);
    release_if_larger(queued, max_bytes);
    release_if_larger(stack, max_bytes);
  }

 private:
  template <class T>
  static void release_if_larger(std::vector<T>& v, std::size_t max_bytes) noexcept {
    if (v.capacity() * sizeof(T) > max_bytes) v = std::vector<T>();
  }
};

}  // namespace huemesh
