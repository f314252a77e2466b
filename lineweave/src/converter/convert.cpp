/*
 * Derives the options once, then hands the image by move to the binary or the colour pipeline,
 * chosen by the colour mode.
 */
#include "converter/convert.hpp"

#include <utility>

#include "converter/pipelines.hpp"

namespace lineweave {

std::variant<SvgFile, ConvertFailure> convert(huemesh::ColorImage image,
                                              const ConvertOptions& options) {
  const DerivedOptions derived = derive_options(options);
  if (options.colormode == ColorMode::Binary) {
    // Only the colour pipeline can return a ConvertFailure; this result converts into the variant.
    return binary_image_to_svg(std::move(image), options, derived);
  }
  return color_image_to_svg(std::move(image), options, derived);
}

}  // namespace lineweave
