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
};

}  // namespace huemesh
