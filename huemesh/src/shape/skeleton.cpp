#include "huemesh/shape/skeleton.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/shape/skeleton";
constexpr std::size_t kMaxSide = 65535;

enum Direction : std::size_t { kHorizontal = 0, kVertical = 1, kRising = 2, kFalling = 3 };

// Run lengths and run midpoints of the four directions over an image of at most 65535 x 65535
// pixels, so that no run is longer than a 16-bit length.
struct Runs {
  std::size_t width;
  std::size_t height;
  std::array<std::vector<std::uint16_t>, 4> length;
  std::array<BitVector, 4> midpoint;

  Runs(std::size_t w, std::size_t h) : width(w), height(h) {
    for (std::size_t d = 0; d < 4; ++d) {
      length[d].assign(w * h, 0);
      midpoint[d] = BitVector::from_elem(w * h, false);
    }
  }

  void close_run(std::size_t d, std::size_t first, std::size_t n, std::ptrdiff_t step) noexcept {
    const auto len = static_cast<std::uint16_t>(n);
    std::size_t i = first;
    for (std::size_t k = 0; k < n; ++k, i += static_cast<std::size_t>(step)) length[d][i] = len;
    midpoint[d].set_unchecked(first + (n - 1) / 2 * static_cast<std::size_t>(step), true);
  }

  // One line from (x, y) in steps of (dx, dy) up to the first position outside the image.
  void walk(const BitVector& pixels, std::size_t d, std::ptrdiff_t x, std::ptrdiff_t y,
            std::ptrdiff_t dx, std::ptrdiff_t dy) noexcept {
    const auto w = static_cast<std::ptrdiff_t>(width);
    const auto h = static_cast<std::ptrdiff_t>(height);
    const std::ptrdiff_t step = dy * w + dx;
    std::size_t first = 0;
    std::size_t n = 0;
    for (; x >= 0 && x < w && y >= 0 && y < h; x += dx, y += dy) {
      const auto i = static_cast<std::size_t>(y * w + x);
      if (pixels.get_unchecked(i)) {
        if (n == 0) first = i;
        ++n;
      } else if (n != 0) {
        close_run(d, first, n, step);
        n = 0;
      }
    }
    if (n != 0) close_run(d, first, n, step);
  }

  // The direction of the shortest run at pixel i; ties go to the earlier direction.
  std::size_t chosen(std::size_t i) const noexcept {
    const std::uint16_t h = length[kHorizontal][i];
    const std::uint16_t v = length[kVertical][i];
    const std::uint16_t r = length[kRising][i];
    const std::uint16_t f = length[kFalling][i];
    if (h <= v && h <= r && h <= f) return kHorizontal;
    if (v < h && v <= r && v <= f) return kVertical;
    if (r < h && r < v && r <= f) return kRising;
    return kFalling;
  }
};

}  // namespace

namespace skeleton {

std::pair<BinaryImage, SampleStat> to_skeleton(const BinaryImage& image) {
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  const BitVector& pixels = image.pixels;
  if (width > kMaxSide || height > kMaxSide) {
    fatal("image too large: width=" + std::to_string(width) + ", height=" + std::to_string(height),
          kFatalErrorFile);
  }
  const BinaryImage boundary = std::get<0>(Shape::image_boundary_and_position_length(image));
  BinaryImage skeleton = BinaryImage::new_w_h(width, height);
  SampleStatBuilder widths = SampleStatBuilder::new_();
  if (width == 0 || height == 0) return {std::move(skeleton), widths.build()};
  const std::size_t n = width * height;
  // The runs read the pixels unchecked: make sure the storage holds them.
  if (pixels.len() < n || boundary.pixels.len() < n) fatal_absent(kFatalErrorFile);

  Runs runs(width, height);
  const auto w = static_cast<std::ptrdiff_t>(width);
  const auto h = static_cast<std::ptrdiff_t>(height);
  for (std::ptrdiff_t y = 0; y < h; ++y) runs.walk(pixels, kHorizontal, 0, y, 1, 0);
  for (std::ptrdiff_t x = 0; x < w; ++x) runs.walk(pixels, kVertical, x, 0, 0, 1);
  for (std::ptrdiff_t y = 0; y < h; ++y) runs.walk(pixels, kRising, 0, y, 1, -1);
  for (std::ptrdiff_t x = 1; x < w; ++x) runs.walk(pixels, kRising, x, h - 1, 1, -1);
  for (std::ptrdiff_t x = 0; x < w; ++x) runs.walk(pixels, kFalling, x, 0, 1, 1);
  for (std::ptrdiff_t y = 1; y < h; ++y) runs.walk(pixels, kFalling, 0, y, 1, 1);

  // Selection: the middle of the shortest run, off the boundary unless one pixel thin.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t d = runs.chosen(i);
    if (runs.midpoint[d].get_unchecked(i) &&
        (runs.length[d][i] < 2 || !boundary.pixels.get_unchecked(i))) {
      skeleton.pixels.set_unchecked(i, true);
    }
  }

  // Clean-up in scan order: an isolated pixel is nobody's neighbour, so clearing it at once
  // gives the same skeleton as clearing all isolated pixels together.
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t i = y * width + x;
      if (!skeleton.pixels.get_unchecked(i)) continue;
      bool connected = false;
      const std::size_t y0 = y == 0 ? 0 : y - 1;
      const std::size_t y1 = std::min(y + 1, height - 1);
      const std::size_t x0 = x == 0 ? 0 : x - 1;
      const std::size_t x1 = std::min(x + 1, width - 1);
      for (std::size_t ny = y0; ny <= y1 && !connected; ++ny) {
        for (std::size_t nx = x0; nx <= x1; ++nx) {
          if ((nx != x || ny != y) && skeleton.get_pixel_unchecked(nx, ny)) {
            connected = true;
            break;
          }
        }
      }
      if (connected) {
        widths.add(static_cast<std::int32_t>(runs.length[runs.chosen(i)][i]));
      } else {
        skeleton.pixels.set_unchecked(i, false);
      }
    }
  }
  return {std::move(skeleton), widths.build()};
}

}  // namespace skeleton

std::pair<BinaryImage, SampleStat> Shape::to_skeleton() const { return skeleton::to_skeleton(image); }

}  // namespace huemesh
