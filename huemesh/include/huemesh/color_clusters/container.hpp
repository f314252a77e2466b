#pragma once
// The result of colour clustering and its read-only view.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "huemesh/color.hpp"
#include "huemesh/color_clusters/cluster.hpp"
#include "huemesh/color_clusters/cluster_list.hpp"
#include "huemesh/image/color_image.hpp"

namespace huemesh::color_clusters {

// Refers into a Clusters (or a running builder) and must not outlive it.
struct ClustersView {
  std::span<const std::uint8_t> pixels;
  ClusterListView clusters;
  std::span<const ClusterIndex> pixel_cluster;
  std::span<const ClusterIndex> output;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // A transparent black picture with the layers of `output` painted from the last to the
  // first, so the first shows where layers overlap.
  // Fatal: the index bounds error for an output entry beyond the clusters.
  ColorImage to_color_image() const;
  // The clustered picture's own pixel (not a cluster colour); absent outside the picture.
  std::optional<Color> get_pixel(std::int32_t x, std::int32_t y) const;
};

struct Clusters {
  // RGBA bytes of the clustered picture.
  std::vector<std::uint8_t> pixels;
  // Every cluster of the run; the position is its index.
  ClusterList clusters;
  // The index of every pixel's cluster.
  std::vector<ClusterIndex> pixel_cluster;
  // The layers to draw, in the order decided; drawn from the last to the first.
  std::vector<ClusterIndex> output;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const Clusters&, const Clusters&) = default;

  ClustersView view() const {
    return {pixels, clusters, pixel_cluster, output, width, height};
  }
  // The clustered picture, its bytes moved out; the rest is released.
  ColorImage take_image() &&;
};

}  // namespace huemesh::color_clusters
