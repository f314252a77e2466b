#include <utility>

#include "converter/keying.hpp"
#include "converter/pipelines.hpp"
#include "huemesh/color_clusters/runner.hpp"
#include "huemesh/fatal.hpp"

namespace lineweave {
namespace {

constexpr const char* kSource = "src/converter";

namespace cc = huemesh::color_clusters;

}  // namespace

cc::RunnerSettings first_run_settings(std::size_t width, std::size_t height,
                                      const ConvertOptions& options, const DerivedOptions& derived,
                                      huemesh::Color key) {
  cc::RunnerSettings s;
  s.min_patch_area = derived.filter_speckle_area;
  s.max_patch_area = width * height;
  s.hollow_max_neighbours = 1;
  s.merge_area_limit = 4294967295u;
  s.tick_batch = 25600;
  s.is_same_color_a = derived.is_same_color_a;
  s.same_color_tolerance = 1;
  s.deepen_min_diff = options.layer_difference;
  s.key = key;
  s.connect_diagonal = options.layer_difference == 0;
  s.discard_key_pixels = options.hierarchical != HierarchyMode::Cutout;
  return s;
}

cc::RunnerSettings second_run_settings(std::size_t width, std::size_t height, huemesh::Color key) {
  cc::RunnerSettings s;
  s.min_patch_area = 0;
  s.max_patch_area = width * height;
  s.hollow_max_neighbours = 0;
  s.merge_area_limit = 64;
  s.tick_batch = 25600;
  s.is_same_color_a = 0;
  s.same_color_tolerance = 1;
  s.deepen_min_diff = 0;
  s.key = key;
  s.connect_diagonal = false;
  s.discard_key_pixels = true;
  return s;
}

std::variant<SvgFile, ConvertFailure> color_image_to_svg(huemesh::ColorImage image,
                                                         const ConvertOptions& options,
                                                         const DerivedOptions& derived) {
  const std::size_t w = image.width;
  const std::size_t h = image.height;

  huemesh::Color key{};  // all zero: no key
  if (needs_keying(image)) {
    const std::optional<huemesh::Color> chosen = choose_key_color(image);
    if (!chosen) return ConvertFailure{"unable to find unused color in image to use as key"};
    key = *chosen;
    repaint_transparent(image, key);
  }

  cc::Clusters result =
      cc::Runner{std::move(image), first_run_settings(w, h, options, derived, key)}.run();

  if (options.hierarchical == HierarchyMode::Cutout) {
    huemesh::ColorImage repainted = result.view().to_color_image();
    result = cc::Clusters{};
    const std::size_t rw = repainted.width;
    const std::size_t rh = repainted.height;
    result = cc::Runner{std::move(repainted), second_run_settings(rw, rh, key)}.run();
  }

  SvgFile file;
  file.path_precision = options.path_precision;
  file.width = w;
  file.height = h;
  const cc::ClustersView view = result.view();
  file.paths.reserve(view.output.size());
  for (auto it = view.output.rbegin(); it != view.output.rend(); ++it) {
    const cc::Cluster& cluster = huemesh::checked_at(view.clusters, *it, kSource);
    file.add_path(cluster.to_compound_path(view, false, derived.trace), cluster.residue_color());
  }
  return file;
}

}  // namespace lineweave
