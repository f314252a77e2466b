// Colour clustering of real photos at growing sizes, with the settings of the colour pipeline's
// first run at the default options. Reports time per megapixel (which should stay flat as the
// picture grows) and the peak resident memory of the run.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "converter/options.hpp"
#include "converter/pipelines.hpp"
#include "huemesh/color_clusters/runner.hpp"
#include "support/pictures.hpp"

namespace {

using huemesh::ColorImage;
using huemesh::color_clusters::Clusters;
using huemesh::color_clusters::Runner;
using huemesh::color_clusters::RunnerSettings;

// The colour pipeline's own settings at the default options, for an opaque picture (no key).
RunnerSettings first_run_settings(const ColorImage& image) {
  const lineweave::ConvertOptions defaults;
  return lineweave::first_run_settings(image.width, image.height, defaults,
                                       lineweave::derive_options(defaults), huemesh::Color{});
}

void BM_RunnerRun(benchmark::State& state, const std::string& name) {
  const ColorImage& image =
      bench::cached_picture_at_megapixels(name, static_cast<double>(state.range(0)) / 100.0);
  const double megapixels = static_cast<double>(image.width * image.height) / 1e6;
  const RunnerSettings settings = first_run_settings(image);
  std::size_t peak = 0;
  std::size_t layers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ColorImage copy = image;
    bench::reset_peak_rss();
    const std::size_t before = bench::peak_rss_bytes();
    state.ResumeTiming();
    Clusters result = Runner{std::move(copy), settings}.run();
    benchmark::DoNotOptimize(result.output.data());
    state.PauseTiming();
    peak = std::max(peak, bench::peak_rss_bytes() - before);
    layers = result.output.size();
    result = {};
    state.ResumeTiming();
  }
  state.counters["megapixels"] = megapixels;
  state.counters["s_per_MP"] =
      benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["layers"] = static_cast<double>(layers);
}

BENCHMARK_CAPTURE(BM_RunnerRun, coffee, std::string("photo_coffee.png"))
    ->Arg(25)->Arg(100)->Arg(400)->Arg(1600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunnerRun, chelsea, std::string("large_chelsea_4x.png"))
    ->Arg(25)->Arg(100)->Arg(400)->Arg(1600)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
