#include "huemesh/color_clusters/container.hpp"

#include <utility>

#include "huemesh/fatal.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kSource = "src/color_clusters/container";

}  // namespace

ColorImage ClustersView::to_color_image() const {
  ColorImage image = ColorImage::new_w_h(width, height);
  for (auto it = output.rbegin(); it != output.rend(); ++it) {
    if (*it >= clusters.size()) [[unlikely]] fatal_index(*it, clusters.size(), kSource);
    clusters[*it].render_to_color_image(*this, image);
  }
  return image;
}

std::optional<Color> ClustersView::get_pixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= width) return std::nullopt;
  const std::uint32_t index = static_cast<std::uint32_t>(y) * width + static_cast<std::uint32_t>(x);
  const std::size_t at = std::size_t{index} * 4;
  if (at >= pixels.size()) return std::nullopt;
  if (at + 3 >= pixels.size()) [[unlikely]] fatal_index(at + 3, pixels.size(), kSource);
  return Color{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

ColorImage Clusters::take_image() && {
  ColorImage image{std::move(pixels), width, height};
  clusters = {};
  pixel_cluster = {};
  output = {};
  return image;
}

}  // namespace huemesh::color_clusters
