#pragma once
// Column and row of a pixel index for one picture width, without a division per pixel. The
// neighbour scans and the drawing of layers turn millions of indices into positions, and a
// hardware division costs several times a multiplication; the width is fixed for a whole run,
// so its reciprocal is worked out once.

#include <cstdint>

#include "huemesh/wide_multiply.hpp"

namespace huemesh::color_clusters {

class PixelDivider {
 public:
  // The width must not be 0 (callers check it first and report their own failure).
  explicit PixelDivider(std::uint32_t width) noexcept
      : width_(width),
        // 2^64 / width rounded up: with it, (magic * p) >> 64 is p / width for every 32-bit p
        // and every width of 2 or more. Width 1 would need 2^64, one beyond the type; it is
        // taken care of in quotient().
        magic_(width > 1 ? ~std::uint64_t{0} / width + 1 : 0) {}

  std::uint32_t width() const noexcept { return width_; }

  // p / width, rounded down, as unsigned 32-bit division gives it.
  std::uint32_t quotient(std::uint32_t p) const noexcept {
    if (magic_ == 0) return p;
    return static_cast<std::uint32_t>(mul_high(magic_, p));
  }
  // p mod width.
  std::uint32_t remainder(std::uint32_t p) const noexcept { return p - quotient(p) * width_; }

 private:
  std::uint32_t width_;
  std::uint64_t magic_;
};

}  // namespace huemesh::color_clusters
