#include "converter/pipelines.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "huemesh/clusters.hpp"
#include "huemesh/image/binary_image.hpp"
#include "huemesh/trace.hpp"

namespace lineweave {
namespace {

// Only red decides: transparency and the other channels play no part.
bool is_dark(huemesh::Color c) noexcept { return c.r < 128; }

// ColorImage::to_binary_image with is_dark, 32 pixels a block: a pixel is dark exactly when
// the top bit of its red byte is clear, and two pixels' red bytes are read in one 64-bit word.
huemesh::BinaryImage dark_pixels(const huemesh::ColorImage& image) {
  const std::size_t n = image.width * image.height;
  if constexpr (std::endian::native != std::endian::little) return image.to_binary_image(is_dark);
  // Short pixel bytes: the checked path raises the bounds error at the first missing pixel.
  if (!image.pixels_cover_size()) return image.to_binary_image(is_dark);
  huemesh::BinaryImage out = huemesh::BinaryImage::new_w_h(image.width, image.height);
  const std::span<std::uint32_t> blocks = out.pixels.blocks_mut();
  const std::uint8_t* p = image.pixels.data();
  const std::size_t full = n / 32;
  for (std::size_t b = 0; b < full; ++b, p += 128) {
    std::uint32_t light = 0;
    for (unsigned j = 0; j < 16; ++j) {
      std::uint64_t two;
      std::memcpy(&two, p + 8 * j, 8);
      // The top bits of byte 0 and byte 4: the red bytes of the two pixels.
      const std::uint64_t top = two & 0x0000008000000080ull;
      light |= static_cast<std::uint32_t>(((top >> 7) | (top >> 38)) & 3u) << (2 * j);
    }
    blocks[b] = ~light;
  }
  for (std::size_t i = full * 32; i < n; ++i) {
    if (is_dark(image.pixel_unchecked(i))) blocks[i / 32] |= 1u << (i % 32);
  }
  return out;
}

}  // namespace

SvgFile binary_image_to_svg(huemesh::ColorImage image, const ConvertOptions& options,
                            const DerivedOptions& derived) {
  const huemesh::BinaryImage dark = dark_pixels(image);
  image = huemesh::ColorImage{};

  // The shapes of to_clusters(false), in its order, held as runs: each kept shape is drawn
  // into its own image and traced by trace::to_compound_path, as Cluster::to_compound_path
  // traces it, without a point per pixel.
  const huemesh::clusters::RunClusters shapes = dark.to_run_clusters();

  SvgFile file;
  file.path_precision = options.path_precision;
  file.width = dark.width;
  file.height = dark.height;
  constexpr huemesh::Color kBlack{0, 0, 0, 255};
  for (const huemesh::clusters::RunClusters::Shape& shape : shapes.shapes) {
    if (shape.area < derived.filter_speckle_area) continue;
    file.add_path(huemesh::trace::to_compound_path({shape.rect.left, shape.rect.top},
                                                   shapes.to_binary_image(shape), derived.trace),
                  kBlack);
  }
  return file;
}

}  // namespace lineweave
