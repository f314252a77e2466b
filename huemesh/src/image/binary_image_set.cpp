// Set operations and scores of one-bit images.
#include "huemesh/image/binary_image_set.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "bit_rows.hpp"
#include "huemesh/clusters.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/shape/shape.hpp"
#include "huemesh/shape/skeleton.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh::binary_image_set {
namespace {

// The binary image's name, whose operations these are (see FatalError::file).
constexpr const char* kFatalErrorFile = "src/image/binary_image";

void assert_same_size(const BinaryImage& a, const BinaryImage& b) {
  check_eq(a.width, b.width, kFatalErrorFile);
  check_eq(a.height, b.height, kFatalErrorFile);
}

constexpr std::size_t bytes_for(std::size_t bits) noexcept { return bits / 8 + (bits % 8 != 0); }

// Walks the blocks of a's byte form combined with b's: visit(i, combined) for every 32-bit
// block of the result, whose bit count is a's rounded up to whole bytes. Working on blocks
// gives the same bits as working on bytes: the byte form only pads with clear bits, and a bit
// keeps its position through it. Where b's bytes end, a's bits pass unchanged.
template <class Op, class Visit>
void combine_blocks(const BinaryImage& a, const BinaryImage& b, Op op, Visit&& visit) {
  const auto ab = a.pixels.blocks();
  const auto bb = b.pixels.blocks();
  const std::size_t out_bits = bytes_for(a.pixels.len()) * 8;
  const std::size_t both_bits = std::min(out_bits, bytes_for(b.pixels.len()) * 8);
  const std::size_t blocks = out_bits / 32 + (out_bits % 32 != 0);
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::uint32_t av = i < ab.size() ? ab[i] : 0u;
    const std::uint32_t bv = i < bb.size() ? bb[i] : 0u;
    const std::size_t lo = i * 32;
    const std::uint32_t both = lo >= both_bits ? 0u : bit_rows::low_mask(both_bits - lo);
    visit(i, (op(av, bv) & both) | (av & ~both));
  }
}

template <class Op>
BinaryImage combine(const BinaryImage& a, const BinaryImage& b, Op op) {
  assert_same_size(a, b);
  BitVector out = BitVector::from_elem(bytes_for(a.pixels.len()) * 8, false);
  const auto ob = out.blocks_mut();
  combine_blocks(a, b, op, [&](std::size_t i, std::uint32_t v) { ob[i] = v; });
  return {std::move(out), a.width, a.height};
}

}  // namespace

BinaryImage diff(const BinaryImage& a, const BinaryImage& b) {
  return combine(a, b, [](std::uint32_t x, std::uint32_t y) { return x ^ y; });
}

BinaryImage union_(const BinaryImage& a, const BinaryImage& b) {
  return combine(a, b, [](std::uint32_t x, std::uint32_t y) { return x | y; });
}

BinaryImage intersect(const BinaryImage& a, const BinaryImage& b) {
  return combine(a, b, [](std::uint32_t x, std::uint32_t y) { return x & y; });
}

std::size_t diff_and_count(const BinaryImage& a, const BinaryImage& b) {
  assert_same_size(a, b);
  std::size_t count = 0;
  combine_blocks(
      a, b, [](std::uint32_t x, std::uint32_t y) { return x ^ y; },
      [&](std::size_t, std::uint32_t v) { count += static_cast<std::size_t>(std::popcount(v)); });
  return count;
}

BinaryImage stroke(const BinaryImage& image, std::uint32_t s) {
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  BinaryImage out = BinaryImage::new_w_h(width + s, height + s);
  // Every source pixel is read, so storage that falls short fails even when nothing is drawn.
  if (width != 0 && (height > std::numeric_limits<std::size_t>::max() / width ||
                     image.pixels.len() < width * height)) {
    fatal_absent(kFatalErrorFile);
  }
  const std::int64_t r = s / 2;
  if (r == 0) return out;

  // The disc's row spans: offsets dx from -r to r - 1 pass for each dy where the distance,
  // rounded down, is below r. The distance grows with |dx|, so each row's passing offsets form
  // one run.
  struct Span {
    std::int64_t dy;
    std::int64_t lo;
    std::int64_t hi;
  };
  std::vector<Span> spans;
  for (std::int64_t dy = -r; dy < r; ++dy) {
    std::int64_t lo = 0;
    std::int64_t hi = -1;
    for (std::int64_t dx = -r; dx < r; ++dx) {
      if (std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy))) < static_cast<double>(r)) {
        if (hi < lo) lo = dx;
        hi = dx;
      }
    }
    if (hi >= lo) spans.push_back({dy, lo, hi});
  }

  const auto src = image.pixels.blocks();
  const auto dst = out.pixels.blocks_mut();
  const std::size_t out_width = out.width;
  for (std::size_t y = 0; y < height; ++y) {
    const std::size_t base = y * width;
    for (std::size_t x0 = 0; x0 < width; x0 += 32) {
      std::uint32_t bits =
          bit_rows::load32(src, base + x0) & bit_rows::low_mask(std::min<std::size_t>(32, width - x0));
      while (bits != 0) {
        const std::size_t x = x0 + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        // Every stamped pixel lies inside: x + r + dx lies in [x, x + 2r - 1] and below
        // width + s, and likewise for y.
        for (const Span& span : spans) {
          const auto row = static_cast<std::size_t>(static_cast<std::int64_t>(y) + r + span.dy);
          const auto col = static_cast<std::size_t>(static_cast<std::int64_t>(x) + r + span.lo);
          bit_rows::set_bits(dst, row * out_width + col,
                             static_cast<std::size_t>(span.hi - span.lo + 1));
        }
      }
    }
  }
  return out;
}

std::size_t significance(const BinaryImage& image, std::size_t reference_area,
                         std::uint32_t threshold) {
  // Unsigned 64-bit arithmetic throughout, wrapping on overflow.
  const clusters::Clusters found = clusters::to_clusters(image, false);
  const std::uint64_t denominator = static_cast<std::uint64_t>(reference_area) * image.width;
  const std::uint64_t limit = threshold * denominator;
  std::uint64_t sum = 0;
  for (const clusters::Cluster& cluster : found.clusters) {
    const std::uint64_t n = cluster.points.size();
    const BinaryImage shape = cluster.to_binary_image();
    const std::uint64_t perimeter = Shape::image_boundary_list_transpose(shape, false).size();
    const SampleStat stat = skeleton::to_skeleton(shape).second;
    const auto width_whole = saturating_cast<std::uint64_t>(stat.mean);
    if (perimeter == 0) fatal_divide_by_zero(kFatalErrorFile);
    sum += (n * stat.count * width_whole * 65536) / perimeter;
    if (sum >= limit) break;
  }
  if (denominator == 0) fatal_divide_by_zero(kFatalErrorFile);
  return sum / denominator;
}

std::uint32_t clustered_diff(const BinaryImage& a, const BinaryImage& b) {
  const BinaryImage d = diff(a, b);
  return static_cast<std::uint32_t>(significance(d, a.area(), 4294967295u));
}

}  // namespace huemesh::binary_image_set
