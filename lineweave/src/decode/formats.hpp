#pragma once
// Shared by the format decoders: one entry point per format, the size guard and a bounds-checked
// byte cursor. Every decoder returns absent on any input it cannot read in full; none throws for
// bad input (std::bad_alloc only).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "decode/decode.hpp"

namespace lineweave::decode::detail {

using Bytes = std::span<const std::uint8_t>;

// The eight bytes every PNG file starts with (also the mark of a PNG entry inside an ICO file).
inline constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// True when bytes start with prefix.
inline bool starts_with(Bytes bytes, std::string_view prefix) {
  if (bytes.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

// The largest picture the intake accepts, in pixels. Larger declared sizes fail before anything
// of their size is allocated. The fuzz build lowers it (LINEWEAVE_DECODE_MAX_PIXELS), so that a
// memory limit of a few hundred megabytes tells an input that costs more than its size allows
// from a legitimately large picture.
#ifdef LINEWEAVE_DECODE_MAX_PIXELS
inline constexpr std::uint64_t kMaxPixels = LINEWEAVE_DECODE_MAX_PIXELS;
#else
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
#endif

// True when neither side is zero and width × height is at most kMaxPixels (without
// overflowing).
bool within_pixel_limit(std::uint64_t width, std::uint64_t height);

// True when `available` input bytes can describe `units` units of data at most `units_per_byte`
// units per byte: the guard against headers that declare more than their data can hold.
bool data_can_hold(std::uint64_t units, std::uint64_t available, std::uint64_t units_per_byte);

// A zeroed width × height picture; absent outside the pixel limit. Its buffer comes from
// huemesh::reserve_huge, so that a picture of many megabytes is backed by huge pages.
std::optional<RgbaImage> new_image(std::uint64_t width, std::uint64_t height);

// A cursor over bytes; reads past the end fail (return false or absent) and leave it unchanged.
class ByteReader {
 public:
  explicit ByteReader(Bytes bytes) : bytes_(bytes) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  Bytes rest() const { return bytes_.subspan(pos_); }
  bool seek(std::size_t position) {
    if (position > bytes_.size()) return false;
    pos_ = position;
    return true;
  }
  bool skip(std::size_t n) {
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }
  std::optional<Bytes> take(std::size_t n) {
    if (n > remaining()) return std::nullopt;
    Bytes out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  std::optional<std::uint8_t> u8() {
    if (remaining() < 1) return std::nullopt;
    return bytes_[pos_++];
  }
  std::optional<std::uint16_t> u16le() { return uint_of<std::uint16_t, 2, false>(); }
  std::optional<std::uint32_t> u32le() { return uint_of<std::uint32_t, 4, false>(); }
  std::optional<std::uint32_t> u32be() { return uint_of<std::uint32_t, 4, true>(); }

 private:
  // N bytes as an unsigned number, most significant byte first when big_endian.
  template <class T, std::size_t N, bool big_endian>
  std::optional<T> uint_of() {
    if (remaining() < N) return std::nullopt;
    T v = 0;
    for (std::size_t i = 0; i < N; ++i) {
      const std::uint8_t byte = bytes_[pos_ + (big_endian ? i : N - 1 - i)];
      v = static_cast<T>((v << 8) | byte);
    }
    pos_ += N;
    return v;
  }

  Bytes bytes_;
  std::size_t pos_ = 0;
};

std::optional<RgbaImage> decode_png(Bytes bytes);
std::optional<RgbaImage> decode_jpeg(Bytes bytes);
std::optional<RgbaImage> decode_gif(Bytes bytes);
std::optional<RgbaImage> decode_webp(Bytes bytes);
std::optional<RgbaImage> decode_pnm(Bytes bytes);
std::optional<RgbaImage> decode_tiff(Bytes bytes);
std::optional<RgbaImage> decode_tga(Bytes bytes);
std::optional<RgbaImage> decode_dds(Bytes bytes);
std::optional<RgbaImage> decode_bmp(Bytes bytes);
std::optional<RgbaImage> decode_ico(Bytes bytes);
std::optional<RgbaImage> decode_hdr(Bytes bytes);
std::optional<RgbaImage> decode_farbfeld(Bytes bytes);

}  // namespace lineweave::decode::detail
