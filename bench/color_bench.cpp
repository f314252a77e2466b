// Colour mode with the default options, stacked and cut-out, on every test picture (testdata/) at
// about 0.25, 1, 4 and 16 megapixels (smaller sizes average boxes of pixels, larger ones tile
// the picture mirrored at its edges). Reports seconds per megapixel and the peak of live heap
// bytes per pixel during one conversion, the input picture's 4 bytes a pixel included.
//
// Names are Color/<mode>/<picture>/<hundredths of a megapixel>, so that one case can be picked
// with --benchmark_filter; bench/compare_builds.py runs the same cases from two builds in turn.

#include <benchmark/benchmark.h>

#include <string>

#include "converter/convert.hpp"
#include "support/conversion.hpp"
#include "support/pictures.hpp"

namespace {

using lineweave::ConvertOptions;
using lineweave::HierarchyMode;

void BM_Color(benchmark::State& state, std::string picture, HierarchyMode hierarchy) {
  const double megapixels = static_cast<double>(state.range(0)) / 100.0;
  const huemesh::ColorImage& source = bench::cached_picture_at_megapixels(picture, megapixels);
  ConvertOptions options;
  options.hierarchical = hierarchy;
  bench::measure_conversions(state, source, options);
}

void register_all() {
  const char* pictures[] = {"photo_coffee.png",      "gray_camera.png",    "large_chelsea_4x.png",
                            "clipart_policeman.png", "graphic_rubik.png",  "icon_weather_32.png",
                            "scan_page.png",         "silhouette_horse.png"};
  const std::pair<const char*, HierarchyMode> modes[] = {{"stacked", HierarchyMode::Stacked},
                                                         {"cutout", HierarchyMode::Cutout}};
  for (const auto& [mode_name, hierarchy] : modes) {
    for (const std::string picture : pictures) {
      const std::string name =
          std::string("Color/") + mode_name + "/" + picture.substr(0, picture.find('.'));
      auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_Color, picture, hierarchy);
      for (const std::int64_t size : {25, 100, 400, 1600}) b->Arg(size);
      b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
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
