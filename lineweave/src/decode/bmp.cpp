// BMP, read here in full: pictures of 1, 4 and 8 bits a pixel, uncompressed or run-length
// compressed (RLE8, RLE4), and of 16, 24 and 32 bits a pixel, uncompressed or in bit fields,
// under OS/2's 12-byte header or the 40-byte one and the versions that extend it. The pixels
// start at the data offset, whatever lies between the headers and it (a colour table, which any
// depth may carry, or a gap). Every index has a colour: the entries the table lists before the
// data offset, black for the rest, all opaque. Rows run bottom up or, with a negative height,
// top down; every row of an uncompressed picture, padding included, must be there before
// anything of the picture's size is allocated.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {
namespace {

constexpr std::uint64_t kFileHeader = 14;   // "BM", the file's size, reserved, the data offset
constexpr std::uint32_t kCoreHeader = 12;   // OS/2's: 16-bit sizes, no compression
constexpr std::uint32_t kInfoHeader = 40;   // and the longer ones that extend it:
constexpr std::uint32_t kRgbMasksHeader = 52;    // + the red, green and blue masks
constexpr std::uint32_t kAlphaMaskHeader = 56;   // + the alpha mask
constexpr std::uint32_t kV4Header = 108;         // + colour space
constexpr std::uint32_t kV5Header = 124;         // + rendering intent and profile
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::size_t kPaletteSize = 256;  // indices of up to 8 bits

// Red, green, blue and alpha: which bits of a 16- or 32-bit pixel hold each.
using Masks = std::array<std::uint32_t, 4>;

// What the file header and the bitmap header say, OS/2's 12-byte header read as an uncompressed
// one of 40 bytes with its fields widened.
struct Header {
  std::uint32_t data_offset = 0;
  std::uint32_t size = 0;  // of the bitmap header: 12, or 40 and more
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows top to bottom
  std::uint16_t planes = 0;
  std::uint16_t bits = 0;
  std::uint32_t compression = kUncompressed;
  std::uint32_t colours_used = 0;  // 0: as many as the bits can index
  Masks masks{};  // those the header holds (52 bytes and more), else 0
};

// The headers; absent when the file is not a BMP or ends inside them, or the bitmap header is of
// a size that no decoder reads.
std::optional<Header> read_header(Bytes bytes) {
  ByteReader r(bytes);
  if (!starts_with(bytes, "BM") || !r.skip(10)) return std::nullopt;
  const auto data_offset = r.u32le();
  const auto header_size = r.u32le();
  if (!data_offset || !header_size) return std::nullopt;
  Header header;
  header.data_offset = *data_offset;
  header.size = *header_size;
  if (*header_size == kCoreHeader) {
    const auto w = r.u16le();
    const auto h = r.u16le();
    const auto planes = r.u16le();
    const auto bits = r.u16le();
    if (!w || !h || !planes || !bits) return std::nullopt;
    header.width = *w;
    header.height = *h;
    header.planes = *planes;
    header.bits = *bits;
    return header;
  }
  if (*header_size < kInfoHeader) return std::nullopt;
  const auto w = r.u32le();
  const auto h = r.u32le();
  const auto planes = r.u16le();
  const auto bits = r.u16le();
  const auto compression = r.u32le();
  if (!w || !h || !planes || !bits || !compression || !r.skip(12)) return std::nullopt;
  const auto colours_used = r.u32le();  // after the image size and the resolution
  if (!colours_used || !r.skip(4)) return std::nullopt;  // and before the important colours
  header.width = static_cast<std::int32_t>(*w);
  header.height = static_cast<std::int32_t>(*h);
  header.planes = *planes;
  header.bits = *bits;
  header.compression = *compression;
  header.colours_used = *colours_used;
  // The masks that follow in the longer headers; an alpha mask from 56 bytes on.
  const std::size_t masks = *header_size >= kAlphaMaskHeader  ? 4
                            : *header_size >= kRgbMasksHeader ? 3
                                                              : 0;
  for (std::size_t i = 0; i < masks; ++i) {
    const auto mask = r.u32le();
    if (!mask) return std::nullopt;
    header.masks[i] = *mask;
  }
  return header;
}

// The picture's size and row order.
struct Geometry {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool top_down = false;
};

// Absent for a width of 0 or less, a height of 0 (or of -2^31, which has no positive
// counterpart) and beyond the pixel limit.
std::optional<Geometry> geometry(const Header& header) {
  if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN) return std::nullopt;
  Geometry g;
  g.width = static_cast<std::uint64_t>(header.width);
  g.top_down = header.height < 0;
  g.height = static_cast<std::uint64_t>(header.height < 0 ? -header.height : header.height);
  if (!within_pixel_limit(g.width, g.height)) return std::nullopt;
  return g;
}

