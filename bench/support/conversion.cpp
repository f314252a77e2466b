/*
 * Runs a whole conversion, or the file-to-file conversion, once per benchmark iteration and
 * reports time and memory per pixel. Each iteration pauses the timer for its setup. Peaks::start
 * then records the heap and resident levels just before the timed call, and Peaks::stop folds that
 * call's rise into running maxima, so start must precede stop in every iteration. report turns the
 * totals into per-megapixel and per-pixel counters on the benchmark state.
 */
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
  // With kIsIterationInvariantRate the value is multiplied by the iteration count and divided by
  // the elapsed time, giving megapixels per second. kInvert flips that, so 2 MP converted in 0.5 s
  // per iteration reads 0.25 s per MP.
  state.counters["s_per_MP"] = benchmark::Counter(
      pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["heap_B_per_px"] = static_cast<double>(peak_bytes) / pixels;
  state.counters["rss_B_per_px"] = static_cast<double>(peak_rss) / pixels;
}

// The peaks of heap and resident memory over the timed calls, each call's counted from the
// level before it.
class Peaks {
 public:
  // Call with the timing paused, just before the call to measure.
  void start(std::size_t heap_before) {
    heap_before_ = heap_before;
    reset_heap_peak();
    reset_peak_rss();
    rss_before_ = peak_rss_bytes();
  }
  // Call with the timing paused, just after it.
  void stop() {
    heap_ = std::max(heap_, heap_peak_bytes() - heap_before_);
    const std::size_t rss_after = peak_rss_bytes();
    // The guard gives 0 when the resident peak read after the call is not above the one read
    // before it.
    rss_ = std::max(rss_, rss_after > rss_before_ ? rss_after - rss_before_ : 0);
  }
  std::size_t heap() const { return heap_; }
  std::size_t rss() const { return rss_; }

 private:
  std::size_t heap_before_ = 0;
  std::size_t rss_before_ = 0;
  std::size_t heap_ = 0;
  std::size_t rss_ = 0;
};

}  // namespace

void measure_conversions(benchmark::State& state, const huemesh::ColorImage& source,
                         const lineweave::ConvertOptions& options) {
  const double pixels = static_cast<double>(source.width * source.height);
  Peaks peaks;
  std::size_t paths = 0;
  for (auto _ : state) {
    state.PauseTiming();
    huemesh::ColorImage copy = source;
    // Subtracting the copy's capacity moves the baseline below the freshly copied pixels, so the
    // reported heap peak includes the input picture. For example, with 10 MB live of which 4 MB is
    // the copy, the baseline is 6 MB and a 20 MB peak reports 14 MB.
    peaks.start(live_heap_bytes() - copy.pixels.capacity());
    state.ResumeTiming();

    std::variant<lineweave::SvgFile, lineweave::ConvertFailure> result;
    try {
      result = lineweave::convert(std::move(copy), options);
    } catch (const huemesh::FatalError& e) {
      state.SkipWithError((std::string("fatal error: ") + e.what()).c_str());
      break;
    }

    state.PauseTiming();
    peaks.stop();
    // A failure result ends the loop at once, and the counters below are still filled from the
    // iterations already done.
    if (const auto* failure = std::get_if<lineweave::ConvertFailure>(&result)) {
      state.SkipWithError(failure->message.c_str());
      break;
    }
    paths = std::get<lineweave::SvgFile>(result).paths.size();
    result = lineweave::ConvertFailure{};  // the document is freed outside the timing
    state.ResumeTiming();
  }
  report(state, pixels, peaks.heap(), peaks.rss());
  state.counters["paths"] = static_cast<double>(paths);
}

void measure_file_conversions(benchmark::State& state, const std::string& input,
                              const std::string& output, std::size_t pixels,
                              const lineweave::ConvertOptions& options) {
  Peaks peaks;
  for (auto _ : state) {
    state.PauseTiming();
    // The file is read and decoded inside the timed call, so nothing needs subtracting and the
    // baseline is the plain live level.
    peaks.start(live_heap_bytes());
    state.ResumeTiming();

    std::optional<lineweave::ConvertFailure> failure;
    try {
      failure = lineweave::convert_image_to_svg(input, output, options);
    } catch (const huemesh::FatalError& e) {
      state.SkipWithError((std::string("fatal error: ") + e.what()).c_str());
      break;
    }

    state.PauseTiming();
    peaks.stop();
    state.ResumeTiming();
    if (failure) {
      state.SkipWithError(failure->message.c_str());
      break;
    }
  }
  report(state, static_cast<double>(pixels), peaks.heap(), peaks.rss());
}

}  // namespace bench
