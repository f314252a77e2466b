// The cluster operations that go through the outline scanners and the tracer.
#include "huemesh/color_clusters/cluster.hpp"

#include "huemesh/clusters.hpp"
#include "huemesh/color_clusters/builder.hpp"
#include "huemesh/color_clusters/container.hpp"
#include "huemesh/shape/shape.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kSource = "src/color_clusters/cluster";

std::uint32_t perimeter_of(const Cluster& cluster, std::int32_t width) {
  const BinaryImage image = cluster.to_image_with_hole(width, true);
  return static_cast<std::uint32_t>(Shape::image_boundary_list_transpose(image, false).size());
}

}  // namespace

std::uint32_t Cluster::perimeter(const ClustersView& view) const {
  return perimeter_of(*this, static_cast<std::int32_t>(view.width));
}

std::uint32_t Cluster::perimeter_internal(const BuilderImpl& builder) const {
  // The cluster that stage 2 is merging has had its boundary counted already.
  if (const std::optional<std::uint32_t> counted = builder.counted_perimeter(*this)) return *counted;
  return perimeter_of(*this, static_cast<std::int32_t>(builder.width));
}

CompoundPath Cluster::to_compound_path(const ClustersView& view, bool hole, PathMode mode,
                                       double corner_threshold, double length_threshold,
                                       std::size_t max_iterations,
                                       double splice_threshold) const {
  const BinaryImage image = to_image_with_hole(static_cast<std::int32_t>(view.width), hole);
  const clusters::Clusters pieces = image.to_clusters(false);
  CompoundPath out;
  for (const clusters::Cluster& piece : pieces.clusters) {
    const PointI32 offset{wrapping_add(rect.left, piece.rect.left),
                          wrapping_add(rect.top, piece.rect.top)};
    out.append(clusters::Cluster::image_to_compound_path(
        offset, piece.to_binary_image(), mode, corner_threshold, length_threshold,
        max_iterations, splice_threshold));
  }
  return out;
}

}  // namespace huemesh::color_clusters
