// BMP: uncompressed and bit-field pictures of 1 to 32 bits a pixel through stb_image; run-length
// compressed ones (RLE8, RLE4), which stb_image does not read, here.
#define STBI_ONLY_BMP
#include "decode/stb_image_one_format.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace lineweave::decode::detail {
namespace {

constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;

// What the headers of a run-length compressed bitmap say.
struct RleBitmap {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool top_down = false;  // a negative height: rows top to bottom
  bool rle4 = false;
  std::array<std::uint8_t, 4 * 256> palette{};  // r, g, b, a of each index; black where unlisted
  Bytes data;
};

// The headers of a run-length compressed bitmap; absent for any other bitmap (or broken headers).
std::optional<RleBitmap> read_rle_headers(Bytes bytes) {
  ByteReader r(bytes);
  if (!starts_with(bytes, "BM") || !r.skip(10)) return std::nullopt;
  const auto data_offset = r.u32le();
  const auto header_size = r.u32le();
  const auto w = r.u32le();
  const auto h = r.u32le();
  const auto planes = r.u16le();
  const auto bits = r.u16le();
  const auto compression = r.u32le();
  if (!data_offset || !header_size || !w || !h || !planes || !bits || !compression ||
      *header_size < 40) {
    return std::nullopt;
  }
  const bool rle8 = *compression == kRle8 && *bits == 8;
  const bool rle4 = *compression == kRle4 && *bits == 4;
  if (!rle8 && !rle4) return std::nullopt;
  if (!r.skip(12)) return std::nullopt;  // image size, resolution
  const auto colours_used = r.u32le();
  if (!colours_used || *colours_used > 65536) return std::nullopt;

  RleBitmap bitmap;
  bitmap.rle4 = rle4;
  const auto width = static_cast<std::int32_t>(*w);
  const auto height = static_cast<std::int32_t>(*h);
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  bitmap.width = static_cast<std::uint64_t>(width);
  bitmap.top_down = height < 0;
  bitmap.height = static_cast<std::uint64_t>(height < 0 ? -height : height);
  if (!within_pixel_limit(bitmap.width, bitmap.height)) return std::nullopt;

  // The palette follows the header: blue, green, red and a reserved byte per entry.
  const std::uint32_t listed = *colours_used != 0 ? *colours_used : (1u << *bits);
  if (!r.seek(std::uint64_t{14} + *header_size)) return std::nullopt;
  const std::optional<Bytes> table = r.take(std::size_t{listed} * 4);
  if (!table) return std::nullopt;
  for (std::size_t i = 0; i < 256; ++i) {
    std::uint8_t* out = bitmap.palette.data() + i * 4;
    if (i < listed) {
      out[0] = (*table)[i * 4 + 2];
      out[1] = (*table)[i * 4 + 1];
      out[2] = (*table)[i * 4];
    }
    out[3] = 255;
  }
  if (*data_offset > bytes.size()) return std::nullopt;
  bitmap.data = bytes.subspan(*data_offset);
  return bitmap;
}

// Decodes the runs. Pixels the runs never reach (skipped by a delta or an early end of line or
// of the bitmap) keep palette index 0; runs reaching past the right edge are cut there. Absent
// when the data ends before the last row or the end-of-bitmap mark.
std::optional<RgbaImage> decode_rle(const RleBitmap& bitmap) {
  // No floor on the data: an end-of-bitmap mark of two bytes completes a picture of any size,
  // so only the pixel limit bounds these pictures.
  std::optional<RgbaImage> image = new_image(bitmap.width, bitmap.height);
  if (!image) return std::nullopt;
  std::uint8_t* pixels = image->pixels.data();
  for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
    std::copy_n(bitmap.palette.data(), 4, pixels + i);
  }
  std::uint64_t x = 0;
  std::uint64_t row = 0;  // in the order of the data: the bottom row first unless top_down
  const auto put = [&](std::uint8_t index) {
    if (x < bitmap.width && row < bitmap.height) {
      const std::uint64_t y = bitmap.top_down ? row : bitmap.height - 1 - row;
      std::copy_n(bitmap.palette.data() + std::size_t{index} * 4, 4,
                  pixels + (y * bitmap.width + x) * 4);
    }
    ++x;
  };
  ByteReader r(bitmap.data);
  while (row < bitmap.height) {
    const std::optional<std::uint8_t> count = r.u8();
    const std::optional<std::uint8_t> value = r.u8();
    if (!count || !value) return std::nullopt;
    if (*count > 0) {
      // A run of one index, or with RLE4 of two alternating ones.
      for (std::uint8_t i = 0; i < *count && x < bitmap.width; ++i) {
        put(bitmap.rle4 ? static_cast<std::uint8_t>(i % 2 == 0 ? *value >> 4 : *value & 15)
                        : *value);
      }
      continue;
    }
    switch (*value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of bitmap
        return image;
      case 2: {  // move right and up
        const std::optional<std::uint8_t> dx = r.u8();
        const std::optional<std::uint8_t> dy = r.u8();
        if (!dx || !dy) return std::nullopt;
        x += *dx;
        row += *dy;
        break;
      }
      default: {  // literal indices, padded to an even number of bytes
        const std::size_t n = *value;
        const std::size_t bytes = bitmap.rle4 ? (n + 1) / 2 : n;
        const std::optional<Bytes> literal = r.take(bytes + bytes % 2);
        if (!literal) return std::nullopt;
        for (std::size_t i = 0; i < n; ++i) {
          put(bitmap.rle4 ? static_cast<std::uint8_t>(i % 2 == 0 ? (*literal)[i / 2] >> 4
                                                                 : (*literal)[i / 2] & 15)
                          : (*literal)[i]);
        }
        break;
      }
    }
  }
  return image;
}

}  // namespace

