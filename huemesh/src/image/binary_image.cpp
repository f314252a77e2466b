/*
 * Stores a one-bit image as a bit vector in row-major order, pixel (x, y) at bit y * width + x,
 * and builds on that layout: pixel access, the bounding rectangle, cropping, centring, pasting,
 * rotation, and conversion to a colour image and to text. It also forwards to the clustering,
 * skeleton and set-operation modules. Reads go through read_bit, so a pixel beyond the storage
 * raises the absent-value error, and each error raised here carries kFatalErrorFile. The plain
 * accessors check only against the storage length; only the _safe ones compare coordinates with
 * width and height.
 */
#include "huemesh/image/binary_image.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "bit_rows.hpp"
#include "huemesh/clusters.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/image/binary_image_set.hpp"
#include "huemesh/image/color_image.hpp"
#include "huemesh/shape/skeleton.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

// The source name that FatalError::file reports for errors raised here; the set-operation module
// reports the same name.
constexpr const char* kFatalErrorFile = "src/image/binary_image";

// Checks the index against the storage length before the unchecked read, so any index beyond the
// bits raises the absent-value error instead of reading outside the vector.
bool read_bit(const BitVector& bits, std::size_t index) {
  if (index >= bits.len()) [[unlikely]] fatal_absent(kFatalErrorFile);
  return bits.get_unchecked(index);
}

std::size_t point_index(PointI32 p, std::size_t width) noexcept {
  // Sign-extended coordinates in wrapping 64-bit arithmetic: negative ones give huge indices.
  const auto x = static_cast<std::uint64_t>(static_cast<std::int64_t>(p.x));
  const auto y = static_cast<std::uint64_t>(static_cast<std::int64_t>(p.y));
  // With wrapping, a negative x with a positive y lands on the row above: (-1, 1) at width 4 gives
  // index 3, pixel (3, 0).
  return static_cast<std::size_t>(y * width + x);
}

bool inside(const BinaryImage& image, std::int32_t x, std::int32_t y) noexcept {
  return x >= 0 && y >= 0 && x < static_cast<std::int32_t>(image.width) &&
         y < static_cast<std::int32_t>(image.height);
}

// Fails with "capacity overflow" when width * height does not fit in size_t; a width of 0 gives 0
// for any height.
std::size_t pixel_count(std::size_t width, std::size_t height) {
  if (width != 0 && height > std::numeric_limits<std::size_t>::max() / width) {
    fatal("capacity overflow", kFatalErrorFile);
  }
  return width * height;
}

// Whole number nearest to v, halves away from zero.
double nearest(double v) noexcept { return std::round(v); }

}  // namespace

BinaryImage BinaryImage::new_w_h(std::size_t width, std::size_t height) {
  return {BitVector::from_elem(pixel_count(width, height), false), width, height};
}

// The size is computed, and may fail, before width and height change, so a failing size leaves
// both as they were.
void BinaryImage::reset_w_h(std::size_t new_width, std::size_t new_height) {
  pixels.assign_clear(pixel_count(new_width, new_height));
  width = new_width;
  height = new_height;
}

// x is not compared with width: at width 4, (5, 0) reads index 5, which is pixel (1, 1); only an
// index past the storage fails.
bool BinaryImage::get_pixel(std::size_t x, std::size_t y) const {
  return read_bit(pixels, y * width + x);
}

void BinaryImage::set_pixel(std::size_t x, std::size_t y, bool value) {
  pixels.set(y * width + x, value);
}

bool BinaryImage::get_pixel_at(PointI32 p) const { return read_bit(pixels, point_index(p, width)); }

void BinaryImage::set_pixel_at(PointI32 p, bool value) { pixels.set(point_index(p, width), value); }

void BinaryImage::set_pixel_index(std::size_t index, bool value) { pixels.set(index, value); }

// Outside the image this returns false instead of failing.
bool BinaryImage::get_pixel_safe(std::int32_t x, std::int32_t y) const {
  if (!inside(*this, x, y)) return false;
  // Inside the image the read is get_pixel's, and so is its failure on storage that falls short.
  return read_bit(pixels, static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x));
}

// Returns whether a pixel was written; coordinates outside the image change nothing.
bool BinaryImage::set_pixel_safe(std::int32_t x, std::int32_t y, bool value) {
  if (!inside(*this, x, y)) return false;
  pixels.set(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x), value);
  return true;
}

