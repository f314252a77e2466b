/*
 * Shared GoogleTest helpers: EXPECT_FATAL checks that a statement raises FatalError with an exact
 * message, and Rng gives a repeatable stream of random numbers.
 */
#pragma once
// Helpers shared by the core's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "huemesh/fatal.hpp"

// Expects `statement` to raise FatalError with exactly `message`.
#define EXPECT_FATAL(statement, message)                                         \
  do {                                                                           \
    try {                                                                        \
      statement;                                                                 \
      ADD_FAILURE() << "expected FatalError \"" << (message) << "\"";            \
    } catch (const ::huemesh::FatalError& caught_fatal) {                        \
      EXPECT_EQ(std::string(caught_fatal.what()), std::string(message));         \
    }                                                                            \
  } while (false)

namespace huemesh::test_support {

// A small seeded generator (splitmix64) for tests over random inputs.
struct Rng {
  // Advanced by a fixed increment on each call to next, so equal seeds give equal sequences.
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // n must not be zero, since a remainder by zero is undefined.
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  // Compares a value from 0 to 99 with percent, so 0 is never true and 100 or more is always true.
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  template <class T>
  T pick(std::initializer_list<T> list) {
    // The list must not be empty, since below(0) divides by zero.
    return *(list.begin() + below(static_cast<std::uint32_t>(list.size())));
  }
};

}  // namespace huemesh::test_support
