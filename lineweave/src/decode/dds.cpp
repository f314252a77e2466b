// DDS: the first surface (largest mipmap, first face or slice) of uncompressed pictures given by
// bit masks, and of BC1, BC2 and BC3 (DXT1 to DXT5) block-compressed pictures, with the legacy
// header or the DX10 extension.

#include <bit>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {
namespace {

// Bits of the pixel format's flags word. Only the uncompressed branch tests the alpha, RGB,
// luminance and alpha-only bits, and which one is set chooses how the masks are read.
constexpr std::uint32_t kFlagAlphaPixels = 0x1;
constexpr std::uint32_t kFlagAlpha = 0x2;
constexpr std::uint32_t kFlagFourCC = 0x4;
constexpr std::uint32_t kFlagRgb = 0x40;
constexpr std::uint32_t kFlagLuminance = 0x20000;

// Packs four characters little-endian, first character in the low byte. The case labels can then
// be compared directly with the fourCC value that u32le reads from the header.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// Masked pixels go to decode_masked. The three block kinds go to decode_blocks, which uses 8-byte
// blocks for Bc1 and 16-byte blocks for Bc2 and Bc3.
enum class Kind { Masked, Bc1, Bc2, Bc3 };

struct Masks {
  std::uint32_t bits = 0;
  std::uint32_t r = 0, g = 0, b = 0, a = 0;
  bool luminance = false;  // r's mask gives the grey value
  // Set when only the alpha flag is given: red, green and blue are written as 0.
  bool alpha_only = false;
};

// One channel of a pixel by its mask, scaled to 8 bits; `absent` when the mask is empty.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask, std::uint8_t absent) {
  if (mask == 0) return absent;
  // Scales to the nearest 8-bit value. For mask 0x7c00: shift 10, max 31, v 16 gives
  // (16*255+15)/31 = 132. The 64-bit product cannot overflow even for a 32-bit-wide mask.
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  const std::uint32_t v = (pixel & mask) >> shift;
  if (max == 255) return static_cast<std::uint8_t>(v);
  return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max / 2) / max);
}

bool mask_fits(std::uint32_t mask, std::uint32_t bits) {
  // Tests bits >= 32 first, because shifting a 32-bit value by 32 is undefined. With 16 bits, mask
  // 0xff0000 is rejected.
  return bits >= 32 || (mask >> bits) == 0;
}

