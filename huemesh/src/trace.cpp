// Tracing one shape into a compound path: its outline, and the outline of every hole it
// encloses, walked in opposite directions.
#include "huemesh/trace.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "huemesh/clusters.hpp"
#include "huemesh/fatal.hpp"
#include "image/bit_fill.hpp"

namespace huemesh::trace {
namespace {

using clusters::Cluster;
using clusters::Clusters;
using clusters::Run;
using clusters::RunClusters;

// Curves bulge outward by an eighth of the distance between a segment's midpoint and that of
// its neighbours.
constexpr double kOutsetDivisor = 8.0;

// One hole to trace: the hole drawn in an image of its own, and where that image's top-left
// corner lies in the traced image.
struct Outline {
  BinaryImage image;
  PointI32 offset;
};

// What a shape's tracing walks: the outer outline, of the shape with every hole filled in (the
// image itself when it has no hole), then each hole.
struct Outlines {
  const BinaryImage* outer = nullptr;
  std::vector<Outline> holes;
};

// The shape with every hole filled in, followed by each hole in the order in which the regions
// of unset pixels are found. A region of unset pixels that reaches the image's border is the
// background around the shape, not a hole. The filled shape, when it differs from image, and
// the fill's storage are workspace's.
//
// The regions are those of to_clusters on the negative image, the background skipped. The
// background is found by a fill instead, and only the hole pixels are split into regions, as
// runs (to_run_clusters, the regions of to_clusters in its order): a region's pixels, their
// order and the region's place among the others depend on that region alone, so the holes come
// out the same. A large sparse shape thus costs its rectangle once, not a point list of its
// whole background, and a large hole its runs, not its pixels. An image with as many pixels as
// the scan has labels is split as before, so that the label limit fails alike.
Outlines split_holes(const BinaryImage& image, Workspace& workspace) {
  Outlines outlines;
  outlines.outer = &image;
  const auto width = static_cast<std::int32_t>(image.width);
  const auto height = static_cast<std::int32_t>(image.height);
  if (image.width == 0 || image.height == 0) return outlines;

  // Fewer pixels than labels: the scan of the negative cannot run out of labels. Short storage
  // fails in that scan, as before.
  constexpr std::size_t kLabels = 0xfffffffeu;
  Clusters regions;
  if (image.height > kLabels / image.width || image.width * image.height >= kLabels ||
      image.pixels.len() < image.width * image.height) {
    regions = image.negative().to_clusters(false);
  } else {
    // The unset pixels the border reaches are the background; the rest lie in holes.
    bit_fill::RowFill background(image, false, workspace.fill);
    background.seed_border();
    background.run();
    BinaryImage& holes = workspace.holes;
    holes.reset_w_h(image.width, image.height);
    const std::span<std::uint32_t> hole_bits = holes.pixels.blocks_mut();
    bool any = false;
    background.for_each_unfilled_word(
        [&](std::size_t y, std::size_t x0, std::uint64_t bits, std::size_t n) {
          bit_rows::or_bits(hole_bits, y * image.width + x0, bits, n);
          any = true;
        });
    if (!any) return outlines;
    // Each hole is drawn into the filled shape and into its own image from its runs.
    const RunClusters holes_found = holes.to_run_clusters();
    workspace.filled = image;
    outlines.outer = &workspace.filled;
    const std::span<std::uint32_t> filled = workspace.filled.pixels.blocks_mut();
    for (const RunClusters::Shape& hole : holes_found.shapes) {
      for (const Run& run : holes_found.runs_of(hole)) {
        bit_rows::set_bits(filled,
                           static_cast<std::size_t>(run.y) * image.width +
                               static_cast<std::size_t>(run.x0),
                           static_cast<std::size_t>(run.x1 - run.x0));
      }
      outlines.holes.push_back({holes_found.to_binary_image(hole), {hole.rect.left, hole.rect.top}});
    }
    return outlines;
  }
  workspace.filled = image;
  outlines.outer = &workspace.filled;
  for (const Cluster& region : regions.clusters) {
    const BoundingRect& r = region.rect;
    if (r.left == 0 || r.top == 0 || r.right == width || r.bottom == height) continue;
    for (const PointI32 p : region.points) workspace.filled.set_pixel_at(p, true);
    outlines.holes.push_back({region.to_binary_image(), {r.left, r.top}});
  }
  return outlines;
}

std::vector<PathI32> image_to_paths_in(const BinaryImage& image, PathMode mode,
                                       Workspace& workspace) {
  const Outlines outlines = split_holes(image, workspace);
  std::vector<PathI32> paths;
  paths.reserve(1 + outlines.holes.size());
  // The outer outline clockwise, holes counter-clockwise.
  PathI32 outer = PathI32::image_to_path(*outlines.outer, true, mode);
  if (!outer.is_empty()) paths.push_back(std::move(outer));
  for (const Outline& hole : outlines.holes) {
    PathI32 path = PathI32::image_to_path(hole.image, false, mode);
    if (path.is_empty()) continue;
    path.offset(hole.offset);
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<Spline> image_to_splines_in(const BinaryImage& image, const TraceSettings& settings,
                                        Workspace& workspace) {
  const Outlines outlines = split_holes(image, workspace);
  std::vector<Spline> splines;
  splines.reserve(1 + outlines.holes.size());
  const auto trace = [&](const BinaryImage& outline, bool clockwise, PointI32 offset) {
    Spline spline = Spline::from_image(outline, clockwise, settings.corner_threshold,
                                       kOutsetDivisor, settings.length_threshold,
                                       settings.max_iterations, settings.splice_threshold);
    // Fewer than 4 points hold no curve: a polygon of fewer than three corners.
    if (spline.len() < 4) return;
    const PointF64 shift = to_point_f64(offset);
    for (PointF64& p : spline.points) p = p + shift;
    splines.push_back(std::move(spline));
  };
  trace(*outlines.outer, true, {0, 0});
  for (const Outline& hole : outlines.holes) trace(hole.image, false, hole.offset);
  return splines;
}

}  // namespace

CompoundPath to_compound_path(PointI32 offset, const BinaryImage& image,
                              const TraceSettings& settings) {
  Workspace workspace;
  return to_compound_path(offset, image, settings, workspace);
}

CompoundPath to_compound_path(PointI32 offset, const BinaryImage& image,
                              const TraceSettings& settings, Workspace& workspace) {
  CompoundPath compound;
  if (settings.mode == PathMode::Spline) {
    std::vector<Spline> splines = image_to_splines_in(image, settings, workspace);
    compound.elements.reserve(splines.size());
    const PointF64 shift = to_point_f64(offset);
    for (Spline& spline : splines) {
      for (PointF64& p : spline.points) p = p + shift;
      compound.add_spline(std::move(spline));
    }
  } else {
    std::vector<PathI32> paths = image_to_paths_in(image, settings.mode, workspace);
    compound.elements.reserve(paths.size());
    for (PathI32& path : paths) {
      path.offset(offset);
      compound.add_path_i32(std::move(path));
    }
  }
  return compound;
}

void Workspace::release_larger_than(std::size_t max_bytes) noexcept {
  if (filled.pixels.storage_bytes() > max_bytes) filled = BinaryImage{};
  if (holes.pixels.storage_bytes() > max_bytes) holes = BinaryImage{};
  fill.release_larger_than(max_bytes);
}

std::vector<PathI32> image_to_paths(const BinaryImage& image, PathMode mode) {
  Workspace workspace;
  return image_to_paths_in(image, mode, workspace);
}

std::vector<Spline> image_to_splines(const BinaryImage& image, const TraceSettings& settings) {
  Workspace workspace;
  return image_to_splines_in(image, settings, workspace);
}

}  // namespace huemesh::trace
