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

// One outline to trace: the shape drawn in an image of its own, and where that image's top-left
// corner lies in the traced image.
struct Outline {
  BinaryImage image;
  PointI32 offset;
};

// The shape with every hole filled in, followed by each hole in the order in which the regions
// of unset pixels are found. A region of unset pixels that reaches the image's border is the
// background around the shape, not a hole.
//
// The regions are those of to_clusters on the negative image, the background skipped. The
// background is found by a fill instead, and only the hole pixels are split into regions, as
// runs (to_run_clusters, the regions of to_clusters in its order): a region's pixels, their
// order and the region's place among the others depend on that region alone, so the holes come
// out the same. A large sparse shape thus costs its rectangle once, not a point list of its
// whole background, and a large hole its runs, not its pixels. An image with as many pixels as
// the scan has labels is split as before, so that the label limit fails alike.
std::vector<Outline> split_holes(const BinaryImage& image) {
  std::vector<Outline> outlines;
  outlines.push_back({image, {0, 0}});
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
    bit_fill::RowFill background(image, false);
    background.seed_border();
    background.run();
    BinaryImage holes = BinaryImage::new_w_h(image.width, image.height);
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
    const std::span<std::uint32_t> filled = outlines.front().image.pixels.blocks_mut();
    for (const RunClusters::Shape& hole : holes_found.shapes) {
      for (const Run& run : holes_found.runs_of(hole)) {
        bit_rows::set_bits(filled,
                           static_cast<std::size_t>(run.y) * image.width +
                               static_cast<std::size_t>(run.x0),
                           static_cast<std::size_t>(run.x1 - run.x0));
      }
      outlines.push_back({holes_found.to_binary_image(hole), {hole.rect.left, hole.rect.top}});
    }
    return outlines;
  }
  for (const Cluster& region : regions.clusters) {
    const BoundingRect& r = region.rect;
    if (r.left == 0 || r.top == 0 || r.right == width || r.bottom == height) continue;
    BinaryImage& filled = outlines.front().image;
    for (const PointI32 p : region.points) filled.set_pixel_at(p, true);
    outlines.push_back({region.to_binary_image(), {r.left, r.top}});
  }
  return outlines;
}

}  // namespace

CompoundPath to_compound_path(PointI32 offset, const BinaryImage& image,
                              const TraceSettings& settings) {
  CompoundPath compound;
  if (settings.mode == PathMode::Spline) {
    std::vector<Spline> splines = image_to_splines(image, settings);
    compound.elements.reserve(splines.size());
    const PointF64 shift = to_point_f64(offset);
    for (Spline& spline : splines) {
      for (PointF64& p : spline.points) p = p + shift;
      compound.add_spline(std::move(spline));
    }
  } else {
    std::vector<PathI32> paths = image_to_paths(image, settings.mode);
    compound.elements.reserve(paths.size());
    for (PathI32& path : paths) {
      path.offset(offset);
      compound.add_path_i32(std::move(path));
    }
  }
  return compound;
}

std::vector<PathI32> image_to_paths(const BinaryImage& image, PathMode mode) {
  const std::vector<Outline> outlines = split_holes(image);
  std::vector<PathI32> paths;
  paths.reserve(outlines.size());
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    // The outer outline clockwise, holes counter-clockwise.
    PathI32 path = PathI32::image_to_path(outlines[k].image, k == 0, mode);
    if (path.is_empty()) continue;
    path.offset(outlines[k].offset);
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<Spline> image_to_splines(const BinaryImage& image, const TraceSettings& settings) {
  const std::vector<Outline> outlines = split_holes(image);
  std::vector<Spline> splines;
  splines.reserve(outlines.size());
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    Spline spline = Spline::from_image(outlines[k].image, k == 0, settings.corner_threshold,
                                       kOutsetDivisor, settings.length_threshold,
                                       settings.max_iterations, settings.splice_threshold);
    // Fewer than 4 points hold no curve: a polygon of fewer than three corners.
    if (spline.len() < 4) continue;
    const PointF64 shift = to_point_f64(outlines[k].offset);
    for (PointF64& p : spline.points) p = p + shift;
    splines.push_back(std::move(spline));
  }
  return splines;
}

}  // namespace huemesh::trace
