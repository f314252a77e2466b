#pragma once
// The front door of colour clustering: an image and its settings, turned into a configured
// builder with this library's notions of same colour, colour difference, deepening and
// hollowing (runner_functions.hpp), and driven to the end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "huemesh/color.hpp"
#include "huemesh/color_clusters/builder.hpp"
#include "huemesh/color_clusters/cluster.hpp"
#include "huemesh/color_clusters/container.hpp"
#include "huemesh/color_clusters/runner_functions.hpp"
#include "huemesh/image/color_image.hpp"

namespace huemesh::color_clusters {

struct RunnerSettings {
  // A cluster of this many pixels or fewer is never deepened; when not 0, a cluster is also
  // deepened only if its perimeter is below its pixel count.
  std::size_t min_patch_area = 0;
  // A cluster of this many pixels or more is never deepened.
  std::size_t max_patch_area = 0;
  // A deepened cluster with at most this many neighbours leaves a hole.
  std::size_t hollow_max_neighbours = 0;
  std::uint32_t merge_area_limit = 0;
  std::int32_t tick_batch = 0;
  // Right shift of r, g and b before they are compared; must be below 8.
  std::int32_t is_same_color_a = 0;
  // Largest difference of shifted channels that still counts as the same.
  std::int32_t same_color_tolerance = 0;
  // A cluster is deepened only when its closest neighbour differs by more than this.
  std::int32_t deepen_min_diff = 0;
  Color key;
  bool connect_diagonal = false;
  bool discard_key_pixels = false;

  friend bool operator==(const RunnerSettings&, const RunnerSettings&) = default;
};

struct Runner {
  ColorImage image;
  RunnerSettings settings;

  // The configured builder; the image moves into it.
  // Fatal: "assertion failed: is_same_color_a < 8".
  Builder builder() &&;
  // The whole run; the image's bytes travel into the result.
  // Fatal: as builder; "assertion failed: tick_batch > 0".
  Clusters run() &&;
  // A started builder on the heap, for an IncrementalBuilder.
  std::unique_ptr<BuilderImpl> start() &&;
  // Replaces the image; the settings stay.
  void init(ColorImage picture) { image = std::move(picture); }
};

}  // namespace huemesh::color_clusters
