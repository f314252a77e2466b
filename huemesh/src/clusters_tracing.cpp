// Tracing one shape into a compound path: its outline, and the outline of every hole it
// encloses, walked in opposite directions.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "huemesh/clusters.hpp"
#include "huemesh/fatal.hpp"
#include "image/bit_rows.hpp"

namespace huemesh::clusters {
namespace {

[[maybe_unused]] constexpr const char* kSource = "src/clusters";

// Curves bulge outward by an eighth of the distance between a segment's midpoint and that of
// its neighbours.
constexpr double kOutsetDivisor = 8.0;

// One outline to trace: the shape drawn in an image of its own, and where that image's top-left
// corner lies in the traced image.
struct Outline {
  BinaryImage image;
  PointI32 offset;
};

// Bits reachable from the seeds g by steps toward higher (up) or lower (down) bit positions
// through set bits of p, within one word; g must lie in p. Six doubling steps cover 64 bits.
std::uint64_t fill_up(std::uint64_t g, std::uint64_t p) noexcept {
  for (unsigned shift = 1; shift < 64; shift *= 2) {
    g |= p & (g << shift);
    p &= p << shift;
  }
  return g;
}
std::uint64_t fill_down(std::uint64_t g, std::uint64_t p) noexcept {
  for (unsigned shift = 1; shift < 64; shift *= 2) {
    g |= p & (g >> shift);
    p &= p >> shift;
  }
  return g;
}

// The pixels that lie in no hole: for each row, 64 pixels a word (bit j of word k is pixel
// 64k + j), the unset pixels that a 4-connected path of unset pixels joins to the border.
// Rows are filled along their runs a word at a time and pass their new pixels to the rows
// above and below, until nothing changes.
class BackgroundFill {
 public:
  explicit BackgroundFill(const BinaryImage& image)
      : w_(image.width), h_(image.height), words_((w_ + 63) / 64),
        unset_(h_ * words_), background_(h_ * words_, 0), pending_(h_ * words_, 0),
        queued_(h_, 0) {
    const auto blocks = image.pixels.blocks();
    const std::uint64_t last_mask = w_ % 64 == 0 ? ~0ull : (1ull << (w_ % 64)) - 1;
    for (std::size_t y = 0; y < h_; ++y) {
      for (std::size_t k = 0; k < words_; ++k) {
        const std::size_t at = y * w_ + 64 * k;
        const std::uint64_t bits = std::uint64_t{bit_rows::load32(blocks, at)} |
                                   (std::uint64_t{bit_rows::load32(blocks, at + 32)} << 32);
        unset_[y * words_ + k] = ~bits & (k + 1 == words_ ? last_mask : ~0ull);
      }
    }
  }

  // Fills from every unset pixel on the border.
  void run() {
    std::vector<std::uint64_t> seeds(words_, 0);
    for (std::size_t y = 0; y < h_; ++y) {
      if (y == 0 || y + 1 == h_) {
        add_seeds(y, unset_.data() + y * words_);
        continue;
      }
      std::fill(seeds.begin(), seeds.end(), 0);
      seeds[0] |= 1;
      seeds[(w_ - 1) / 64] |= 1ull << ((w_ - 1) % 64);
      add_seeds(y, seeds.data());
    }
    std::vector<std::uint64_t> filled(words_);
    while (!stack_.empty()) {
      const std::size_t y = stack_.back();
      stack_.pop_back();
      queued_[y] = 0;
      std::uint64_t* pending = pending_.data() + y * words_;
      const std::uint64_t* unset = unset_.data() + y * words_;
      std::uint64_t* background = background_.data() + y * words_;
      // Along the runs upward through the words, then downward from everything reached.
      std::uint64_t carry = 0;
      for (std::size_t k = 0; k < words_; ++k) {
        filled[k] = fill_up(pending[k] | (carry & unset[k]), unset[k]);
        carry = filled[k] >> 63;
        pending[k] = 0;
      }
      carry = 0;
      for (std::size_t k = words_; k-- > 0;) {
        filled[k] = fill_down(filled[k] | ((carry << 63) & unset[k]), unset[k]);
        carry = filled[k] & 1;
      }
      bool grew = false;
      for (std::size_t k = 0; k < words_; ++k) {
        filled[k] &= ~background[k];
        background[k] |= filled[k];
        grew = grew || filled[k] != 0;
      }
      if (!grew) continue;
      if (y > 0) add_seeds(y - 1, filled.data());
      if (y + 1 < h_) add_seeds(y + 1, filled.data());
    }
  }

  // The unset pixels in no hole-free region: the holes. Calls f(x, y) for each in row order.
  template <class F>
  void for_each_hole_pixel(F&& f) const {
    for (std::size_t y = 0; y < h_; ++y) {
      for (std::size_t k = 0; k < words_; ++k) {
        std::uint64_t holes = unset_[y * words_ + k] & ~background_[y * words_ + k];
        while (holes != 0) {
          const auto j = static_cast<std::size_t>(std::countr_zero(holes));
          holes &= holes - 1;
          f(64 * k + j, y);
        }
      }
    }
  }

