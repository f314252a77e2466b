#pragma once
// The small pseudo-random generator that picks key colours (wyrand), and its per-thread state.

#include <cstdint>

#include "huemesh/wide_multiply.hpp"

namespace lineweave {

// wyrand: one 64-bit state; each step adds a constant and folds a 128-bit product.
struct WyRand {
  std::uint64_t state = 0;

  std::uint64_t next() noexcept {
    state += 0x2d358dccaa6c78a5ull;  // unsigned: wraps
    const huemesh::WideProduct t = huemesh::mul_wide(state, state ^ 0x8bb84b93962eacc9ull);
    return t.high ^ t.low;
  }
};

// One step of the calling thread's generator. Its state is made on the thread's first use and
// seeded from the operating system's random source (a fixed seed when that source fails).
std::uint64_t thread_random_next() noexcept;

// Replaces the calling thread's state, so that keyed conversions can be reproduced.
void seed_thread_random(std::uint64_t seed) noexcept;

}  // namespace lineweave
