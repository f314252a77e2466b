#include "converter/pipelines.hpp"

#include <utility>

#include "huemesh/clusters.hpp"
#include "huemesh/image/binary_image.hpp"

namespace lineweave {

SvgFile binary_image_to_svg(huemesh::ColorImage image, const ConvertOptions& options,
                            const DerivedOptions& derived) {
  // Only red decides: transparency and the other channels play no part.
  const huemesh::BinaryImage dark =
      image.to_binary_image([](huemesh::Color c) { return c.r < 128; });
  image = huemesh::ColorImage{};

  // The shapes of to_clusters(false), in its order, held as runs: each kept shape is drawn
  // into its own image and traced as Cluster::to_compound_path traces it, without a point
  // per pixel.
  const huemesh::clusters::RunClusters shapes = dark.to_run_clusters();

  SvgFile file;
  file.path_precision = options.path_precision;
  file.width = dark.width;
  file.height = dark.height;
  constexpr huemesh::Color kBlack{0, 0, 0, 255};
  for (const huemesh::clusters::RunClusters::Shape& shape : shapes.shapes) {
    if (shape.area < derived.filter_speckle_area) continue;
    file.add_path(huemesh::clusters::Cluster::image_to_compound_path(
                      {shape.rect.left, shape.rect.top}, shapes.to_binary_image(shape),
                      options.mode, derived.corner_threshold, options.length_threshold,
                      options.max_iterations, derived.splice_threshold),
                  kBlack);
  }
  return file;
}

}  // namespace lineweave
