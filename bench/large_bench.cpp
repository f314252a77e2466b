// Long and large inputs, one conversion each with the default options: a photo in colour mode
// (large_chelsea_4x.png tiled up to size) and a noisy black-and-white scan (scan_page.png tiled
// up to size, with one pixel in 200 flipped between dark and light), at 4 and 16 megapixels.
// Also, in black and white, stripes at 45 degrees, 64 pixels wide, at 1, 4 and 16 megapixels:
// their outlines are straight runs thousands of points long, which the polygon simplification
// must not read again at every point.
// The scan at 16 megapixels holds far more than 65,534 separate dark specks, the most that a
// 16-bit label map could tell apart.
//
// Reports seconds per megapixel, the peak of live heap bytes per pixel during the conversion
// (the input picture, which the conversion takes over, included), the growth of the peak
// resident set per pixel, the number of paths and, for the scan, the number of dark specks.
// A conversion that fails is reported as an error of its benchmark.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "converter/convert.hpp"
#include "huemesh/clusters.hpp"
#include "support/conversion.hpp"
#include "support/pictures.hpp"

namespace {

using lineweave::ColorMode;
using lineweave::ConvertOptions;

// One in 200 pixels, spread without a pattern, turns from light to dark or back.
huemesh::ColorImage with_noise(huemesh::ColorImage image) {
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      std::uint64_t h = (static_cast<std::uint64_t>(y) << 32 | x) * 0x9e3779b97f4a7c15ull;
      h ^= h >> 29;
      if (h % 200 != 0) continue;
      std::uint8_t* p = image.pixels.data() + (y * image.width + x) * 4;
      const std::uint8_t v = p[0] < 128 ? 255 : 0;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return image;
}

struct Input {
  huemesh::ColorImage picture;
  std::size_t specks = 0;
};

const Input& input(bool scan, std::int64_t megapixels) {
  static std::map<std::pair<bool, std::int64_t>, Input> cache;
  const auto key = std::make_pair(scan, megapixels);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Input in;
  const double mp = static_cast<double>(megapixels);
  if (scan) {
    in.picture = with_noise(bench::picture_at_megapixels(bench::load_picture("scan_page.png"), mp));
    const huemesh::BinaryImage dark =
        in.picture.to_binary_image([](huemesh::Color c) { return c.r < 128; });
    in.specks = dark.to_clusters(false).clusters.size();
  } else {
    in.picture = bench::picture_at_megapixels(bench::load_picture("large_chelsea_4x.png"), mp);
  }
  return cache.emplace(key, std::move(in)).first->second;
}

void BM_Large(benchmark::State& state, bool scan) {
  const Input& in = input(scan, state.range(0));
  ConvertOptions options;
  options.colormode = scan ? ColorMode::Binary : ColorMode::Color;
  bench::measure_conversions(state, in.picture, options);
  if (scan) state.counters["specks"] = static_cast<double>(in.specks);
}

void BM_DiagonalStripes(benchmark::State& state) {
  static std::map<std::int64_t, huemesh::ColorImage> cache;
  auto it = cache.find(state.range(0));
  if (it == cache.end()) {
    const std::size_t side = static_cast<std::size_t>(state.range(0)) * 1024;
    huemesh::ColorImage picture = huemesh::ColorImage::new_w_h(side, side);
    for (std::size_t y = 0; y < side; ++y) {
      for (std::size_t x = 0; x < side; ++x) {
        const std::uint8_t v = ((x + y) / 64) % 2 == 0 ? 0 : 255;
        std::uint8_t* p = picture.pixels.data() + (y * side + x) * 4;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    }
    it = cache.emplace(state.range(0), std::move(picture)).first;
  }
  ConvertOptions options;
  options.colormode = ColorMode::Binary;
  bench::measure_conversions(state, it->second, options);
}

}  // namespace

BENCHMARK(BM_DiagonalStripes)
    ->Name("BM_Large/diagonal_stripes_binary")
    ->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Large, photo_color, false)
    ->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Large, noisy_scan_binary, true)
    ->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
