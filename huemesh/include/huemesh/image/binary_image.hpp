#pragma once
// One-bit image: pixel (x, y) is bit y * width + x of a bit vector; a set bit is a pixel of the
// shape.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "huemesh/bound.hpp"
#include "huemesh/image/bit_vector.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

struct ColorImage;
struct SampleStat;
namespace clusters {
struct Clusters;
struct RunClusters;
}

// The members down to from_string are this module's own (binary_image.cpp); the groups after
// it forward to the modules that hold the code.
struct BinaryImage {
  BitVector pixels;
  std::size_t width = 0;
  std::size_t height = 0;

  friend bool operator==(const BinaryImage&, const BinaryImage&) = default;

  // width * height clear bits.
  static BinaryImage new_w_h(std::size_t width, std::size_t height);
  // Becomes new_w_h(width, height) in the storage it has where that is large enough, so that
  // one image after another can be drawn without a fresh allocation each. Fatal as new_w_h.
  void reset_w_h(std::size_t new_width, std::size_t new_height);

  // Bit y * width + x; only the bit index is tested, so x beyond the width reads the next row.
  // Fatal: the absent-value error at or beyond the bit count.
  bool get_pixel(std::size_t x, std::size_t y) const;
  // Fatal: "index out of bounds: <index> >= <bit count>".
  void set_pixel(std::size_t x, std::size_t y, bool value);
  // Index p.y * width + p.x with the coordinates sign-extended (wrapping 64-bit arithmetic).
  bool get_pixel_at(PointI32 p) const;
  void set_pixel_at(PointI32 p, bool value);
  void set_pixel_index(std::size_t index, bool value);
  // False (or nothing written) outside the image, the size taken as signed 32-bit values;
  // inside it, get_pixel and set_pixel with their failures on storage that falls short.
  bool get_pixel_safe(std::int32_t x, std::int32_t y) const;
  bool get_pixel_at_safe(PointI32 p) const { return get_pixel_safe(p.x, p.y); }
  bool set_pixel_safe(std::int32_t x, std::int32_t y, bool value);
  bool set_pixel_at_safe(PointI32 p, bool value) { return set_pixel_safe(p.x, p.y, value); }

  // Unchecked bit access for loops that proved their bounds.
  bool get_pixel_unchecked(std::size_t x, std::size_t y) const noexcept {
    return pixels.get_unchecked(y * width + x);
  }
  void set_pixel_unchecked(std::size_t x, std::size_t y, bool value) noexcept {
    pixels.set_unchecked(y * width + x, value);
  }

  // Number of set bits over the whole bit count.
  std::size_t area() const noexcept { return pixels.count_ones(); }
  // Rectangle of the set pixels; (0, 0, 0, 0) when there are none.
  BoundingRect bounding_rect() const;
  BinaryImage crop() const { return crop_with_rect(bounding_rect()); }
  // The pixels inside rect (which must lie inside the image) as an image of the rect's size.
  BinaryImage crop_with_rect(const BoundingRect& rect) const;
  // This image centred in a larger one. Fatal: "assertion failed: new_width >= self.width &&
  // new_height >= self.height" for a smaller size.
  BinaryImage uncrop(std::size_t new_width, std::size_t new_height) const;
  // Sets the pixels of other at offset; never clears.
  void paste_from(const BinaryImage& other, PointI32 offset);
  // Rotation by angle radians about the image centre, nearest-neighbour.
  BinaryImage rotate(double angle) const;
  // Set pixels black, clear pixels white, all opaque.
  ColorImage to_color_image() const;
  // Every pixel inverted through the byte form; the bit count rounds up to a multiple of 8 and
  // the added bits are set.
  BinaryImage negative() const;

  // Text form: one line per row, "*" set and "-" clear, "\n" after every row.
  std::string to_string() const;
  // Reads the text form ("\r\n" accepted). Fatal: the bit-write bounds error when a line runs
  // beyond the last bit.
  static BinaryImage from_string(std::string_view text);

  // The operations below belong to other modules: each group names the header that declares
  // the free function holding the code (in the source file of the same name). The members are
  // one-line forwards, defined in binary_image.cpp.

  // huemesh/clusters.hpp: clusters::to_clusters and clusters::to_run_clusters.
  //
  // The connected shapes of the set pixels, 4-connected, or 8-connected with connect_diagonal,
  // in the order the scan created them. Fatal: "overflow" when the labels run out.
  clusters::Clusters to_clusters(bool connect_diagonal) const;
  // The same shapes as to_clusters(false), in the same order, each held as its runs of pixels.
  // Fatal: "overflow" exactly where to_clusters(false) runs out of labels.
  clusters::RunClusters to_run_clusters() const;

  // huemesh/shape/skeleton.hpp: skeleton::to_skeleton.
  //
  // The skeleton: every pixel that is the middle of its shortest straight run (horizontal,
  // vertical or diagonal) and either lies off the boundary or is one pixel thin, without the
  // isolated ones; beside it the stroke widths (shortest run lengths) of its pixels, in row
  // order. Fatal: "image too large: width=<width>, height=<height>" above 65535 either way.
  std::pair<BinaryImage, SampleStat> to_skeleton() const;

  // huemesh/image/binary_image_set.hpp: the set operations and scores of the same names, with
  // their contracts and fatal errors.
  //
  // a exclusive-or b, a or b, a and b; the result has a's width and height and a's bit count
  // rounded up to a multiple of 8. Fatal: the size assertions for images of different sizes.
  static BinaryImage diff(const BinaryImage& a, const BinaryImage& b);
  static BinaryImage union_(const BinaryImage& a, const BinaryImage& b);
  static BinaryImage intersect(const BinaryImage& a, const BinaryImage& b);
  // The number of bits set in diff(a, b), without building it.
  static std::size_t diff_and_count(const BinaryImage& a, const BinaryImage& b);
  // Every set pixel stamped with a disc of diameter s, in an image s larger each way.
  BinaryImage stroke(std::uint32_t s) const;
  // How much the image's 4-connected shapes weigh against a reference area.
  std::size_t significance(std::size_t reference_area, std::uint32_t threshold) const;
  // significance of diff(a, b) against a's area.
  static std::uint32_t clustered_diff(const BinaryImage& a, const BinaryImage& b);
};

}  // namespace huemesh