// Bytes of one uncompressed row: `bits` a pixel, padded to a multiple of 4. Within the pixel limit
// nothing here overflows.
std::uint64_t row_stride(std::uint64_t width, std::uint64_t bits) {
  return (width * bits + 31) / 32 * 4;
}

// An uncompressed picture's rows: `stride` bytes each (padded to 4) from the data offset, all of
// them there. Absent when the data offset lies before `data_start` (inside the headers) or the
// file ends before the last row's padding does: a picture that its data cannot hold is refused
// before anything of its size is allocated. Within the pixel limit nothing here overflows.
std::optional<Bytes> uncompressed_rows(const Header& header, const Geometry& g,
                                       std::uint64_t data_start, std::uint64_t stride,
                                       Bytes bytes) {
  if (header.data_offset < data_start || header.data_offset > bytes.size()) return std::nullopt;
  const Bytes data = bytes.subspan(header.data_offset);
  const std::uint64_t size = stride * g.height;
  if (size > data.size()) return std::nullopt;
  return data.first(static_cast<std::size_t>(size));
}

// r, g, b and a of each index.
using Palette = std::array<std::uint8_t, 4 * kPaletteSize>;

// The colour table of a picture of 1, 4 or 8 bits a pixel, uncompressed or run-length: it sits
// between the headers and the data offset, `entry_size` bytes an entry (blue, green, red, and a
// reserved byte but in OS/2's table), as many entries as the header lists (all that the bits can
// index when it lists 0) as far as that room allows, 256 at most. An index beyond them is black,
// every colour opaque: a table is never read on into the pixel data. Absent when the data offset
// lies inside the headers or beyond the file, or leaves room for no entry.
std::optional<Palette> read_palette(const Header& header, Bytes bytes) {
  const std::uint64_t table_start = kFileHeader + header.size;
  if (header.data_offset < table_start || header.data_offset > bytes.size()) return std::nullopt;
  const std::size_t entry_size = header.size == kCoreHeader ? 3 : 4;
  const std::uint64_t room = (header.data_offset - table_start) / entry_size;
  const std::uint64_t wanted =
      header.colours_used != 0 ? header.colours_used : std::uint64_t{1} << header.bits;
  const auto listed =
      static_cast<std::size_t>(std::min({wanted, room, std::uint64_t{kPaletteSize}}));
  if (listed == 0) return std::nullopt;
  const Bytes table = bytes.subspan(static_cast<std::size_t>(table_start), listed * entry_size);
  Palette palette{};
  for (std::size_t i = 0; i < kPaletteSize; ++i) {
    std::uint8_t* out = palette.data() + i * 4;
    if (i < listed) {
      out[0] = table[i * entry_size + 2];
      out[1] = table[i * entry_size + 1];
      out[2] = table[i * entry_size];
    }
    out[3] = 255;
  }
  return palette;
}

// An uncompressed picture of 1, 4 or 8 bits a pixel, with what it needs checked.
struct PaletteBitmap {
  Geometry geometry;
  unsigned bits = 0;
  Palette palette{};
  std::uint64_t stride = 0;
  Bytes rows;
};

bool is_palette_bitmap(const Header& header) {
  return header.compression == kUncompressed &&
         (header.bits == 1 || header.bits == 4 || header.bits == 8);
}