 private:
  // Queues the unset pixels of seeds that are not background yet as starting points of row y.
  void add_seeds(std::size_t y, const std::uint64_t* seeds) {
    bool any = false;
    for (std::size_t k = 0; k < words_; ++k) {
      const std::uint64_t v =
          seeds[k] & unset_[y * words_ + k] & ~background_[y * words_ + k];
      pending_[y * words_ + k] |= v;
      any = any || v != 0;
    }
    if (any && queued_[y] == 0) {
      queued_[y] = 1;
      stack_.push_back(y);
    }
  }

  std::size_t w_;
  std::size_t h_;
  std::size_t words_;
  std::vector<std::uint64_t> unset_;
  std::vector<std::uint64_t> background_;
  std::vector<std::uint64_t> pending_;
  std::vector<std::uint8_t> queued_;
  std::vector<std::size_t> stack_;
};

// The shape with every hole filled in, followed by each hole in the order in which the regions
// of unset pixels are found. A region of unset pixels that reaches the image's border is the
// background around the shape, not a hole.
//
// The regions are those of to_clusters on the negative image, the background skipped. The
// background is found by a fill instead, and only the hole pixels go through to_clusters: a
// region's pixels, their order and the region's place among the others depend on that region
// alone, so the holes come out the same. A large sparse shape thus costs its rectangle once,
// not a point list of its whole background. An image with as many pixels as the scan has
// labels is split as before, so that the label limit fails alike.
std::vector<Outline> split_holes(const BinaryImage& image) {
  std::vector<Outline> outlines;
  outlines.push_back({image, {0, 0}});
  const auto width = static_cast<std::int32_t>(image.width);
  const auto height = static_cast<std::int32_t>(image.height);
  if (image.width == 0 || image.height == 0) return outlines;

  // Fewer pixels than labels: the scan of the negative cannot run out of labels. Short storage
  // fails in that scan, as before.
  constexpr std::size_t kLabels = 0xfffffffeu;
  Clusters regions;
  if (image.height > kLabels / image.width || image.width * image.height >= kLabels ||
      image.pixels.len() < image.width * image.height) {
    regions = image.negative().to_clusters(false);
  } else {
    BackgroundFill fill(image);
    fill.run();
    BinaryImage holes = BinaryImage::new_w_h(image.width, image.height);
    bool any = false;
    fill.for_each_hole_pixel([&](std::size_t x, std::size_t y) {
      holes.set_pixel_unchecked(x, y, true);
      any = true;
    });
    if (!any) return outlines;
    regions = holes.to_clusters(false);
  }
  for (const Cluster& region : regions.clusters) {
    const BoundingRect& r = region.rect;
    if (r.left == 0 || r.top == 0 || r.right == width || r.bottom == height) continue;
    BinaryImage& filled = outlines.front().image;
    for (const PointI32 p : region.points) filled.set_pixel_at(p, true);
    outlines.push_back({region.to_binary_image(), {r.left, r.top}});
  }
  return outlines;
}

}  // namespace

CompoundPath Cluster::to_compound_path(PathMode mode, double corner_threshold,
                                       double length_threshold, std::size_t max_iterations,
                                       double splice_threshold) const {
  const BinaryImage image = to_binary_image();
  return image_to_compound_path({rect.left, rect.top}, image, mode, corner_threshold,
                                length_threshold, max_iterations, splice_threshold);
}

CompoundPath Cluster::image_to_compound_path(PointI32 offset, const BinaryImage& image,
                                             PathMode mode, double corner_threshold,
                                             double length_threshold,
                                             std::size_t max_iterations,
                                             double splice_threshold) {
  CompoundPath compound;
  if (mode == PathMode::Spline) {
    std::vector<Spline> splines = image_to_splines(image, corner_threshold, length_threshold,
                                                   max_iterations, splice_threshold);
    compound.elements.reserve(splines.size());
    const PointF64 shift = to_point_f64(offset);
    for (Spline& spline : splines) {
      for (PointF64& p : spline.points) p = p + shift;
      compound.add_spline(std::move(spline));
    }
  } else {
    std::vector<PathI32> paths = image_to_paths(image, mode);
    compound.elements.reserve(paths.size());
    for (PathI32& path : paths) {
      path.offset(offset);
      compound.add_path_i32(std::move(path));
    }
  }
  return compound;
}

std::vector<PathI32> Cluster::image_to_paths(const BinaryImage& image, PathMode mode) {
  const std::vector<Outline> outlines = split_holes(image);
  std::vector<PathI32> paths;
  paths.reserve(outlines.size());
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    // The outer outline clockwise, holes counter-clockwise.
    PathI32 path = PathI32::image_to_path(outlines[k].image, k == 0, mode);
    if (path.is_empty()) continue;
    path.offset(outlines[k].offset);
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<Spline> Cluster::image_to_splines(const BinaryImage& image, double corner_threshold,
                                              double length_threshold,
                                              std::size_t max_iterations,
                                              double splice_threshold) {
  const std::vector<Outline> outlines = split_holes(image);
  std::vector<Spline> splines;
  splines.reserve(outlines.size());
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    Spline spline = Spline::from_image(outlines[k].image, k == 0, corner_threshold,
                                       kOutsetDivisor, length_threshold, max_iterations,
                                       splice_threshold);
    // Fewer than 4 points hold no curve: a polygon of fewer than three corners.
    if (spline.len() < 4) continue;
    const PointF64 shift = to_point_f64(outlines[k].offset);
    for (PointF64& p : spline.points) p = p + shift;
    splines.push_back(std::move(spline));
  }
  return splines;
}

}  // namespace huemesh::clusters
