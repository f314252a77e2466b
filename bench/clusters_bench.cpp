// The shape scans of black and white alone, without tracing: BinaryImage::to_run_clusters (the
// scan of the black-and-white pipeline and of every colour layer of several pieces) and
// to_clusters(false) (the plain scan with point lists), over the dark pixels of the shared
// black-and-white pictures at about 1, 4 and 16 megapixels, and over a noisy scan whose specks
// make many small shapes and merges. Reports time per megapixel and the number of shapes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "huemesh/clusters.hpp"
#include "huemesh/image/binary_image.hpp"
#include "support/pictures.hpp"

namespace {

// The binary pipeline's test: red below 128.
huemesh::BinaryImage dark_pixels(const huemesh::ColorImage& image) {
  return image.to_binary_image([](huemesh::Color c) { return c.r < 128; });
}

// One in 200 pixels flipped, spread without a pattern, as large_bench's noisy scan.
huemesh::BinaryImage with_noise(huemesh::BinaryImage image) {
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      std::uint64_t h = (static_cast<std::uint64_t>(y) << 32 | x) * 0x9e3779b97f4a7c15ull;
      h ^= h >> 29;
      if (h % 200 == 0) image.set_pixel(x, y, !image.get_pixel(x, y));
    }
  }
  return image;
}

huemesh::BinaryImage picture(const std::string& name, bool noisy, std::int64_t hundredths) {
  const huemesh::BinaryImage dark = dark_pixels(
      bench::cached_picture_at_megapixels(name, static_cast<double>(hundredths) / 100.0));
  return noisy ? with_noise(dark) : dark;
}

void report(benchmark::State& state, const huemesh::BinaryImage& image, std::size_t shapes) {
  const double megapixels = static_cast<double>(image.width * image.height) / 1e6;
  state.counters["s_per_MP"] = benchmark::Counter(
      megapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["shapes"] = static_cast<double>(shapes);
}

void BM_RunClusters(benchmark::State& state, std::string name, bool noisy) {
  const huemesh::BinaryImage image = picture(name, noisy, state.range(0));
  std::size_t shapes = 0;
  for (auto _ : state) {
    const huemesh::clusters::RunClusters found = image.to_run_clusters();
    shapes = found.shapes.size();
    benchmark::DoNotOptimize(found.runs.data());
  }
  report(state, image, shapes);
}

void BM_Clusters(benchmark::State& state, std::string name, bool noisy) {
  const huemesh::BinaryImage image = picture(name, noisy, state.range(0));
  std::size_t shapes = 0;
  for (auto _ : state) {
    const huemesh::clusters::Clusters found = image.to_clusters(false);
    shapes = found.clusters.size();
    benchmark::DoNotOptimize(found.clusters.data());
  }
  report(state, image, shapes);
}

}  // namespace

#define LINEWEAVE_SCAN_BENCH(fn, label, name, noisy)                                   \
  BENCHMARK_CAPTURE(fn, label, std::string(name), noisy)                               \
      ->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->UseRealTime()

LINEWEAVE_SCAN_BENCH(BM_RunClusters, scan_page, "scan_page.png", false);
LINEWEAVE_SCAN_BENCH(BM_RunClusters, silhouette_horse, "silhouette_horse.png", false);
LINEWEAVE_SCAN_BENCH(BM_RunClusters, noisy_scan_page, "scan_page.png", true);
LINEWEAVE_SCAN_BENCH(BM_Clusters, scan_page, "scan_page.png", false);
LINEWEAVE_SCAN_BENCH(BM_Clusters, noisy_scan_page, "scan_page.png", true);

BENCHMARK_MAIN();
