// The cluster operations that go through the outline scanners and the tracer.
#include "huemesh/color_clusters/cluster.hpp"

#include "huemesh/clusters.hpp"
#include "huemesh/color_clusters/builder.hpp"
#include "huemesh/color_clusters/container.hpp"
#include "huemesh/shape/shape.hpp"
#include "huemesh/trace.hpp"
#include "huemesh/wrap.hpp"
#include "image/bit_fill.hpp"

namespace huemesh::color_clusters {
namespace {

// The most bytes a buffer of a layer workspace keeps between layers: the bits of a layer of
// half a megapixel, or a fill over one. Larger layers are few, and their tracing outweighs an
// allocation many times.
constexpr std::size_t kKeptWorkspaceBytes = std::size_t{1} << 16;

// Whether the set pixels of image form one 4-connected piece that reaches all four sides, so
// that the piece drawn into its own rectangle is the image itself.
bool is_one_piece_filling_its_box(const BinaryImage& image, FillBuffers& buffers) {
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  if (w == 0 || h == 0 || image.pixels.len() < w * h) return false;
  bit_fill::RowFill piece(image, true, buffers);
  const std::size_t words = piece.words();
  bool top = false, bottom = false, left = false, right = false;
  for (std::size_t k = 0; k < words; ++k) {
    top = top || piece.mask_row(0)[k] != 0;
    bottom = bottom || piece.mask_row(h - 1)[k] != 0;
  }
  for (std::size_t y = 0; y < h; ++y) {
    left = left || (piece.mask_row(y)[0] & 1) != 0;
    right = right || ((piece.mask_row(y)[(w - 1) / 64] >> ((w - 1) % 64)) & 1) != 0;
  }
  if (!(top && bottom && left && right)) return false;
  std::size_t x0 = 0;
  while ((piece.mask_row(0)[x0 / 64] >> (x0 % 64) & 1) == 0) ++x0;
  piece.seed_pixel(x0, 0);
  piece.run();
  return piece.filled_all();
}

std::uint32_t perimeter_of(const Cluster& cluster, std::int32_t width) {
  const BinaryImage image = cluster.to_image_with_hole(width, true);
  return static_cast<std::uint32_t>(Shape::image_boundary_list_transpose(image, false).size());
}

// Cluster::to_compound_path in workspace's storage, all of it kept.
CompoundPath trace_in(const Cluster& cluster, const ClustersView& view, bool hole,
                      const trace::TraceSettings& settings, LayerWorkspace& workspace) {
  const BoundingRect& rect = cluster.rect;
  cluster.draw_with_hole(static_cast<std::int32_t>(view.width), hole, workspace.layer);
  const BinaryImage& image = workspace.layer;
  // Most layers are one piece: it is traced from the image as it stands, without listing its
  // pixels and drawing them again.
  if (is_one_piece_filling_its_box(image, workspace.trace.fill)) {
    return trace::to_compound_path({rect.left, rect.top}, image, settings, workspace.trace);
  }
  // The pieces of to_clusters(false) in its order, each drawn again from its runs.
  const clusters::RunClusters pieces = image.to_run_clusters();
  CompoundPath out;
  for (const clusters::RunClusters::Shape& piece : pieces.shapes) {
    const PointI32 offset{wrapping_add(rect.left, piece.rect.left),
                          wrapping_add(rect.top, piece.rect.top)};
    out.append(trace::to_compound_path(offset, pieces.to_binary_image(piece), settings,
                                       workspace.trace));
  }
  return out;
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

CompoundPath Cluster::to_compound_path(const ClustersView& view, bool hole,
                                       const trace::TraceSettings& settings) const {
  LayerWorkspace workspace;
  return to_compound_path(view, hole, settings, workspace);
}

CompoundPath Cluster::to_compound_path(const ClustersView& view, bool hole,
                                       const trace::TraceSettings& settings,
                                       LayerWorkspace& workspace) const {
  CompoundPath out = trace_in(*this, view, hole, settings, workspace);
  if (workspace.layer.pixels.storage_bytes() > kKeptWorkspaceBytes) workspace.layer = BinaryImage{};
  workspace.trace.release_larger_than(kKeptWorkspaceBytes);
  return out;
}

}  // namespace huemesh::color_clusters
