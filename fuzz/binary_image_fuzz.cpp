// Fuzzes BinaryImage::from_string with any text. A run ends in an image or in the bit-write
// bounds error of a line that runs beyond the last bit. An image must read back from its own
// text form as itself; a small one is then split into its shapes both ways (whose points must
// cover its set pixels exactly once, inside their rectangles) and each 4-connected shape is
// traced in the three path modes, which must not fail.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "huemesh/clusters.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/image/binary_image.hpp"

namespace {

using huemesh::BinaryImage;

// Larger images only take longer without reaching other code.
constexpr std::size_t kMaxTracedPixels = 64 * 64;

void check_shapes(const BinaryImage& image, bool connect_diagonal) {
  const huemesh::clusters::Clusters shapes = image.to_clusters(connect_diagonal);
  std::vector<bool> seen(image.width * image.height, false);
  std::size_t points = 0;
  huemesh::BoundingRect all;
  for (const huemesh::clusters::Cluster& shape : shapes.clusters) {
    if (shape.points.empty()) std::abort();
    for (const huemesh::PointI32 p : shape.points) {
      if (p.x < shape.rect.left || p.x >= shape.rect.right || p.y < shape.rect.top ||
          p.y >= shape.rect.bottom) {
        std::abort();
      }
      const std::size_t i = static_cast<std::size_t>(p.y) * image.width + static_cast<std::size_t>(p.x);
      if (!image.get_pixel_unchecked(static_cast<std::size_t>(p.x), static_cast<std::size_t>(p.y)) ||
          seen[i]) {
        std::abort();
      }
      seen[i] = true;
    }
    points += shape.points.size();
    all.merge(shape.rect);
  }
  if (points != image.area() || !(all == image.bounding_rect()) || !(shapes.rect == all)) std::abort();

  if (connect_diagonal) return;
  for (const huemesh::clusters::Cluster& shape : shapes.clusters) {
    for (const huemesh::PathMode mode :
         {huemesh::PathMode::None, huemesh::PathMode::Polygon, huemesh::PathMode::Spline}) {
      const huemesh::CompoundPath path =
          shape.to_compound_path({.mode = mode,
                                  .corner_threshold = 1.0471975511965976,
                                  .length_threshold = 4.0,
                                  .max_iterations = 10,
                                  .splice_threshold = 0.7853981633974483});
      // The walked outline always exists; simplified ones may vanish.
      if (mode == huemesh::PathMode::None && path.elements.empty()) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  BinaryImage image;
  try {
    image = BinaryImage::from_string(text);
  } catch (const huemesh::FatalError& e) {
    if (std::string_view(e.what()).rfind("index out of bounds: ", 0) != 0) std::abort();
    return 0;
  }
  const std::size_t first_line = text.find('\n');
  std::string_view first = text.substr(0, first_line);
  if (first_line != std::string_view::npos && !first.empty() && first.back() == '\r') {
    first.remove_suffix(1);
  }
  if (image.width != first.size() && !(image.height == 0 && image.width == 0)) std::abort();
  if (image.pixels.len() != image.width * image.height) std::abort();
  if (BinaryImage::from_string(image.to_string()) != image) std::abort();

  if (image.width * image.height <= kMaxTracedPixels) {
    check_shapes(image, false);
    check_shapes(image, true);
  }
  return 0;
}