// Absent when the header is broken, the table has no entry, or the rows are not all there.
std::optional<PaletteBitmap> read_palette_bitmap(const Header& header, Bytes bytes) {
  const std::optional<Geometry> g = geometry(header);
  if (!g || header.planes != 1) return std::nullopt;
  const std::optional<Palette> palette = read_palette(header, bytes);
  if (!palette) return std::nullopt;
  PaletteBitmap bitmap;
  bitmap.geometry = *g;
  bitmap.bits = header.bits;
  bitmap.palette = *palette;
  bitmap.stride = row_stride(g->width, header.bits);
  const std::optional<Bytes> rows =
      uncompressed_rows(header, *g, kFileHeader + header.size, bitmap.stride, bytes);
  if (!rows) return std::nullopt;
  bitmap.rows = *rows;
  return bitmap;
}

// Each row's indices, packed from the high bits of each byte down, to colours.
std::optional<RgbaImage> decode_palette(const PaletteBitmap& bitmap) {
  const Geometry& g = bitmap.geometry;
  std::optional<RgbaImage> image = new_image(g.width, g.height);
  if (!image) return std::nullopt;
  const unsigned mask = (1u << bitmap.bits) - 1;
  const unsigned per_byte = 8 / bitmap.bits;
  for (std::uint64_t row = 0; row < g.height; ++row) {
    const std::uint8_t* in = bitmap.rows.data() + row * bitmap.stride;
    const std::uint64_t y = g.top_down ? row : g.height - 1 - row;
    std::uint8_t* out = image->pixels.data() + y * g.width * 4;
    for (std::uint64_t x = 0; x < g.width; ++x) {
      const unsigned shift = bitmap.bits * (per_byte - 1 - static_cast<unsigned>(x % per_byte));
      const unsigned index = (unsigned{in[x / per_byte]} >> shift) & mask;
      std::copy_n(bitmap.palette.data() + std::size_t{index} * 4, 4, out + x * 4);
    }
  }
  return image;
}

// A run-length compressed picture: RLE8 of 8 bits a pixel or RLE4 of 4.
bool is_rle_bitmap(const Header& header) {
  return (header.compression == kRle8 && header.bits == 8) ||
         (header.compression == kRle4 && header.bits == 4);
}

// What the headers of a run-length compressed bitmap say.
struct RleBitmap {
  Geometry geometry;
  bool rle4 = false;
  Palette palette{};
  Bytes data;
};

// The colour table as for an uncompressed picture; the runs from the data offset on. Absent when
// the table has no entry or the headers are broken.
std::optional<RleBitmap> read_rle_bitmap(const Header& header, Bytes bytes) {
  const std::optional<Geometry> g = geometry(header);
  if (!g) return std::nullopt;
  const std::optional<Palette> palette = read_palette(header, bytes);
  if (!palette) return std::nullopt;
  RleBitmap bitmap;
  bitmap.geometry = *g;
  bitmap.rle4 = header.compression == kRle4;
  bitmap.palette = *palette;
  bitmap.data = bytes.subspan(header.data_offset);
  return bitmap;
}