std::optional<RgbaImage> decode_bmp(Bytes bytes) {
  if (std::optional<RleBitmap> rle = read_rle_headers(bytes)) return decode_rle(*rle);
  // Uncompressed rows hold at least 8 pixels a byte (1 bit a pixel).
  return stb_decode(bytes, kStbByteCodec, 8);
}

bool bmp_signature(Bytes leading) { return starts_with(leading, "BM"); }

// An uncompressed BMP's rows end where its header says; compressed ones are read whole (runs can
// take any number of bytes). A picture with no pixels is refused by the decoder anyway.
std::uint64_t bmp_usable_bytes(const OpenFile& file) {
  constexpr std::uint64_t kFileHeader = 14;
  constexpr std::uint32_t kCoreHeader = 12;  // OS/2's: 16-bit sizes, no compression
  constexpr std::uint32_t kInfoHeader = 40;  // and the longer ones that extend it
  const std::uint64_t size = file.size();
  std::array<std::uint8_t, 34> bytes{};
  if (size < kFileHeader + kCoreHeader) return size;
  const std::span<std::uint8_t> got = std::span(bytes).first(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size())));
  if (!file.read_at(got, 0)) return size;
  const ByteReader header(got);
  const std::optional<std::uint32_t> data_offset = header.u32le_at(10);
  const std::optional<std::uint32_t> header_size = header.u32le_at(14);
  if (!data_offset || !header_size) return size;
  std::uint64_t width = 0;
  std::uint64_t rows = 0;
  std::uint64_t bits = 0;
  std::uint64_t table_end = 0;  // where the colour table ends, if the header is followed by one
  if (*header_size == kCoreHeader) {
    // Width, height, planes and bits in 16 bits each, rows always bottom up; a colour table of
    // 3-byte entries (blue, green, red) for up to 8 bits a pixel, before the data offset.
    const std::optional<std::uint16_t> w = header.u16le_at(18);
    const std::optional<std::uint16_t> h = header.u16le_at(20);
    const std::optional<std::uint16_t> b = header.u16le_at(24);
    if (!w || !h || !b) return size;
    width = *w;
    rows = *h;
    bits = *b;
    if (bits <= 8) table_end = kFileHeader + kCoreHeader + 3 * (std::uint64_t{1} << bits);
  } else if (*header_size >= kInfoHeader) {
    const std::optional<std::uint32_t> w = header.u32le_at(18);
    const std::optional<std::uint32_t> h = header.u32le_at(22);
    const std::optional<std::uint16_t> b = header.u16le_at(28);
    const std::optional<std::uint32_t> compression = header.u32le_at(30);
    if (!w || !h || !b || !compression) return 0;  // shorter than its header
    width = *w;
    const auto height = static_cast<std::int32_t>(*h);
    rows = height < 0 ? 0 - static_cast<std::uint64_t>(height) : static_cast<std::uint64_t>(height);
    bits = *b;
    if (*compression != 0 && *compression != 3 && *compression != 6) return size;
  } else {
    return 0;  // no decoder takes a header of another size
  }
  if (!within_pixel_limit(width, rows)) return 0;
  const std::uint64_t stride = (width * bits + 31) / 32 * 4;
  const std::uint64_t data_start = std::max<std::uint64_t>(*data_offset, table_end);
  return std::min(size, data_start + stride * rows + kSlackBytes);
}

}  // namespace lineweave::decode::detail