// Pixels are 1 to 4 little-endian bytes, packed with no row padding. decode_dds has already
// checked that width*height*bytes are present.
void decode_masked(const Masks& m, const std::uint8_t* in, RgbaImage& image) {
  const std::size_t bytes = m.bits / 8;
  for (std::size_t i = 0; i < image.width * image.height; ++i, in += bytes) {
    std::uint32_t pixel = 0;
    for (std::size_t k = 0; k < bytes; ++k) pixel |= std::uint32_t{in[k]} << (8 * k);
    std::uint8_t* out = image.pixels.data() + i * 4;
    if (m.alpha_only) {
      out[0] = out[1] = out[2] = 0;
      out[3] = channel(pixel, m.a, 255);
    } else if (m.luminance) {
      out[0] = out[1] = out[2] = channel(pixel, m.r, 0);
      out[3] = channel(pixel, m.a, 255);
    } else {
      out[0] = channel(pixel, m.r, 0);
      out[1] = channel(pixel, m.g, 0);
      out[2] = channel(pixel, m.b, 0);
      out[3] = channel(pixel, m.a, 255);
    }
  }
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The four colours of a BC1 colour block; the three-colour mode (with transparent black) only
// where BC1 allows it.
void block_colours(const std::uint8_t* block, bool allow_three, std::uint8_t colours[4][4]) {
  const std::uint16_t c0 = le16(block);
  const std::uint16_t c1 = le16(block + 2);
  auto expand = [](std::uint16_t c, std::uint8_t* out) {
    const unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Widens 5 or 6 bits by repeating the top bits, so 31 becomes 255 and 16 becomes 132.
    out[0] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<std::uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
    out[3] = 255;
  };
  expand(c0, colours[0]);
  expand(c1, colours[1]);
  const bool four = !allow_three || c0 > c1;
  for (int c = 0; c < 3; ++c) {
    const unsigned a = colours[0][c], b = colours[1][c];
    if (four) {
      // Rounded thirds: with a = 255 and b = 0, the two in-between colours are 170 and 85.
      colours[2][c] = static_cast<std::uint8_t>((2 * a + b + 1) / 3);
      colours[3][c] = static_cast<std::uint8_t>((a + 2 * b + 1) / 3);
    } else {
      colours[2][c] = static_cast<std::uint8_t>((a + b + 1) / 2);
      colours[3][c] = 0;
    }
  }
  colours[2][3] = 255;
  colours[3][3] = four ? 255 : 0;
}

// The sixteen alpha values of a BC3 alpha block.
void block_alpha_bc3(const std::uint8_t* block, std::uint8_t alpha[16]) {
  const unsigned a0 = block[0], a1 = block[1];
  std::uint8_t table[8] = {static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
  // a0 > a1 gives six interpolated steps, e.g. a0 = 255, a1 = 0 makes table[2] = (6*255+3)/7 =
  // 219. Otherwise there are four steps plus fixed 0 and 255.
  if (a0 > a1) {
    for (unsigned i = 1; i < 7; ++i) table[i + 1] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
  } else {
    for (unsigned i = 1; i < 5; ++i) table[i + 1] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
    table[6] = 0;
    table[7] = 255;
  }
  std::uint64_t bits = 0;
  // The six bytes hold sixteen 3-bit indices, with pixel i's index at bit 3i.
  for (int k = 0; k < 6; ++k) bits |= std::uint64_t{block[2 + k]} << (8 * k);
  for (int i = 0; i < 16; ++i) alpha[i] = table[(bits >> (3 * i)) & 7];
}

void decode_blocks(Kind kind, const std::uint8_t* in, RgbaImage& image) {
  const std::size_t block_bytes = kind == Kind::Bc1 ? 8 : 16;
  // Widths and heights that are not multiples of 4 still take whole blocks. Pixels of edge blocks
  // that fall outside the picture are skipped further down.
  const std::size_t blocks_x = (image.width + 3) / 4;
  const std::size_t blocks_y = (image.height + 3) / 4;
  for (std::size_t by = 0; by < blocks_y; ++by) {
    for (std::size_t bx = 0; bx < blocks_x; ++bx, in += block_bytes) {
      std::uint8_t alpha[16];
      const std::uint8_t* colour_block = in;
      if (kind == Kind::Bc2) {
        // Sixteen 4-bit alphas, low nibble first. Multiplying by 17 maps 15 to 255 and 8 to 136.
        for (int i = 0; i < 16; ++i) alpha[i] = static_cast<std::uint8_t>(((in[i / 2] >> (4 * (i % 2))) & 15) * 17);
        colour_block = in + 8;
      } else if (kind == Kind::Bc3) {
        block_alpha_bc3(in, alpha);
        colour_block = in + 8;
      }
      std::uint8_t colours[4][4];
      block_colours(colour_block, kind == Kind::Bc1, colours);
      std::uint32_t indices = 0;
      // Sixteen 2-bit colour indices, row by row within the 4x4 block.
      for (int k = 0; k < 4; ++k) indices |= std::uint32_t{colour_block[4 + k]} << (8 * k);
      for (int i = 0; i < 16; ++i) {
        const std::size_t x = bx * 4 + static_cast<std::size_t>(i % 4);
        const std::size_t y = by * 4 + static_cast<std::size_t>(i / 4);
        if (x >= image.width || y >= image.height) continue;
        std::uint8_t* out = image.pixels.data() + (y * image.width + x) * 4;
        const std::uint8_t* c = colours[(indices >> (2 * i)) & 3];
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        out[3] = kind == Kind::Bc1 ? c[3] : alpha[i];
      }
    }
  }
}

// The kind of a DX10 extension's format and, for uncompressed ones, its masks.
std::optional<Kind> dx10_kind(std::uint32_t dxgi, Masks& m) {
  switch (dxgi) {
    case 70: case 71: case 72: return Kind::Bc1;
    case 73: case 74: case 75: return Kind::Bc2;
    case 76: case 77: case 78: return Kind::Bc3;
    case 27: case 28: case 29:  // R8G8B8A8
      // Aggregate order is bits, r, g, b, a. The luminance and alpha_only flags go back to false.
      m = {32, 0xff, 0xff00, 0xff0000, 0xff000000u};
      return Kind::Masked;
    case 87: case 90: case 91:  // B8G8R8A8
      m = {32, 0xff0000, 0xff00, 0xff, 0xff000000u};
      return Kind::Masked;
    case 88: case 92: case 93:  // B8G8R8X8
      // No alpha mask, so channel gives every pixel alpha 255.
      m = {32, 0xff0000, 0xff00, 0xff, 0};
      return Kind::Masked;
    default: return std::nullopt;
  }
}

}  // namespace

// Checks the magic and the 124-byte header, picks the kind from the fourCC or the masks, and
// checks that the data is large enough. It then decodes from the first byte after the header, or
// after the DX10 extension.
std::optional<RgbaImage> decode_dds(Bytes bytes) {
  ByteReader r(bytes);
  const std::optional<Bytes> magic = r.take(4);
  if (!magic || std::string_view(reinterpret_cast<const char*>(magic->data()), 4) != "DDS ") {
    return std::nullopt;
  }
  const std::optional<Bytes> header = r.take(124);
  if (!header) return std::nullopt;
  ByteReader h(*header);
  const auto size = h.u32le();
  h.skip(4);  // flags
  const auto height = h.u32le();
  const auto width = h.u32le();
  // Offset within the header (which starts after the magic) where the 32-byte pixel format begins.
  h.seek(72);  // the pixel format
  const auto pf_size = h.u32le();
  const auto pf_flags = h.u32le();
  const auto pf_fourcc = h.u32le();
  Masks m;
  m.bits = h.u32le().value_or(0);
  m.r = h.u32le().value_or(0);
  m.g = h.u32le().value_or(0);
  m.b = h.u32le().value_or(0);
  m.a = h.u32le().value_or(0);
  if (size != 124u || pf_size != 32u || !width || !height) return std::nullopt;
  if (!within_pixel_limit(*width, *height)) return std::nullopt;

  Kind kind = Kind::Masked;
  if ((*pf_flags & kFlagFourCC) != 0) {
    switch (*pf_fourcc) {
      case fourcc("DXT1"): kind = Kind::Bc1; break;
      case fourcc("DXT2"): case fourcc("DXT3"): kind = Kind::Bc2; break;
      case fourcc("DXT4"): case fourcc("DXT5"): kind = Kind::Bc3; break;
      case fourcc("DX10"): {
        const std::optional<std::uint32_t> dxgi = r.u32le();
        // The extension is 20 bytes: the format value, then 16 bytes that are skipped so that r
        // lands on the pixel data.
        if (!dxgi || !r.skip(16)) return std::nullopt;
        const std::optional<Kind> k = dx10_kind(*dxgi, m);
        if (!k) return std::nullopt;
        kind = *k;
        break;
      }
      default: return std::nullopt;
    }
  } else {
    // Only whole-byte pixel sizes are accepted, since decode_masked reads bits/8 bytes per pixel.
    if (m.bits != 8 && m.bits != 16 && m.bits != 24 && m.bits != 32) return std::nullopt;
    // Without the alpha-pixels flag, the alpha mask is cleared, so every pixel is opaque.
    if ((*pf_flags & kFlagAlphaPixels) == 0) m.a = 0;
    if ((*pf_flags & kFlagLuminance) != 0) {
      m.luminance = true;
      // Some writers give luminance masks that do not fit the pixel; read the usual layout.
      if (!mask_fits(m.r, m.bits) || !mask_fits(m.a, m.bits)) {
        m.r = 0xff;
        // Fallback layout: grey in the low byte, and alpha in the next byte only if an alpha mask
        // was given and pixels have at least 16 bits.
        m.a = m.a != 0 && m.bits >= 16 ? 0xff00 : 0;
      }
      m.g = m.b = 0;
    } else if ((*pf_flags & kFlagRgb) != 0) {
      // as given
    } else if ((*pf_flags & kFlagAlpha) != 0) {
      m.alpha_only = true;
    } else {
      return std::nullopt;
    }
    // Any mask bit above the pixel size rejects the file.
    if (!mask_fits(m.r | m.g | m.b | m.a, m.bits)) return std::nullopt;
  }

  std::uint64_t needed = 0;
  if (kind == Kind::Masked) {
    needed = std::uint64_t{*width} * *height * (m.bits / 8);
  } else {
    // Blocks round up on each side: 10x10 in BC1 is 3*3 blocks, which needs 72 bytes.
    const std::uint64_t blocks = ((std::uint64_t{*width} + 3) / 4) * ((std::uint64_t{*height} + 3) / 4);
    needed = blocks * (kind == Kind::Bc1 ? 8 : 16);
  }
  // Bytes beyond the first surface are allowed and ignored.
  if (!data_can_hold(needed, r.remaining(), 1)) return std::nullopt;
  std::optional<RgbaImage> image = new_image(*width, *height);
  if (!image) return std::nullopt;
  if (kind == Kind::Masked) {
    decode_masked(m, r.rest().data(), *image);
  } else {
    decode_blocks(kind, r.rest().data(), *image);
  }
  return image;
}

bool dds_signature(Bytes leading) { return starts_with(leading, "DDS "); }

}  // namespace lineweave::decode::detail
