/*
 * Turns a Runner's settings into a configured Builder and runs or starts it. The builder carries
 * the image, flags and limits, plus the SameColor, color_diff, Deepen and Hollow steps. patch_good
 * and Deepen decide whether a cluster counts as a good patch whose closest neighbour differs
 * enough.
 */
#include "huemesh/color_clusters/runner.hpp"

#include <utility>

#include "huemesh/fatal.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kFatalErrorFile = "src/color_clusters/runner";

}  // namespace

// Consumes the runner: its image moves into the builder.
Builder Runner::builder() && {
  check(settings.is_same_color_a < 8, "is_same_color_a < 8", kFatalErrorFile);
  Builder b;
  b.image = std::move(image);
  b.merge_area_limit = settings.merge_area_limit;
  b.tick_batch = settings.tick_batch;
  b.key = settings.key;
  b.connect_diagonal = settings.connect_diagonal;
  b.discard_key_pixels = settings.discard_key_pixels;
  return std::move(b)
      .same(SameColor{settings.is_same_color_a, settings.same_color_tolerance})
      .diff(color_diff)
      .deepen(Deepen{settings.min_patch_area, settings.max_patch_area, settings.deepen_min_diff})
      .hollow(Hollow{settings.hollow_max_neighbours});
}

Clusters Runner::run() && { return std::move(*this).builder().run(); }

std::unique_ptr<BuilderImpl> Runner::start() && { return std::move(*this).builder().start(); }

bool patch_good(const BuilderImpl& builder, const Cluster& cluster, std::size_t min_area,
                std::size_t max_area) {
  const std::size_t area = cluster.pixels.size();
  // The area must lie strictly between the limits. With min 4 and max 100, areas 4 and 100 fail
  // and 5 passes.
  if (area <= min_area) return false;
  if (area >= max_area) return false;
  // The perimeter is the costly part; it is only looked at when a minimum is set, and not traced
  // when the builder knows it to be below the area.
  if (min_area != 0 && !builder.perimeter_below_area(cluster) &&
      area <= cluster.perimeter_internal(builder)) {
    return false;
  }
  return true;
}

bool Deepen::operator()(const BuilderImpl& builder, const Cluster& cluster,
                        std::span<const NeighbourInfo> neighbours) const {
  // The first neighbour's diff serves as the closest one. An empty list passes 0 here and 0 as the
  // count.
  return decide(builder, cluster, neighbours.size(), neighbours.empty() ? 0 : neighbours[0].diff);
}

bool Deepen::decide(const BuilderImpl& builder, const Cluster& cluster,
                    std::size_t neighbour_count, std::int32_t closest_diff) const {
  if (!patch_good(builder, cluster, min_patch_area, max_patch_area)) return false;
  // This is reached only after the patch test passes, so an empty neighbour list on a bad patch
  // returns false without failing.
  if (neighbour_count == 0) [[unlikely]] fatal_index(0, 0, kFatalErrorFile);
  return closest_diff > deepen_min_diff;
}

}  // namespace huemesh::color_clusters
