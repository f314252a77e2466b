#pragma once
// Shared by the formats: the row that says all the intake knows of a format, the parts of each
// format that its own file defines (png.cpp, jpeg.cpp, ...), the size guard and a bounds-checked
// byte cursor. Every decoder returns absent on any input it cannot read in full; none throws for
// bad input (std::bad_alloc only).

#include <algorithm>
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

// One RGB level of a CMYK colour, from the ink of its colour and the black ink, each 0 (none) to
// 255 (full): the light both let through, (255 - ink) × (255 - black) / 255, rounded to the
// nearest level (the quotient is never halfway). Every format converts CMYK with it.
constexpr std::uint8_t cmyk_to_rgb_level(unsigned ink, unsigned black) {
  return static_cast<std::uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}

// A zeroed width × height picture; absent outside the pixel limit. Its buffer comes from
// huemesh::reserve_huge, so that a picture of many megabytes is backed by huge pages.
std::optional<RgbaImage> new_image(std::uint64_t width, std::uint64_t height);

// Reverses each row of the picture in place: for pictures stored right to left.
void mirror_rows(RgbaImage& image);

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
  // The same from `position` on, the cursor left where it was; absent past the end.
  std::optional<std::uint8_t> u8_at(std::size_t position) const { return at(position).u8(); }
  std::optional<std::uint16_t> u16le_at(std::size_t position) const {
    return at(position).u16le();
  }
  std::optional<std::uint32_t> u32le_at(std::size_t position) const {
    return at(position).u32le();
  }
  std::optional<std::uint32_t> u32be_at(std::size_t position) const {
    return at(position).u32be();
  }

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

  // A cursor at `position`, or at the end when that is past it (where every read fails).
  ByteReader at(std::size_t position) const {
    ByteReader r(bytes_);
    r.pos_ = std::min(position, bytes_.size());
    return r;
  }

  Bytes bytes_;
  std::size_t pos_ = 0;
};

// Room left after the data a header declares, for what a bound computed from it may have missed
// (a colour map's padding, a footer): small beside any file worth the care.
inline constexpr std::uint64_t kSlackBytes = 1 << 16;

// A regular file that the intake reads: its size, its first bytes (kHeadBytes, or the whole file
// when it is shorter), and reads at any offset, for the header readers of partial reads.
class OpenFile {
 public:
  static constexpr std::size_t kHeadBytes = 24;

  OpenFile(int fd, std::uint64_t size, Bytes head) : fd_(fd), size_(size), head_(head) {}
  std::uint64_t size() const { return size_; }
  Bytes head() const { return head_; }
  // Reads data.size() bytes at offset; false when the system refuses or the file ends first.
  bool read_at(std::span<std::uint8_t> data, std::uint64_t offset) const;

 private:
  int fd_;
  std::uint64_t size_;
  Bytes head_;
};

// All the intake knows of one image format: one row of the format table (kFormats in
// decode.cpp), whose functions the format's own file defines.
struct FormatRow {
  Format format;
  // The words that name it (img_format words, file extensions), in lower case, one space apart.
  std::string_view words;
  // True when the leading bytes (up to 16) are the format's signature; the table's order is the
  // order in which the signatures are tested.
  bool (*signature)(Bytes leading);
  // False when a file starting with these bytes (OpenFile::kHeadBytes at most) cannot decode,
  // whatever follows: such a file is refused before the rest of it is read.
  bool (*head_can_decode)(Bytes head);
  // How many bytes of the file the decoder can use, as far as the header shows without reading
  // much: 0 when the declared picture is beyond the pixel limit or the file's structure is
  // already broken (the decoder would refuse it), fewer than the file's size where nothing
  // after the declared data is ever read, else the file's size.
  std::uint64_t (*usable_bytes)(const OpenFile& file);
  // The whole picture as 8-bit RGBA; absent when the data does not decode.
  std::optional<RgbaImage> (*decode)(Bytes bytes);
};

// The parts of a row shared by formats: no signature (recognised by its word alone), any head or
// none (no file of a format without a decoder is worth reading), the whole file usable (data
// that can run on for any length), and no decoder. Where a format's signature is all that its
// decoder needs to see first, it serves as its head test too.
bool no_signature(Bytes leading);
bool any_head(Bytes head);
bool no_head(Bytes head);
std::uint64_t whole_file(const OpenFile& file);
std::optional<RgbaImage> no_decoder(Bytes bytes);

// Each format's parts, defined in its own file; decode_* also serve the formats that embed another
// (an ICO's PNG entries).
bool png_signature(Bytes leading);
std::uint64_t png_usable_bytes(const OpenFile& file);
std::optional<RgbaImage> decode_png(Bytes bytes);

bool jpeg_signature(Bytes leading);
bool jpeg_head_can_decode(Bytes head);
std::optional<RgbaImage> decode_jpeg(Bytes bytes);

bool gif_signature(Bytes leading);
bool gif_head_can_decode(Bytes head);
std::optional<RgbaImage> decode_gif(Bytes bytes);

bool webp_signature(Bytes leading);
bool webp_head_can_decode(Bytes head);
std::uint64_t webp_usable_bytes(const OpenFile& file);
std::optional<RgbaImage> decode_webp(Bytes bytes);

bool pnm_signature(Bytes leading);
std::optional<RgbaImage> decode_pnm(Bytes bytes);

bool tiff_signature(Bytes leading);
bool tiff_head_can_decode(Bytes head);
std::optional<RgbaImage> decode_tiff(Bytes bytes);

std::uint64_t tga_usable_bytes(const OpenFile& file);
std::optional<RgbaImage> decode_tga(Bytes bytes);

bool dds_signature(Bytes leading);
std::optional<RgbaImage> decode_dds(Bytes bytes);

bool bmp_signature(Bytes leading);
std::uint64_t bmp_usable_bytes(const OpenFile& file);
std::optional<RgbaImage> decode_bmp(Bytes bytes);

bool ico_signature(Bytes leading);
std::optional<RgbaImage> decode_ico(Bytes bytes);

bool hdr_signature(Bytes leading);
bool hdr_head_can_decode(Bytes head);
std::optional<RgbaImage> decode_hdr(Bytes bytes);

bool farbfeld_signature(Bytes leading);
std::uint64_t farbfeld_usable_bytes(const OpenFile& file);
std::optional<RgbaImage> decode_farbfeld(Bytes bytes);

bool avif_signature(Bytes leading);

}  // namespace lineweave::decode::detail
