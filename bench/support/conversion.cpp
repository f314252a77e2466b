#include "support/conversion.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "converter/convert.hpp"
#include "huemesh/fatal.hpp"
#include "support/heap_count.hpp"
#include "support/pictures.hpp"

namespace bench {
namespace {

void report(benchmark::State& state, double pixels, std::size_t peak_bytes, std::size_t peak_rss) {
  state.counters["MP"] = pixels / 1e6;
  state.counters["s_per_MP"] = benchmark::Counter(
      pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["heap_B_per_px"] = static_cast<double>(peak_bytes) / pixels;
  state.counters["rss_B_per_px"] = static_cast<double>(peak_rss) / pixels;
}

}  // namespace

void measure_conversions(benchmark::State& state, const huemesh::ColorImage& source,
                         const lineweave::ConvertOptions& options) {
  const double pixels = static_cast<double>(source.width * source.height);
  std::size_t peak_bytes = 0;
  std::size_t peak_rss = 0;
  std::size_t paths = 0;
  for (auto _ : state) {
    state.PauseTiming();
    huemesh::ColorImage copy = source;
    const std::size_t before = live_heap_bytes() - copy.pixels.capacity();
    reset_heap_peak();
    reset_peak_rss();
    const std::size_t rss_before = peak_rss_bytes();
    state.ResumeTiming();

    std::variant<lineweave::SvgFile, lineweave::ConvertFailure> result;
    try {
      result = lineweave::convert(std::move(copy), options);
    } catch (const huemesh::FatalError& e) {
      state.SkipWithError((std::string("fatal error: ") + e.what()).c_str());
      break;
    }

    state.PauseTiming();
    peak_bytes = std::max(peak_bytes, heap_peak_bytes() - before);
    const std::size_t rss_after = peak_rss_bytes();
    peak_rss = std::max(peak_rss, rss_after > rss_before ? rss_after - rss_before : 0);
    if (const auto* failure = std::get_if<lineweave::ConvertFailure>(&result)) {
      state.SkipWithError(failure->message.c_str());
      break;
    }
    paths = std::get<lineweave::SvgFile>(result).paths.size();
    result = lineweave::ConvertFailure{};  // the document is freed outside the timing
    state.ResumeTiming();
  }
  report(state, pixels, peak_bytes, peak_rss);
  state.counters["paths"] = static_cast<double>(paths);
}

void measure_file_conversions(benchmark::State& state, const std::string& input,
                              const std::string& output, std::size_t pixels,
                              const lineweave::ConvertOptions& options) {
  std::size_t peak_bytes = 0;
  std::size_t peak_rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = live_heap_bytes();
    reset_heap_peak();
    reset_peak_rss();
    const std::size_t rss_before = peak_rss_bytes();
    state.ResumeTiming();

    std::optional<lineweave::ConvertFailure> failure;
    try {
      failure = lineweave::convert_image_to_svg(input, output, options);
    } catch (const huemesh::FatalError& e) {
      state.SkipWithError((std::string("fatal error: ") + e.what()).c_str());
      break;
    }

    state.PauseTiming();
    peak_bytes = std::max(peak_bytes, heap_peak_bytes() - before);
    const std::size_t rss_after = peak_rss_bytes();
    peak_rss = std::max(peak_rss, rss_after > rss_before ? rss_after - rss_before : 0);
    state.ResumeTiming();
    if (failure) {
      state.SkipWithError(failure->message.c_str());
      break;
    }
  }
  report(state, static_cast<double>(pixels), peak_bytes, peak_rss);
}

}  // namespace bench
