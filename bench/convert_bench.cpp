// Whole conversions with the default options over real pictures at about 0.25, 1, 4 and 16
// megapixels: both colour modes (stacked, cut-out) and black and white, each in all three path
// modes. Reports seconds per megapixel, the peak of live heap bytes per pixel during one
// conversion (the input picture, which the conversion takes over, included) and the growth of
// the peak resident set per pixel.
//
// Convert/... times `convert` alone: the decoded picture in, the document out as a value, with
// no SVG text made. File/... times the same case as a user of the file function meets it: the
// picture written beforehand (untimed) as a PNG file, then per conversion that file read and
// decoded, converted, and the SVG text written to a file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "converter/convert.hpp"
#include "support/conversion.hpp"
#include "support/pictures.hpp"

namespace {

using huemesh::PathMode;
using lineweave::ColorMode;
using lineweave::ConvertOptions;
using lineweave::HierarchyMode;

void BM_Convert(benchmark::State& state, bool through_file, std::string picture,
                ColorMode colormode, HierarchyMode hierarchy, PathMode mode) {
  const double megapixels = static_cast<double>(state.range(0)) / 100.0;
  const huemesh::ColorImage& source = bench::cached_picture_at_megapixels(picture, megapixels);
  ConvertOptions options;
  options.colormode = colormode;
  options.hierarchical = hierarchy;
  options.mode = mode;

  if (through_file) {
    bench::measure_file_conversions(state, bench::cached_png_at_megapixels(picture, megapixels),
                                    bench::scratch_path("out.svg"),
                                    source.width * source.height, options);
  } else {
    bench::measure_conversions(state, source, options);
  }
}

constexpr int64_t kSizes[] = {25, 100, 400, 1600};  // hundredths of a megapixel

void register_all() {
  struct Mode {
    const char* name;
    ColorMode colormode;
    HierarchyMode hierarchy;
    std::vector<const char*> pictures;
  };
  // Colour: a noisy photo, a smooth one (enlarged) and clip art.
  const Mode modes[] = {
      {"stacked", ColorMode::Color, HierarchyMode::Stacked,
       {"photo_coffee.png", "large_chelsea_4x.png", "clipart_policeman.png"}},
      {"cutout", ColorMode::Color, HierarchyMode::Cutout,
       {"photo_coffee.png", "large_chelsea_4x.png", "clipart_policeman.png"}},
      {"binary", ColorMode::Binary, HierarchyMode::Stacked,
       {"scan_page.png", "silhouette_horse.png"}},
  };
  const std::pair<const char*, PathMode> path_modes[] = {
      {"none", PathMode::None}, {"polygon", PathMode::Polygon}, {"spline", PathMode::Spline}};
  for (const bool through_file : {false, true}) {
    for (const Mode& m : modes) {
      for (const char* picture : m.pictures) {
        for (const auto& [path_name, path_mode] : path_modes) {
          const std::string name =
              std::string(through_file ? "File/" : "Convert/") + m.name + "/" + path_name +
              "/" + std::string(picture).substr(0, std::string(picture).find('.'));
          auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_Convert, through_file,
                                                 std::string(picture), m.colormode, m.hierarchy,
                                                 path_mode);
          for (int64_t size : kSizes) b->Arg(size);
          b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
          // With --benchmark_repetitions: on a shared machine the fastest run is the one
          // least disturbed.
          b->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
          });
        }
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