BoundingRect BinaryImage::bounding_rect() const {
  // Fails on an overflowing size or short storage; 0 for an image without pixels, so the loop
  // below does not run.
  const std::size_t n = bit_rows::scanned_pixel_count(*this, kFatalErrorFile);
  // The union of one-pixel rectangles is the rectangle of the extreme set pixels; scan the
  // blocks rather than the pixels.
  BoundingRect rect;
  bool any = false;
  std::size_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  const auto blocks = pixels.blocks();
  for (std::size_t b = 0; b * 32 < n; ++b) {
    std::uint32_t word = blocks[b];
    // Masks off the bits past the last pixel in a partial final block: with n = 40, block 1 keeps
    // its low 8 bits.
    if (b * 32 + 32 > n) word &= (1u << (n - b * 32)) - 1;
    while (word != 0) {
      const std::size_t i = b * 32 + static_cast<std::size_t>(std::countr_zero(word));
      word &= word - 1;
      const std::size_t x = i % width;
      const std::size_t y = i / width;
      if (!any) {
        min_x = max_x = x;
        min_y = max_y = y;
        any = true;
      } else {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        // Set bits come in ascending index order, so y never decreases: the first bit fixes min_y
        // and the latest one is max_y.
        max_y = y;
      }
    }
  }
  // With no set pixel the rectangle stays default-constructed.
  if (!any) return rect;
  rect.left = static_cast<std::int32_t>(min_x);
  rect.top = static_cast<std::int32_t>(min_y);
  // Right and bottom lie one past the last set pixel; the wrapping add keeps the step from
  // overflowing at the largest 32-bit coordinate.
  rect.right = wrapping_add(static_cast<std::int32_t>(max_x), 1);
  rect.bottom = wrapping_add(static_cast<std::int32_t>(max_y), 1);
  return rect;
}

BinaryImage BinaryImage::crop_with_rect(const BoundingRect& rect) const {
  const auto w = static_cast<std::size_t>(static_cast<std::int64_t>(rect.right) - rect.left);
  const auto h = static_cast<std::size_t>(static_cast<std::int64_t>(rect.bottom) - rect.top);
  BinaryImage out = new_w_h(w, h);
  // An empty or inverted rectangle copies nothing. Source pixels outside the storage fail through
  // read_bit.
  if (rect.top < rect.bottom && rect.left < rect.right) {
    for (std::int64_t y = rect.top; y < rect.bottom; ++y) {
      for (std::int64_t x = rect.left; x < rect.right; ++x) {
        const auto src = static_cast<std::size_t>(
            wrapping_add(wrapping_mul(y, static_cast<std::int64_t>(width)), x));
        if (read_bit(pixels, src)) {
          out.pixels.set(static_cast<std::size_t>(y - rect.top) * w +
                             static_cast<std::size_t>(x - rect.left),
                         true);
        }
      }
    }
  }
  return out;
}

BinaryImage BinaryImage::uncrop(std::size_t new_width, std::size_t new_height) const {
  check(new_width >= width && new_height >= height,
        "new_width >= self.width && new_height >= self.height", kFatalErrorFile);
  BinaryImage out = new_w_h(new_width, new_height);
  // Centres the image, and an odd margin puts the extra pixel right and below: width 3 into 6
  // gives ox = 1.
  const std::size_t ox = (new_width - width) / 2;
  const std::size_t oy = (new_height - height) / 2;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      if (get_pixel(x, y)) out.set_pixel(ox + x, oy + y, true);
    }
  }
  return out;
}

// Only sets pixels and never clears them, so the paste ORs other into this image. The offset is
// sign-extended and the index wraps, with no clipping against this image's width.
void BinaryImage::paste_from(const BinaryImage& other, PointI32 offset) {
  const auto ox = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset.x));
  const auto oy = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset.y));
  for (std::size_t y = 0; y < other.height; ++y) {
    for (std::size_t x = 0; x < other.width; ++x) {
      if (other.get_pixel(x, y)) {
        pixels.set(static_cast<std::size_t>((oy + y) * width + ox + x), true);
      }
    }
  }
}

