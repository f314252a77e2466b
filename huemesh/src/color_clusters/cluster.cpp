/*
 * Converts a cluster's pixel list into images and neighbour lists. Pixel indices are row-major in
 * a picture of a given width, so index p lies at (p mod width, p div width). draw_with_hole fills
 * a bit image the size of the cluster's rect, and to_image and to_shape are built on it.
 * neighbours_into reads the label of each side neighbour through SideScan. The render methods
 * paint the pixels into images the size of the whole picture. Every failure goes through fatal,
 * tagged with this module's name.
 */
#include "huemesh/color_clusters/cluster.hpp"

#include <cstring>
#include <limits>

#include "huemesh/color_clusters/builder.hpp"
#include "huemesh/color_clusters/container.hpp"
#include "huemesh/color_clusters/pixel_divider.hpp"
#include "huemesh/fatal.hpp"
#include "side_scan.hpp"

namespace huemesh::color_clusters {
namespace {

// The module name passed to every fatal call in this file.
constexpr const char* kFatalErrorFile = "src/color_clusters/cluster";

}  // namespace

void ColorTotals::fail_zero_count() { fatal_divide_by_zero(kFatalErrorFile); }

BinaryImage Cluster::to_image_with_hole(std::int32_t width, bool hole) const {
  BinaryImage image;
  draw_with_hole(width, hole, image);
  return image;
}

// The image takes the rect's size, and each pixel maps to bit (y - top) * rect width + (x - left).
// For example, with width 10, left 2, top 1 and a rect width of 4, p = 23 gives x = 3 and y = 2,
// so it lands on bit 1 * 4 + 1 = 5. Hollow pixels are cleared after all pixels are set, so a pixel
// in both lists ends up clear.
void Cluster::draw_with_hole(std::int32_t width, bool hole, BinaryImage& image) const {
  image.reset_w_h(static_cast<std::size_t>(std::int64_t{rect.width()}),
                  static_cast<std::size_t>(std::int64_t{rect.height()}));
  const auto image_width = static_cast<std::int64_t>(image.width);
  const std::size_t bits = image.pixels.len();
  const auto bit_of = [&](std::uint32_t index) -> std::size_t {
    // Pixel indices are below 2^31 in every picture the builder makes; they divide as signed.
    const auto p = static_cast<std::int32_t>(index);
    if (width == 0) [[unlikely]] fatal_divide_by_zero(kFatalErrorFile);
    // INT_MIN / -1 is the only signed division that overflows, so it is stopped before the
    // division runs.
    if (width == -1 && p == std::numeric_limits<std::int32_t>::min()) [[unlikely]] {
      fatal("attempt to divide with overflow", kFatalErrorFile);
    }
    const std::int64_t x = p % width;
    const std::int64_t y = p / width;
    const std::int64_t bit = (y - rect.top) * image_width + (x - rect.left);
    const auto at = static_cast<std::size_t>(bit);  // negative ones become huge and fail below
    if (at >= bits) [[unlikely]] fatal_bit_index(at, bits, kFatalErrorFile);
    return at;
  };
  // Widths of zero or below take the checked signed path. Width 0 fails only at the first pixel,
  // so an empty cluster returns an all-clear image.
  if (width <= 0) {
    for (std::uint32_t p : pixels) image.pixels.set_unchecked(bit_of(p), true);
    if (hole) {
      for (std::uint32_t p : hollow_pixels) image.pixels.set_unchecked(bit_of(p), false);
    }
    return;
  }
  // A positive width divides an index below 2^31 the same way signed or unsigned, so the
  // reciprocal serves; an index that is negative as a signed value takes the plain way.
  const PixelDivider divider(static_cast<std::uint32_t>(width));
  const auto fast_bit_of = [&](std::uint32_t index) -> std::size_t {
    if (index > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      [[unlikely]] return bit_of(index);
    }
    const std::uint32_t y = divider.quotient(index);
    // The remainder comes from the quotient, which saves a second division.
    const std::uint32_t x = index - y * divider.width();
    // The arithmetic is signed 64-bit, so a pixel left of or above the rect gives a negative bit.
    // That bit wraps to a huge size_t and fails the bound check.
    const std::int64_t bit = (std::int64_t{y} - rect.top) * image_width + (std::int64_t{x} - rect.left);
    const auto at = static_cast<std::size_t>(bit);
    if (at >= bits) [[unlikely]] fatal_bit_index(at, bits, kFatalErrorFile);
    return at;
  };
  for (std::uint32_t p : pixels) image.pixels.set_unchecked(fast_bit_of(p), true);
  if (hole) {
    for (std::uint32_t p : hollow_pixels) image.pixels.set_unchecked(fast_bit_of(p), false);
  }
}

BinaryImage Cluster::to_image(const ClustersView& view) const {
  return to_image_with_hole(static_cast<std::int32_t>(view.width), true);
}

Shape Cluster::to_shape(const ClustersView& view) const { return Shape{to_image(view)}; }

// The same scan as neighbours_internal, run over the view's label map instead of the builder's.
std::vector<ClusterIndex> Cluster::neighbours(const ClustersView& view) const {
  std::vector<ClusterIndex> out;
  neighbours_into(view.pixel_cluster, view.width, view.height, out);
  return out;
}

std::vector<ClusterIndex> Cluster::neighbours_internal(const BuilderImpl& builder) const {
  std::vector<ClusterIndex> out;
  neighbours_into(builder.pixel_cluster, builder.width, builder.height, out);
  return out;
}

// The cluster's own label is read from the label of its first pixel, so an empty pixel list is
// fatal. Labels 0 and own are skipped. For example, a border run of neighbour labels 5, 5, 5, 7
// pushes only 5 and 7. Since last starts at 0, and 0 is never pushed, the first label found is
// always kept.
void Cluster::neighbours_into(std::span<const ClusterIndex> pixel_cluster, std::uint32_t width,
                              std::uint32_t height, std::vector<ClusterIndex>& out) const {
  // Clearing out lets a caller reuse the same buffer between calls.
  out.clear();
  const std::size_t len = pixel_cluster.size();
  if (pixels.empty()) [[unlikely]] fatal_index(0, 0, kFatalErrorFile);
  if (pixels[0] >= len) [[unlikely]] fatal_index(pixels[0], len, kFatalErrorFile);
  const SideScan scan(pixel_cluster, width, height, kFatalErrorFile);
  const ClusterIndex own = pixel_cluster[pixels[0]];
  // Runs of the same foreign label are common along a border; a repeat of the last label found
  // is dropped at once, the rest by the sort.
  ClusterIndex last = 0;
  for (std::uint32_t p : pixels) {
    // SideScan requires p to pass check_pixel before for_each_side is called.
    scan.check_pixel(p);
    scan.for_each_side(p, [&](ClusterIndex v) {
      if (v != 0 && v != own && v != last) {
        out.push_back(v);
        last = v;
      }
    });
  }
  sort_unique(out);
}

void Cluster::render_to_color_image(const ClustersView& view, ColorImage& image) const {
  const Color c = residue_color();
  if (pixels.empty()) return;
  if (view.width == 0) [[unlikely]] fatal_divide_by_zero(kFatalErrorFile);
  const std::uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
  const PixelDivider divider(view.width);
  std::uint8_t* out = image.pixels.data();
  const std::size_t size = image.pixels.size();
  for (std::uint32_t p : pixels) {
    const std::size_t y = divider.quotient(p);
    const std::size_t x = p - y * view.width;
    // The row stride is image.width, at 4 bytes per pixel, while x and y come from view.width.
    const std::size_t at = (image.width * y + x) * 4;
    // For example, with size 400 and at = 398 only 2 bytes remain, so the checked loop runs.
    if (at < size && size - at >= 4) [[likely]] {
      std::memcpy(out + at, bytes, 4);
    } else {
      // Writes what lies inside and fails at the first byte beyond.
      for (std::size_t k = 0; k < 4; ++k) {
        checked_at(image.pixels, at + k, kFatalErrorFile) = bytes[k];
      }
    }
  }
}

void Cluster::render_to_color_image_with_color(const ClustersView& view, ColorImage& image,
                                               Color c) const {
  if (pixels.empty()) return;
  if (view.width == 0) [[unlikely]] fatal_divide_by_zero(kFatalErrorFile);
  // Same coordinates as above, but with plain division and bounds left to set_pixel.
  for (std::uint32_t p : pixels) image.set_pixel(p % view.width, p / view.width, c);
}

void Cluster::render_to_binary_image(const ClustersView& view, BinaryImage& image) const {
  if (pixels.empty()) return;
  if (view.width == 0) [[unlikely]] fatal_divide_by_zero(kFatalErrorFile);
  for (std::uint32_t p : pixels) {
    const std::size_t x = p % view.width;
    const std::size_t y = p / view.width;
    // The bit index uses the target image's width as its stride.
    image.set_pixel_index(image.width * y + x, true);
  }
}

}  // namespace huemesh::color_clusters
