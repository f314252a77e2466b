#include "converter/random.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace lineweave {
namespace {

TEST(WyRand, Steps) {
  WyRand g{0};
  EXPECT_EQ(g.next(), 0x9a45cd888d59f0d6ull);
  EXPECT_EQ(g.next(), 0x01445b6a189663f5ull);
  EXPECT_EQ(g.next(), 0x1842218b97e7a496ull);
  // The state wraps around 2^64.
  WyRand high{0xffffffffffffffffull};
  EXPECT_EQ(high.next(), 0x10ba1525e333549eull);
  EXPECT_EQ(high.state, 0x2d358dccaa6c78a4ull);
}

TEST(ThreadRandom, SeededSequenceIsReproducible) {
  seed_thread_random(42);
  EXPECT_EQ(thread_random_next(), 0xca71d87c76983989ull);
  EXPECT_EQ(thread_random_next(), 0x7e5ba61552085fc6ull);
  seed_thread_random(42);
  EXPECT_EQ(thread_random_next(), 0xca71d87c76983989ull);
}

TEST(ThreadRandom, StateIsPerThread) {
  seed_thread_random(42);
  std::uint64_t other_first = 0;
  std::uint64_t other_second = 0;
  std::thread other([&] {
    seed_thread_random(0);
    other_first = thread_random_next();
    other_second = thread_random_next();
  });
  other.join();
  EXPECT_EQ(other_first, 0x9a45cd888d59f0d6ull);
  EXPECT_EQ(other_second, 0x01445b6a189663f5ull);
  // This thread's state was not touched by the other thread's steps.
  EXPECT_EQ(thread_random_next(), 0xca71d87c76983989ull);
}

TEST(ThreadRandom, UnseededThreadSeedsItself) {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::thread other([&] {
    a = thread_random_next();
    b = thread_random_next();
  });
  other.join();
  // Consecutive outputs of one generator; equal outputs would mean a stuck state.
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace lineweave
