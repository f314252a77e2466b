/*
 * Finds a shape midway between two images by growth. init keeps their intersection as the start
 * and their union as the limit, and reset seeds a frontier with the start's boundary pixels. Each
 * tick moves the frontier one 4-neighbour step into unset pixels of the limit. A first run of
 * ticks counts the steps the growth needs; result halves that count, resets and replays only that
 * many steps. The calls therefore go init, ticks until done, then result.
 */
#include "huemesh/shape/processor.hpp"

#include <cmath>
#include <utility>

#include "huemesh/clusters.hpp"
#include "huemesh/shape/shape.hpp"

namespace huemesh {
namespace {

// Whether (x, y), both non-negative, lies inside the image.
bool inside(const BinaryImage& image, std::int32_t x, std::int32_t y) noexcept {
  return static_cast<std::size_t>(x) < image.width && static_cast<std::size_t>(y) < image.height;
}

}  // namespace

bool AverageShape::init(BinaryImage a, BinaryImage b) {
  inner = BinaryImage::intersect(a, b);
  outer = BinaryImage::union_(a, b);
  const std::size_t inner_count = inner.to_clusters(false).clusters.size();
  const std::size_t outer_count = outer.to_clusters(false).clusters.size();
  reset();
  // Differing cluster counts make average_shape_between return no shape.
  return inner_count == outer_count;
}

bool AverageShape::init_circle_square() {
  // A disc of radius about 50 and a 100-pixel square, both centred near (64, 64) on a 128 x 128
  // canvas.
  BinaryImage disc = BinaryImage::new_w_h(128, 128);
  for (std::int32_t i = -50; i < 50; ++i) {
    for (std::int32_t j = 0; j < 100; ++j) {
      const std::int32_t d = j - 50;
      if (std::floor(std::sqrt(static_cast<double>(i * i + d * d))) < 50.0) {
        disc.set_pixel(static_cast<std::size_t>(14 + j), static_cast<std::size_t>(64 + i), true);
      }
    }
  }
  BinaryImage square = BinaryImage::new_w_h(128, 128);
  for (std::size_t y = 14; y < 114; ++y) {
    for (std::size_t x = 14; x < 114; ++x) square.set_pixel(x, y, true);
  }
  return init(std::move(disc), std::move(square));
}

void AverageShape::reset() {
  current = inner;
  frontier = Shape::image_boundary_list(current);
  ticks = 0;
}

bool AverageShape::tick() {
  static constexpr PointI32 kNeighbours[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  std::vector<PointI32> next;
  next.reserve(frontier.size());
  std::size_t added = 0;
  for (const PointI32 p : frontier) {
    bool grew = false;
    for (const PointI32 d : kNeighbours) {
      const PointI32 n = p + d;
      if (n.x < 0 || n.y < 0) continue;
      const auto x = static_cast<std::size_t>(n.x);
      const auto y = static_cast<std::size_t>(n.y);
      if (inside(current, n.x, n.y) && current.get_pixel(x, y)) continue;
      if (!inside(outer, n.x, n.y) || !outer.get_pixel(x, y)) continue;
      // Set at once so that no later frontier pixel adds it again; it grows only next step.
      current.set_pixel(x, y, true);
      next.push_back(n);
      grew = true;
      ++added;
    }
    // A pixel that added nothing stays on the frontier, so it is tried again in the next step.
    if (!grew) next.push_back(p);
  }
  frontier = std::move(next);
  ++ticks;
  // The tick that adds nothing still counts: growth with 8 adding steps ends with ticks at 9.
  return ticks == target_ticks || added == 0;
}

BinaryImage AverageShape::result() {
  // A first run that ended at ticks 9 gives a target of 4 replayed steps, unless growth stops
  // before that.
  target_ticks = ticks / 2;
  reset();
  while (!tick()) {
  }
  BinaryImage out = std::move(current);
  current = BinaryImage{};
  return out;
}

std::optional<BinaryImage> AverageShape::average_shape_between(BinaryImage a, BinaryImage b) {
  AverageShape averager;
  if (!averager.init(std::move(a), std::move(b))) return std::nullopt;
  while (!averager.tick()) {
  }
  return averager.result();
}

}  // namespace huemesh
