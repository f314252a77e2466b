#pragma once
// The measuring loop shared by the whole-conversion benchmarks.

#include <benchmark/benchmark.h>

#include "converter/options.hpp"
#include "huemesh/image/color_image.hpp"

namespace bench {

// Converts a copy of source with options once per iteration, timing only the conversion, and
// reports seconds per megapixel, the peak of live heap bytes per pixel (the input picture, which
// the conversion takes over, included), the growth of the peak resident set per pixel and the
// number of paths. A conversion that fails, or ends in a fatal internal error, is reported as an
// error of the benchmark.
void measure_conversions(benchmark::State& state, const huemesh::ColorImage& source,
                         const lineweave::ConvertOptions& options);

}  // namespace bench
