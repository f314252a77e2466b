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

constexpr const char* kFatalErrorFile = "src/color_clusters/container";

// The layers painted each over the next, from the last to the first.
void paint_in_turn(const ClustersView& view, ColorImage& image) {
  for (auto it = view.output.rbegin(); it != view.output.rend(); ++it) {
    if (*it >= view.clusters.size()) [[unlikely]] {
      fatal_index(*it, view.clusters.size(), kFatalErrorFile);
    }
    view.clusters[*it].render_to_color_image(view, image);
  }
}

// A stretch of pixel indices in a list's storage.
struct Range {
  const std::uint32_t* begin;
  const std::uint32_t* end;
};

// The storage that layers nested in one another share, each position of it to be visited once.
// A layer merged into a cluster that became a layer in turn, and so on, is a view of a part of
// one list, and visiting each such view whole costs the sum of their lengths, which grows with
// the square of the nesting. Here views that overlap are merged into one shared list, the
// positions of all shared lists are numbered one after another (with one more position after
// each list), and a skip list over the positions leads past those visited already.
class SharedPositions {
 public:
  // The shared lists of the views' ranges. False when their positions do not fit in 32 bits.
  bool build(std::vector<Range> views) {
    const std::less<const std::uint32_t*> before;
    std::sort(views.begin(), views.end(),
              [&](const Range& a, const Range& b) { return before(a.begin, b.begin); });
    std::size_t positions = 0;
    for (const Range& r : views) {
      if (!shared_.empty() && !before(shared_.back().end, r.begin)) {
        if (before(shared_.back().end, r.end)) {
          positions += static_cast<std::size_t>(r.end - shared_.back().end);
          shared_.back().end = r.end;
        }
        continue;
      }
      if (!shared_.empty()) positions += 1;
      first_.push_back(positions);
      shared_.push_back(r);
      positions += static_cast<std::size_t>(r.end - r.begin);
    }
    if (!shared_.empty()) positions += 1;
    if (positions >= std::numeric_limits<std::uint32_t>::max()) return false;
    // skip_[i]: i itself while position i is still to visit, else a later position.
    skip_.resize(positions);
    for (std::size_t i = 0; i < positions; ++i) skip_[i] = static_cast<std::uint32_t>(i);
    return true;
  }

  // Calls visit(value) for each value of view (one of the views built from, not empty) whose
  // position has not been visited yet, in order, and marks those positions visited.
  template <class Visit>
  void visit_new(const PixelList& view, Visit&& visit) {
    const std::less<const std::uint32_t*> before;
    const auto in = std::upper_bound(shared_.begin(), shared_.end(), view.data(),
                                     [&](const std::uint32_t* v, const Range& r) {
                                       return before(v, r.begin);
                                     }) - 1;
    const std::uint32_t* base = in->begin;
    const std::size_t offset = first_[static_cast<std::size_t>(in - shared_.begin())];
    const std::size_t start = offset + static_cast<std::size_t>(view.data() - base);
    const auto end = static_cast<std::uint32_t>(start + view.size());
    for (std::uint32_t i = next_to_visit(static_cast<std::uint32_t>(start)); i < end;
         i = next_to_visit(i + 1)) {
      visit(base[i - offset]);
      skip_[i] = i + 1;
    }
  }

 private:
  // The first position from i on that is still to visit; every position on the way is pointed at
  // it.
  std::uint32_t next_to_visit(std::uint32_t i) {
    std::uint32_t root = i;
    while (skip_[root] != root) root = skip_[root];
    while (skip_[i] != root) {
      const std::uint32_t up = skip_[i];
      skip_[i] = root;
      i = up;
    }
    return root;
  }

  std::vector<Range> shared_;
  // The position of each shared list's first value.
  std::vector<std::size_t> first_;
  std::vector<std::uint32_t> skip_;
};

// The same picture with every pixel painted once: the layers from the first to the last, each
// pixel in the colour of the first layer that lists it, the storage that nested layers share
// visited once (SharedPositions). False, with the image left unfinished, when a layer cannot be
// painted (an index or pixel out of bounds, a zero count); then the painting in turn finds and
// reports the first failure.
bool paint_each_pixel_once(const ClustersView& view, ColorImage& image) {
  if (view.width == 0) return false;
  std::vector<Color> colors;
  colors.reserve(view.output.size());
  std::vector<Range> views;
  for (const ClusterIndex k : view.output) {
    if (k >= view.clusters.size()) return false;
    const Cluster& c = view.clusters[k];
    if (c.residue_totals.count == 0) return false;
    colors.push_back(c.residue_color());
    if (c.pixels.is_view() && !c.pixels.empty()) {
      views.push_back({c.pixels.data(), c.pixels.data() + c.pixels.size()});
    }
  }
  SharedPositions shared;
  if (!shared.build(std::move(views))) return false;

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
    } else {
      shared.visit_new(pixels, [&](std::uint32_t p) { paint(p, c); });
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
  if (at + 3 >= pixels.size()) [[unlikely]] fatal_index(at + 3, pixels.size(), kFatalErrorFile);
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
