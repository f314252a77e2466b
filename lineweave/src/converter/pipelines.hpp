#pragma once
// The two pipelines behind convert. Each takes the picture over and returns the document.

#include <variant>

#include "converter/convert.hpp"
#include "converter/options.hpp"
#include "huemesh/color.hpp"
#include "huemesh/color_clusters/runner.hpp"
#include "huemesh/image/color_image.hpp"
#include "svg/svg_file.hpp"

namespace lineweave {

// Black and white: pixels with red below 128 form a one-bit image; each of its 4-connected
// shapes of at least derived.filter_speckle_area pixels becomes one black path, in the order
// the shape scan found them. Never fails.
SvgFile binary_image_to_svg(huemesh::ColorImage image, const ConvertOptions& options,
                            const DerivedOptions& derived);

// The settings of the colour pipeline's first clustering run over a w by h picture, with key
// (all zero when not keyed).
huemesh::color_clusters::RunnerSettings first_run_settings(std::size_t width, std::size_t height,
                                                           const ConvertOptions& options,
                                                           const DerivedOptions& derived,
                                                           huemesh::Color key);
// The settings of the second run of cut-out mode, over the repainted w by h picture.
huemesh::color_clusters::RunnerSettings second_run_settings(std::size_t width, std::size_t height,
                                                            huemesh::Color key);

// Colour: keying, one clustering run (two in cut-out mode), and one path per output layer,
// written from the last output entry to the first.
// Fails with "unable to find unused color in image to use as key".
// Fatal: "assertion failed: is_same_color_a < 8" for a color_precision of 0 or below.
std::variant<SvgFile, ConvertFailure> color_image_to_svg(huemesh::ColorImage image,
                                                         const ConvertOptions& options,
                                                         const DerivedOptions& derived);

}  // namespace lineweave
