#pragma once
// Private helpers of the square-grid modules (embedding, shape encoding).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "huemesh/point.hpp"

namespace huemesh::grid {

// The cells of an n x n grid in centre spiral order, as (x = column, y = row): one cell for
// n <= 1; otherwise from (n/2 - 1, n/2 - 1) right 1, down 1, left 2, up 2, right 3, ... until
// all n * n cells are visited, ending at the bottom-left cell. n must be even above 1.
inline std::vector<PointI32> spiral_order(std::size_t n) {
  std::vector<PointI32> out;
  if (n <= 1) {
    out.push_back({0, 0});
    return out;
  }
  const std::size_t total = n * n;
  out.reserve(total);
  std::int32_t x = static_cast<std::int32_t>(n / 2 - 1);
  std::int32_t y = x;
  out.push_back({x, y});
  static constexpr std::int32_t kDx[4] = {1, 0, -1, 0};
  static constexpr std::int32_t kDy[4] = {0, 1, 0, -1};
  std::size_t run = 1;
  for (std::size_t turn = 0; out.size() < total; ++turn) {
    const std::size_t d = turn % 4;
    for (std::size_t k = 0; k < run && out.size() < total; ++k) {
      x += kDx[d];
      y += kDy[d];
      out.push_back({x, y});
    }
    if (turn % 2 == 1) ++run;
  }
  return out;
}

}  // namespace huemesh::grid
