#include "huemesh/color_clusters/container.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "huemesh/color_clusters/index_bits.hpp"
#include "huemesh/color_clusters/pixel_divider.hpp"
#include "huemesh/fatal.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kSource = "src/color_clusters/container";


// The layers painted each over the next, from the last to the first.
void paint_in_turn(const ClustersView& view, ColorImage& image) {
  for (auto it = view.output.rbegin(); it != view.output.rend(); ++it) {
    if (*it >= view.clusters.size()) [[unlikely]] fatal_index(*it, view.clusters.size(), kSource);
    view.clusters[*it].render_to_color_image(view, image);
  }
}

// The same picture with every pixel painted once: the layers from the first to the last, each
// pixel in the colour of the first layer that lists it. Layers nested in one another (a layer
// merged into a cluster that became a layer in turn, and so on) are views of one list, and
// painting each of them whole cost the sum of their lengths, which grows with the square of
// the nesting. Here the positions of such shared lists are visited once: a skip list over
// them leads past the positions an earlier layer has visited. False, with the image left
// unfinished, when a layer cannot be painted (an index or pixel out of bounds, a zero count);
// then the painting in turn finds and reports the first failure.
bool paint_each_pixel_once(const ClustersView& view, ColorImage& image) {
  if (view.width == 0) return false;
  std::vector<Color> colors;
  colors.reserve(view.output.size());
  struct Range {
    const std::uint32_t* begin;
    const std::uint32_t* end;
  };
  std::vector<Range> ranges;
  for (const ClusterIndex k : view.output) {
    if (k >= view.clusters.size()) return false;
    const Cluster& c = view.clusters[k];
    if (c.residue_totals.count == 0) return false;
    colors.push_back(c.residue_color());
    if (c.pixels.is_view() && !c.pixels.empty()) {
      ranges.push_back({c.pixels.data(), c.pixels.data() + c.pixels.size()});
    }
  }
  // The shared lists: the views' ranges merged where they overlap, one position a value and
  // one more at the end of each, in one skip list.
  const std::less<const std::uint32_t*> before;
  std::sort(ranges.begin(), ranges.end(),
            [&](const Range& a, const Range& b) { return before(a.begin, b.begin); });
  std::vector<Range> shared;
  std::vector<std::size_t> first;  // position of each shared list's first value
  std::size_t positions = 0;
  for (const Range& r : ranges) {
    if (!shared.empty() && !before(shared.back().end, r.begin)) {
      if (before(shared.back().end, r.end)) {
        positions += static_cast<std::size_t>(r.end - shared.back().end);
        shared.back().end = r.end;
      }
      continue;
    }
    if (!shared.empty()) positions += 1;
    first.push_back(positions);
    shared.push_back(r);
    positions += static_cast<std::size_t>(r.end - r.begin);
  }
  if (!shared.empty()) positions += 1;
  if (positions >= std::numeric_limits<std::uint32_t>::max()) return false;
  // skip[i]: i itself while position i is still to visit, else a later position.
  std::vector<std::uint32_t> skip(positions);
  for (std::size_t i = 0; i < positions; ++i) skip[i] = static_cast<std::uint32_t>(i);
  const auto next_to_visit = [&](std::uint32_t i) {
    std::uint32_t root = i;
    while (skip[root] != root) root = skip[root];
    while (skip[i] != root) {
      const std::uint32_t up = skip[i];
      skip[i] = root;
      i = up;
    }
    return root;
  };

  const std::size_t pixel_count = image.pixels.size() / 4;
  IndexBits painted;
  painted.assign_clear(pixel_count);
  const PixelDivider divider(view.width);
  std::uint8_t* out = image.pixels.data();
  const std::size_t image_width = image.width;
  bool inside = true;
  const auto paint = [&](std::uint32_t p, Color c) {
    const std::size_t y = divider.quotient(p);
    const std::size_t x = p - y * view.width;
    const std::size_t at = image_width * y + x;
    if (at >= pixel_count) {
      inside = false;
      return;
    }
    if (!painted.insert(at)) return;
    const std::uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    std::memcpy(out + at * 4, bytes, 4);
  };
  for (std::size_t e = 0; e < view.output.size() && inside; ++e) {
    const PixelList& pixels = view.clusters[view.output[e]].pixels;
    const Color c = colors[e];
    if (!pixels.is_view() || pixels.empty()) {
      for (const std::uint32_t p : pixels) paint(p, c);
      continue;
    }
    const auto in = std::upper_bound(shared.begin(), shared.end(), pixels.data(),
                                     [&](const std::uint32_t* v, const Range& r) {
                                       return before(v, r.begin);
                                     }) - 1;
    const std::uint32_t* base = in->begin;
    const std::size_t offset = first[static_cast<std::size_t>(in - shared.begin())];
    const auto end = static_cast<std::uint32_t>(offset + static_cast<std::size_t>(pixels.data() - base) + pixels.size());
    for (std::uint32_t i = next_to_visit(static_cast<std::uint32_t>(offset + static_cast<std::size_t>(pixels.data() - base)));
         i < end; i = next_to_visit(i + 1)) {
      paint(base[i - offset], c);
      skip[i] = i + 1;
    }
  }
  return inside;
}

}  // namespace

ColorImage ClustersView::to_color_image() const {
  ColorImage image = ColorImage::new_w_h(width, height);
  if (!paint_each_pixel_once(*this, image)) {
    image = ColorImage::new_w_h(width, height);
    paint_in_turn(*this, image);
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