// Decodes the runs. Pixels the runs never reach (skipped by a delta or an early end of line or
// of the bitmap) keep palette index 0; runs reaching past the right edge are cut there. Absent
// when the data ends before the last row or the end-of-bitmap mark.
std::optional<RgbaImage> decode_rle(const RleBitmap& bitmap) {
  // No floor on the data: an end-of-bitmap mark of two bytes completes a picture of any size,
  // so only the pixel limit bounds these pictures.
  const Geometry& g = bitmap.geometry;
  std::optional<RgbaImage> image = new_image(g.width, g.height);
  if (!image) return std::nullopt;
  std::uint8_t* pixels = image->pixels.data();
  for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
    std::copy_n(bitmap.palette.data(), 4, pixels + i);
  }
  std::uint64_t x = 0;
  std::uint64_t row = 0;  // in the order of the data: the bottom row first unless top_down
  const auto put = [&](std::uint8_t index) {
    if (x < g.width && row < g.height) {
      const std::uint64_t y = g.top_down ? row : g.height - 1 - row;
      std::copy_n(bitmap.palette.data() + std::size_t{index} * 4, 4,
                  pixels + (y * g.width + x) * 4);
    }
    ++x;
  };
  ByteReader r(bitmap.data);
  while (row < g.height) {
    const std::optional<std::uint8_t> count = r.u8();
    const std::optional<std::uint8_t> value = r.u8();
    if (!count || !value) return std::nullopt;
    if (*count > 0) {
      // A run of one index, or with RLE4 of two alternating ones.
      for (std::uint8_t i = 0; i < *count && x < g.width; ++i) {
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

// How one channel comes out of a 16- or 32-bit pixel: the bits of its mask, moved so that the
// mask's top bit lands on bit 7, then the mask's width of them from the top widened to 8 bits by
// repeating them (5 bits 10110 give 10110101), so that a full field is 255. A channel without
// a mask (alpha, most often) is 255.
struct Channel {
  std::uint32_t mask = 0;
  unsigned right = 0;  // one of the two moves is 0
  unsigned left = 0;
  std::array<std::uint8_t, 256> level{};  // of the moved bits

  std::uint8_t of(std::uint32_t pixel) const { return level[((pixel & mask) >> right) << left]; }
};

// Absent for a mask wider than 8 bits.
std::optional<Channel> channel(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) {
    c.level.fill(255);
    return c;
  }
  const auto width = static_cast<unsigned>(std::popcount(mask));
  if (width > 8) return std::nullopt;
  const auto top = static_cast<unsigned>(std::bit_width(mask)) - 1;
  c.right = top > 7 ? top - 7 : 0;
  c.left = top < 7 ? 7 - top : 0;
  for (unsigned moved = 0; moved < 256; ++moved) {
    const unsigned field = moved >> (8 - width);
    unsigned repeated = 0;
    unsigned filled = 0;
    for (; filled < 8; filled += width) repeated = repeated << width | field;
    c.level[moved] = static_cast<std::uint8_t>(repeated >> (filled - 8));
  }
  return c;
}

// How the pixels of a true-colour picture are stored.
enum class Layout {
  Bgr,     // 24 bits: blue, green, red
  Bgra,    // 32 bits: blue, green, red, alpha
  Fields,  // 16 or 32 bits, little-endian, each channel where its mask says
};

// An uncompressed or bit-field picture of 16, 24 or 32 bits a pixel, with what it needs checked.
struct TrueColourBitmap {
  Geometry geometry;
  Layout layout = Layout::Bgr;
  unsigned bytes_per_pixel = 0;
  std::array<Channel, 4> channels{};  // r, g, b, a of Layout::Fields
  // An uncompressed 32-bit picture's fourth byte is alpha unless every one is 0: then the
  // writer left it unset, and the picture is opaque.
  bool zero_alpha_is_unset = false;
  std::uint64_t stride = 0;
  Bytes rows;
};

bool is_true_colour_bitmap(const Header& header) {
  return header.bits == 16 || header.bits == 24 || header.bits == 32;
}

// The masks of an uncompressed picture: 5 bits each at 16 bits, blue, green, red and alpha bytes
// at 32.
constexpr Masks kMasks16{0x7c00, 0x03e0, 0x001f, 0};
constexpr Masks kMasks32{0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};

// The masks are the header's (52 bytes and more, an alpha mask from 56 on) or, after the 40-byte
// one, three more fields before the data offset; OS/2's header takes 24 bits only. Absent when
// the header is broken or of an unknown size, the compression is neither none nor bit fields
// (16 and 32 bits only), a colour's mask is empty or a mask wider than 8 bits, or the rows are
// not all there.
std::optional<TrueColourBitmap> read_true_colour_bitmap(const Header& header, Bytes bytes) {
  const std::optional<Geometry> g = geometry(header);
  if (!g || header.planes != 1) return std::nullopt;
  const bool known_size = header.size == kInfoHeader || header.size == kRgbMasksHeader ||
                          header.size == kAlphaMaskHeader || header.size == kV4Header ||
                          header.size == kV5Header;
  if (header.size == kCoreHeader ? header.bits != 24 : !known_size) return std::nullopt;
  std::uint64_t data_start = kFileHeader + header.size;
  Masks masks = header.bits == 16 ? kMasks16 : kMasks32;
  const bool fields = header.compression == kBitFields;
  if (fields) {
    if (header.bits == 24) return std::nullopt;
    masks = header.masks;
    if (header.size == kInfoHeader) {
      ByteReader r(bytes);
      if (!r.seek(static_cast<std::size_t>(data_start))) return std::nullopt;
      for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<std::uint32_t> mask = r.u32le();
        if (!mask) return std::nullopt;
        masks[i] = *mask;
      }
      data_start = r.position();
    }
  } else if (header.compression != kUncompressed) {
    return std::nullopt;
  }

  TrueColourBitmap bitmap;
  bitmap.geometry = *g;
  bitmap.bytes_per_pixel = header.bits / 8u;
  if (header.bits == 24) {
    bitmap.layout = Layout::Bgr;
  } else if (header.bits == 32 && masks == kMasks32) {
    bitmap.layout = Layout::Bgra;
    bitmap.zero_alpha_is_unset = !fields;
  } else {
    bitmap.layout = Layout::Fields;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::optional<Channel> c = channel(masks[i]);
      if (!c || (i < 3 && masks[i] == 0)) return std::nullopt;
      bitmap.channels[i] = *c;
    }
  }
  bitmap.stride = row_stride(g->width, header.bits);
  const std::optional<Bytes> rows = uncompressed_rows(header, *g, data_start, bitmap.stride, bytes);
  if (!rows) return std::nullopt;
  bitmap.rows = *rows;
  return bitmap;
}

