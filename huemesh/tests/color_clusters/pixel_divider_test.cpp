// The reciprocal division against the plain division, on the widths where it can go wrong
// (1, powers of two and their neighbours, the largest) and on random widths and indices.

#include "huemesh/color_clusters/pixel_divider.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace huemesh::color_clusters {
namespace {

void expect_plain_division(std::uint32_t width, std::uint32_t p) {
  const PixelDivider d(width);
  ASSERT_EQ(d.quotient(p), p / width) << "width " << width << " index " << p;
  ASSERT_EQ(d.remainder(p), p % width) << "width " << width << " index " << p;
}

TEST(PixelDivider, AgreesWithPlainDivision) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> widths = {1, 2, 3, 5, 7, 600, 1804, 65535, 65536, 65537,
                                       kMax / 2, kMax / 2 + 1, kMax - 1, kMax};
  for (std::uint32_t k = 1; k < 32; ++k) {
    widths.push_back((1u << k) - 1);
    widths.push_back(1u << k);
    widths.push_back((1u << k) + 1);
  }
  std::uint64_t state = 1;
  const auto next = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  };
  for (int r = 0; r < 2000; ++r) widths.push_back(static_cast<std::uint32_t>(next() >> (next() % 32)) | 1u);
  for (const std::uint32_t w : widths) {
    for (const std::uint32_t p : {0u, 1u, w - 1, w, w + 1, 2 * w - 1, kMax - 1, kMax}) {
      expect_plain_division(w, p);
    }
    for (int r = 0; r < 200; ++r) {
      expect_plain_division(w, static_cast<std::uint32_t>(next()));
      // Multiples of the width and their neighbours, where a rounding error would show.
      const std::uint32_t m = static_cast<std::uint32_t>(next() % (std::uint64_t{kMax} / w + 1)) * w;
      expect_plain_division(w, m);
      if (m > 0) expect_plain_division(w, m - 1);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace huemesh::color_clusters
