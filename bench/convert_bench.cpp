// Whole conversions with the default options over real pictures at about 0.25, 1, 4 and 16
// megapixels: both colour modes (stacked, cut-out) and black and white, each in all three path
// modes. Reports seconds per megapixel, the peak of live heap bytes per pixel during one
// conversion (the input picture, which the conversion takes over, included) and the growth of
// the peak resident set per pixel.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "converter/convert.hpp"
#include "support/heap_count.hpp"
#include "support/pictures.hpp"

namespace {

using huemesh::PathMode;
using lineweave::ColorMode;
using lineweave::ConvertOptions;
using lineweave::HierarchyMode;

// The picture at about `megapixels`, made once per size.
const huemesh::ColorImage& sized_picture(const std::string& name, double megapixels) {
  static std::map<std::pair<std::string, double>, huemesh::ColorImage> cache;
  auto key = std::make_pair(name, megapixels);
  auto it = cache.find(key);
  if (it == cache.end()) {
    it = cache.emplace(key, bench::picture_at_megapixels(bench::load_picture(name), megapixels))
             .first;
  }
  return it->second;
}

void BM_Convert(benchmark::State& state, std::string picture, ColorMode colormode,
                HierarchyMode hierarchy, PathMode mode) {
  const double megapixels = static_cast<double>(state.range(0)) / 100.0;
  const huemesh::ColorImage& source = sized_picture(picture, megapixels);
  ConvertOptions options;
  options.colormode = colormode;
  options.hierarchical = hierarchy;
  options.mode = mode;

  const double pixels = static_cast<double>(source.width * source.height);
  std::size_t peak_bytes = 0;
  std::size_t peak_rss = 0;
  std::size_t paths = 0;
  for (auto _ : state) {
    state.PauseTiming();
    huemesh::ColorImage copy = source;
    const std::size_t before = bench::live_heap_bytes() - copy.pixels.capacity();
    bench::reset_heap_peak();
    bench::reset_peak_rss();
    const std::size_t rss_before = bench::peak_rss_bytes();
    state.ResumeTiming();

    auto result = lineweave::convert(std::move(copy), options);
    benchmark::DoNotOptimize(result);

    state.PauseTiming();
    peak_bytes = std::max(peak_bytes, bench::heap_peak_bytes() - before);
    const std::size_t rss_after = bench::peak_rss_bytes();
    peak_rss = std::max(peak_rss, rss_after > rss_before ? rss_after - rss_before : 0);
    if (auto* file = std::get_if<lineweave::SvgFile>(&result)) paths = file->paths.size();
    {
      auto discard = std::move(result);
    }
    state.ResumeTiming();
  }
  state.counters["MP"] = pixels / 1e6;
  state.counters["s_per_MP"] = benchmark::Counter(
      pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["heap_B_per_px"] = static_cast<double>(peak_bytes) / pixels;
  state.counters["rss_B_per_px"] = static_cast<double>(peak_rss) / pixels;
  state.counters["paths"] = static_cast<double>(paths);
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