BinaryImage BinaryImage::rotate(double angle) const {
  const double sin_a = std::sin(angle);
  const double cos_a = std::cos(angle);
  const double w = static_cast<double>(width);
  const double h = static_cast<double>(height);
  // The new size bounds the rotated rectangle: 10 x 4 turned by pi/2 has cos near 0 and sin 1,
  // giving 4 x 10.
  const auto new_w = saturating_cast<std::size_t>(nearest(w * std::fabs(cos_a) + h * std::fabs(sin_a)));
  const auto new_h = saturating_cast<std::size_t>(nearest(h * std::fabs(cos_a) + w * std::fabs(sin_a)));
  BinaryImage out = new_w_h(new_w, new_h);
  const double nw = static_cast<double>(new_w);
  const double nh = static_cast<double>(new_h);
  // The size change is cut to 32 bits and read as signed, so a shrink gives a negative margin: 4 -
  // 10 gives -6.
  const auto ew = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(new_w - width)));
  const auto eh = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(new_h - height)));
  const auto sw = static_cast<std::int32_t>(width);
  const auto sh = static_cast<std::int32_t>(height);
  for (std::size_t y = 0; y < new_h; ++y) {
    for (std::size_t x = 0; x < new_w; ++x) {
      const double dx = static_cast<double>(x) - nw * 0.5;
      const double dy = static_cast<double>(y) - nh * 0.5;
      // Maps each output pixel back through the inverse rotation about the centres to its nearest
      // source pixel. nw / 2 - ew / 2 is the source centre: 2 + 3 = 5 = 10 / 2 in the example.
      const auto sx = saturating_cast<std::int32_t>(
          nearest(cos_a * dx + sin_a * dy + nw * 0.5 - ew * 0.5));
      const auto sy = saturating_cast<std::int32_t>(
          nearest(cos_a * dy - sin_a * dx + nh * 0.5 - eh * 0.5));
      // Output pixels whose source falls outside the image stay clear.
      if (0 <= sx && sx < sw && 0 <= sy && sy < sh &&
          get_pixel(static_cast<std::size_t>(sx), static_cast<std::size_t>(sy))) {
        out.set_pixel(x, y, true);
      }
    }
  }
  return out;
}

ColorImage BinaryImage::to_color_image() const {
  ColorImage out = ColorImage::new_w_h(width, height);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      out.set_pixel(x, y, get_pixel(x, y) ? Color{0, 0, 0, 255} : Color{255, 255, 255, 255});
    }
  }
  return out;
}

// Inverts whole bytes, so the clear padding bits of the last byte come back set; width and height
// stay as they were.
BinaryImage BinaryImage::negative() const {
  std::vector<std::uint8_t> bytes = pixels.to_bytes();
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
  return {BitVector::from_bytes(bytes), width, height};
}

// Writes '*' for a set pixel and '-' for a clear one, with each row ending in '\n', so the reserve
// is exact.
std::string BinaryImage::to_string() const {
  std::string out;
  out.reserve((width + 1) * height);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) out += get_pixel(x, y) ? '*' : '-';
    out += '\n';
  }
  return out;
}

// Parses the text that to_string writes. A trailing '\n' adds no empty row, because the loop stops
// once start reaches the end, and one '\r' before each '\n' is dropped.
BinaryImage BinaryImage::from_string(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = nl + 1;
  }
  // Width comes from the first line; a shorter line leaves the rest of its row clear, and any
  // character other than '*' gives a clear pixel.
  const std::size_t width = lines.empty() ? 0 : lines.front().size();
  BinaryImage out = new_w_h(width, lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    for (std::size_t j = 0; j < lines[k].size(); ++j) {
      out.pixels.set(k * width + j, lines[k][j] == '*');
    }
  }
  return out;
}

// Forwards to the modules that hold the code.

clusters::Clusters BinaryImage::to_clusters(bool connect_diagonal) const {
  return clusters::to_clusters(*this, connect_diagonal);
}

clusters::RunClusters BinaryImage::to_run_clusters() const {
  return clusters::to_run_clusters(*this);
}

std::pair<BinaryImage, SampleStat> BinaryImage::to_skeleton() const {
  return skeleton::to_skeleton(*this);
}

BinaryImage BinaryImage::diff(const BinaryImage& a, const BinaryImage& b) {
  return binary_image_set::diff(a, b);
}

BinaryImage BinaryImage::union_(const BinaryImage& a, const BinaryImage& b) {
  return binary_image_set::union_(a, b);
}

BinaryImage BinaryImage::intersect(const BinaryImage& a, const BinaryImage& b) {
  return binary_image_set::intersect(a, b);
}

// Counts the differing pixels from the XOR blocks directly, without building the difference image;
// the two sizes must match.
std::size_t BinaryImage::diff_and_count(const BinaryImage& a, const BinaryImage& b) {
  return binary_image_set::diff_and_count(a, b);
}

// The result is s larger in each dimension, with each set pixel stamped as a disc of radius s / 2;
// s below 2 gives a blank image.
BinaryImage BinaryImage::stroke(std::uint32_t s) const {
  return binary_image_set::stroke(*this, s);
}

// Sums a score over the 4-connected clusters, stopping once the sum reaches threshold *
// reference_area * width, then divides by reference_area * width. Either factor being zero is
// fatal.
std::size_t BinaryImage::significance(std::size_t reference_area, std::uint32_t threshold) const {
  return binary_image_set::significance(*this, reference_area, threshold);
}

// Scores the XOR of the two images against a's area with no early stop, then truncates the result
// to 32 bits.
std::uint32_t BinaryImage::clustered_diff(const BinaryImage& a, const BinaryImage& b) {
  return binary_image_set::clustered_diff(a, b);
}

}  // namespace huemesh
