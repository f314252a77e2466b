/*
 * Keeps one wyrand generator per thread. It is seeded from std::random_device on first use unless
 * seed_thread_random set it first.
 */
#include "converter/random.hpp"

#include <random>

namespace lineweave {
namespace {

// Used when the operating system gives no seed; any value will do.
constexpr std::uint64_t kFallbackSeed = 0x6c696e6577656176ull;

std::uint64_t os_seed() noexcept {
  try {
    std::random_device source;
    const std::uint64_t high = source();
    const std::uint64_t low = source();
    // The first draw fills the high half of the seed.
    return (high << 32) ^ low;
  } catch (...) {
    return kFallbackSeed;
  }
}

struct ThreadGenerator {
  bool seeded = false;
  WyRand generator;
};

thread_local ThreadGenerator thread_generator;

}  // namespace

std::uint64_t thread_random_next() noexcept {
  ThreadGenerator& g = thread_generator;
  if (!g.seeded) {
    g.generator.state = os_seed();
    g.seeded = true;
  }
  return g.generator.next();
}

void seed_thread_random(std::uint64_t seed) noexcept {
  // Marking the state seeded stops the first thread_random_next from replacing this seed.
  thread_generator.seeded = true;
  thread_generator.generator.state = seed;
}

}  // namespace lineweave
