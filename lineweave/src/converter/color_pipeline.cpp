#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "converter/keying.hpp"
#include "converter/pipelines.hpp"
#include "huemesh/color_clusters/runner.hpp"
#include "huemesh/fatal.hpp"

namespace lineweave {
namespace {

// The converter's name (see FatalError::file).
constexpr const char* kFatalErrorFile = "src/converter";

namespace cc = huemesh::color_clusters;

// The settings of the clustering runs that no option decides.

// First run: every region merges into its most similar neighbour, whatever its size. The
// largest limit is also the builder's switch for deepening: a region that differs from that
// neighbour by more than layer_difference stays a layer of its own, drawn over it.
constexpr std::uint32_t kMergeAnyAreaAndDeepen = std::numeric_limits<std::uint32_t>::max();
// First run: a layer that touches only the region it lies on is recorded as a hole in that
// region. The layers are traced solid, so the record changes no document.
constexpr std::size_t kHollowMaxNeighbours = 1;
// Pixels per slice of the resumable pixel pass. Runner::run drives the pass to its end in one
// call, so the slice size changes no result.
constexpr std::int32_t kPixelsPerTick = 25600;
// Both runs: colours whose shifted channels differ by one step still count as the same, so that
// two close colours on either side of a step of the shift join.
constexpr std::int32_t kSameColorTolerance = 1;
// Second run (cut-out mode), over the repainted layers: layers of at most this many pixels merge
// into their most similar neighbour and larger ones stay. It is not the largest limit, so
// nothing is deepened: every layer lies flat, cut out of the regions around it.
constexpr std::uint32_t kCutoutMergeAreaLimit = 64;
// Second run: the layers' colours are compared unshifted, so layers that the first run told
// apart stay apart.
constexpr std::int32_t kCutoutColorShift = 0;

}  // namespace

cc::RunnerSettings first_run_settings(std::size_t width, std::size_t height,
                                      const ConvertOptions& options, const DerivedOptions& derived,
                                      huemesh::Color key) {
  cc::RunnerSettings s;
  s.min_patch_area = derived.filter_speckle_area;
  s.max_patch_area = width * height;
  s.hollow_max_neighbours = kHollowMaxNeighbours;
  s.merge_area_limit = kMergeAnyAreaAndDeepen;
  s.tick_batch = kPixelsPerTick;
  s.is_same_color_a = derived.is_same_color_a;
  s.same_color_tolerance = kSameColorTolerance;
  s.deepen_min_diff = options.layer_difference;
  s.key = key;
  s.connect_diagonal = options.layer_difference == 0;
  s.discard_key_pixels = options.hierarchical != HierarchyMode::Cutout;
  return s;
}

cc::RunnerSettings second_run_settings(std::size_t width, std::size_t height, huemesh::Color key) {
  cc::RunnerSettings s;
  // This run never deepens, so its deepening and hollowing settings are never consulted.
  s.min_patch_area = 0;
  s.max_patch_area = width * height;
  s.hollow_max_neighbours = 0;
  s.merge_area_limit = kCutoutMergeAreaLimit;
  s.tick_batch = kPixelsPerTick;
  s.is_same_color_a = kCutoutColorShift;
  s.same_color_tolerance = kSameColorTolerance;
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
  // One layer's images and fill buffers serve the next.
  cc::LayerWorkspace workspace;
  for (auto it = view.output.rbegin(); it != view.output.rend(); ++it) {
    const cc::Cluster& cluster = huemesh::checked_at(view.clusters, *it, kFatalErrorFile);
    file.add_path(cluster.to_compound_path(view, false, derived.trace, workspace),
                  cluster.residue_color());
  }
  return file;
}

}  // namespace lineweave
