// Whole conversions with the default options over real pictures at about 0.25, 1, 4 and 16
// megapixels: both colour modes (stacked, cut-out) and black and white, each in all three path
// modes. Reports seconds per megapixel, the peak of live heap bytes per pixel during one
// conversion (the input picture, which the conversion takes over, included) and the growth of
// the peak resident set per pixel.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "converter/convert.hpp"
#include "support/conversion.hpp"
#include "support/pictures.hpp"

namespace {

using huemesh::PathMode;
using lineweave::ColorMode;
using lineweave::ConvertOptions;
using lineweave::HierarchyMode;

void BM_Convert(benchmark::State& state, std::string picture, ColorMode colormode,
                HierarchyMode hierarchy, PathMode mode) {
  const double megapixels = static_cast<double>(state.range(0)) / 100.0;
  const huemesh::ColorImage& source = bench::cached_picture_at_megapixels(picture, megapixels);
  ConvertOptions options;
  options.colormode = colormode;
  options.hierarchical = hierarchy;
  options.mode = mode;

  bench::measure_conversions(state, source, options);
}

constexpr int64_t kSizes[] = {25, 100, 400, 1600};  // hundredths of a megapixel

void register_all() {
  struct Mode {
    const char* name;
    ColorMode colormode;
    HierarchyMode hierarchy;
    const char* pictures[2];
  };
  const Mode modes[] = {
      {"stacked", ColorMode::Color, HierarchyMode::Stacked,
       {"photo_coffee.png", "clipart_policeman.png"}},
      {"cutout", ColorMode::Color, HierarchyMode::Cutout,
       {"photo_coffee.png", "clipart_policeman.png"}},
      {"binary", ColorMode::Binary, HierarchyMode::Stacked,
       {"scan_page.png", "silhouette_horse.png"}},
  };
  const std::pair<const char*, PathMode> path_modes[] = {
      {"none", PathMode::None}, {"polygon", PathMode::Polygon}, {"spline", PathMode::Spline}};
  for (const Mode& m : modes) {
    for (const char* picture : m.pictures) {
      for (const auto& [path_name, path_mode] : path_modes) {
        const std::string name = std::string("Convert/") + m.name + "/" + path_name + "/" +
                                 std::string(picture).substr(0, std::string(picture).find('.'));
        auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_Convert, std::string(picture),
                                               m.colormode, m.hierarchy, path_mode);
        for (int64_t size : kSizes) b->Arg(size);
        b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
