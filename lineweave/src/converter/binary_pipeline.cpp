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

  const huemesh::clusters::Clusters shapes = dark.to_clusters(false);

  SvgFile file;
  file.path_precision = options.path_precision;
  file.width = dark.width;
  file.height = dark.height;
  constexpr huemesh::Color kBlack{0, 0, 0, 255};
  for (const huemesh::clusters::Cluster& shape : shapes.clusters) {
    if (shape.points.size() < derived.filter_speckle_area) continue;
    file.add_path(shape.to_compound_path(options.mode, derived.corner_threshold,
                                         options.length_threshold, options.max_iterations,
                                         derived.splice_threshold),
                  kBlack);
  }
  return file;
}

}  // namespace lineweave