std::optional<RgbaImage> decode_true_colour(const TrueColourBitmap& bitmap) {
  const Geometry& g = bitmap.geometry;
  std::optional<RgbaImage> image = new_image(g.width, g.height);
  if (!image) return std::nullopt;
  const auto& [red, green, blue, alpha] = bitmap.channels;
  std::uint8_t alphas = 0;  // every alpha, or-ed
  for (std::uint64_t row = 0; row < g.height; ++row) {
    const std::uint8_t* in = bitmap.rows.data() + row * bitmap.stride;
    const std::uint64_t y = g.top_down ? row : g.height - 1 - row;
    std::uint8_t* out = image->pixels.data() + y * g.width * 4;
    std::uint8_t* const end = out + g.width * 4;
    switch (bitmap.layout) {
      case Layout::Bgr:
        for (; out != end; out += 4, in += 3) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
          out[3] = 255;
        }
        break;
      case Layout::Bgra:
        for (; out != end; out += 4, in += 4) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
          out[3] = in[3];
          alphas |= in[3];
        }
        break;
      case Layout::Fields:
        for (; out != end; out += 4, in += bitmap.bytes_per_pixel) {
          std::uint32_t pixel = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8;
          if (bitmap.bytes_per_pixel == 4) {
            pixel |= std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
          }
          out[0] = red.of(pixel);
          out[1] = green.of(pixel);
          out[2] = blue.of(pixel);
          out[3] = alpha.of(pixel);
        }
        break;
    }
  }
  if (bitmap.zero_alpha_is_unset && alphas == 0) {
    for (std::size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
  }
  return image;
}

}  // namespace

std::optional<RgbaImage> decode_bmp(Bytes bytes) {
  const std::optional<Header> header = read_header(bytes);
  if (!header) return std::nullopt;
  if (is_rle_bitmap(*header)) {
    const std::optional<RleBitmap> rle = read_rle_bitmap(*header, bytes);
    return rle ? decode_rle(*rle) : std::nullopt;
  }
  if (is_palette_bitmap(*header)) {
    const std::optional<PaletteBitmap> bitmap = read_palette_bitmap(*header, bytes);
    return bitmap ? decode_palette(*bitmap) : std::nullopt;
  }
  if (is_true_colour_bitmap(*header)) {
    const std::optional<TrueColourBitmap> bitmap = read_true_colour_bitmap(*header, bytes);
    return bitmap ? decode_true_colour(*bitmap) : std::nullopt;
  }
  return std::nullopt;  // other depths, other compressions (JPEG, PNG, Huffman)
}

bool bmp_signature(Bytes leading) { return starts_with(leading, "BM"); }

// An uncompressed BMP's rows end where its header says; compressed ones are read whole (runs can
// take any number of bytes). A picture with no pixels is refused by the decoder anyway.
std::uint64_t bmp_usable_bytes(const OpenFile& file) {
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
  const std::uint64_t stride = row_stride(width, bits);
  const std::uint64_t data_start = std::max<std::uint64_t>(*data_offset, table_end);
  return std::min(size, data_start + stride * rows + kSlackBytes);
}

}  // namespace lineweave::decode::detail
