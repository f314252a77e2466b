#pragma once
// The runner's four function objects (runner.hpp includes them): this library's notions of same
// colour, colour difference, deepening and hollowing, which Runner::builder installs on a
// Builder. They have a header of their own, which needs nothing of the builder's, because the
// builder recognises them when a run starts and holds copies of them to call directly (its fast
// paths, builder.hpp). Defined in runner.cpp.

#include <cstddef>
#include <cstdint>
#include <span>

#include "huemesh/color.hpp"
#include "huemesh/color_clusters/cluster.hpp"

namespace huemesh::color_clusters {

class BuilderImpl;
struct NeighbourInfo;  // builder.hpp

// The same-colour test: r, g and b shifted right by shift mod 8 differ by at most tolerance
// (red compared signed, green and blue unsigned, so a negative tolerance accepts nothing).
struct SameColor {
  std::int32_t shift = 0;
  std::int32_t tolerance = 0;
  bool operator()(Color a, Color b) const noexcept {
    const unsigned s = static_cast<std::uint32_t>(shift) & 7u;
    const auto d = [s](std::uint8_t x, std::uint8_t y) {
      const std::int32_t v = static_cast<std::int32_t>(x >> s) - static_cast<std::int32_t>(y >> s);
      return v < 0 ? -v : v;
    };
    if (d(a.r, b.r) > tolerance) return false;
    const auto tol = static_cast<std::uint32_t>(tolerance);
    if (static_cast<std::uint32_t>(d(a.g, b.g)) > tol) return false;
    return static_cast<std::uint32_t>(d(a.b, b.b)) <= tol;
  }
};

// |a.r - b.r| + |a.g - b.g| + |a.b - b.b|, 0 to 765; alpha takes no part.
inline std::int32_t color_diff(Color a, Color b) noexcept {
  const auto d = [](std::uint8_t x, std::uint8_t y) {
    return x > y ? std::int32_t{x} - std::int32_t{y} : std::int32_t{y} - std::int32_t{x};
  };
  return d(a.r, b.r) + d(a.g, b.g) + d(a.b, b.b);
}

// Deepen a merged cluster when its area lies strictly between the limits, (with a non-zero
// minimum) its perimeter is below its area, and its closest neighbour differs by more than
// min_diff. Fatal: the index bounds error for an empty neighbour list.
struct Deepen {
  std::size_t min_patch_area = 0;
  std::size_t max_patch_area = 0;
  std::int32_t deepen_min_diff = 0;
  bool operator()(const BuilderImpl& builder, const Cluster& cluster,
                  std::span<const NeighbourInfo> neighbours) const;
  // The same answer from what it reads of the neighbours: their number and the closest one's
  // difference. Fatal: the index bounds error for a count of 0.
  bool decide(const BuilderImpl& builder, const Cluster& cluster, std::size_t neighbour_count,
              std::int32_t closest_diff) const;
};

// Hollow a deepened cluster with at most max_neighbours neighbours.
struct Hollow {
  std::size_t hollow_max_neighbours = 0;
  bool operator()(const BuilderImpl&, const Cluster&,
                  std::span<const NeighbourInfo> neighbours) const noexcept {
    return decide(neighbours.size());
  }
  bool decide(std::size_t neighbour_count) const noexcept {
    return neighbour_count <= hollow_max_neighbours;
  }
};

// The area test of Deepen on its own: false when area <= min_area, area >= max_area, or
// min_area is not 0 and area <= the cluster's perimeter.
bool patch_good(const BuilderImpl& builder, const Cluster& cluster, std::size_t min_area,
                std::size_t max_area);

}  // namespace huemesh::color_clusters
