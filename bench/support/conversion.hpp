#pragma once
// The measuring loops of the whole-conversion benchmarks.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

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

// The file function, as a Python caller of convert_image_to_svg_py meets it: once per iteration
// reads and decodes the picture file at input (format from its extension), converts it and
// writes the SVG file at output, all timed. Reports seconds per megapixel of a picture of
// `pixels` pixels, the peak of live heap bytes per pixel (the decoded picture and the document
// text included) and the growth of the peak resident set per pixel. A failure, or a fatal
// internal error, is reported as an error of the benchmark.
void measure_file_conversions(benchmark::State& state, const std::string& input,
                              const std::string& output, std::size_t pixels,
                              const lineweave::ConvertOptions& options);

}  // namespace bench
