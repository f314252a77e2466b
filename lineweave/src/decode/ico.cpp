// ICO: the largest entry (most pixels, then most bits a pixel; the first of equals), stored as a
// PNG or as a device-independent bitmap with its transparency mask.

#include <vector>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {
namespace {

// One directory entry: its pixel count and bit depth rank it against the others, and its size and
// offset locate its data in the file.
struct Entry {
  std::uint64_t pixels = 0;
  std::uint16_t bits = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

// Reads the 6-byte header and one 16-byte record for each entry. Any short read fails the whole
// directory, as does a header that is not reserved 0, type 1, with at least one entry; an absent
// field compares unequal to 0 and 1, so it fails too.
std::optional<std::vector<Entry>> read_directory(ByteReader& r) {
  const auto reserved = r.u16le();
  const auto type = r.u16le();
  const auto count = r.u16le();
  if (reserved != 0 || type != 1 || !count || *count == 0) return std::nullopt;
  std::vector<Entry> entries;
  for (std::uint16_t i = 0; i < *count; ++i) {
    const auto w = r.u8();
    const auto h = r.u8();
    if (!r.skip(4)) return std::nullopt;  // palette size, reserved, planes
    const auto bits = r.u16le();
    const auto size = r.u32le();
    const auto offset = r.u32le();
    if (!w || !h || !bits || !size || !offset) return std::nullopt;
    // A side stored as 0 stands for 256, so an entry of 0 × 0 counts 65536 pixels.
    const std::uint64_t width = *w == 0 ? 256 : *w;
    const std::uint64_t height = *h == 0 ? 256 : *h;
    entries.push_back({width * height, *bits, *size, *offset});
  }
  return entries;
}

// A bitmap entry: BITMAPINFOHEADER with twice the height (colours, then the 1-bit mask), rows
// bottom to top, each padded to 4 bytes.
std::optional<RgbaImage> decode_dib(Bytes data) {
  ByteReader r(data);
  const auto header_size = r.u32le();
  const auto w = r.u32le();
  const auto h2 = r.u32le();
  if (!r.skip(2)) return std::nullopt;  // planes
  const auto bits = r.u16le();
  const auto compression = r.u32le();
  // The header must be at least the 40 bytes of a BITMAPINFOHEADER; seeking to its stated size
  // skips any longer header's extra fields.
  if (!header_size || *header_size < 40 || !w || !h2 || !bits || !compression) return std::nullopt;
  if (!r.skip(12)) return std::nullopt;  // image size, resolution
  const auto colours_used = r.u32le();
  if (!colours_used || !r.seek(*header_size)) return std::nullopt;
  const auto width_signed = static_cast<std::int32_t>(*w);
  const auto height_signed = static_cast<std::int32_t>(*h2);
  if (width_signed <= 0 || height_signed <= 0 || *compression != 0) return std::nullopt;
  const std::uint64_t width = *w;
  // An odd stored height loses its last row to the division, and a stored height of 1 gives 0
  // rows, which the pixel limit then refuses.
  const std::uint64_t height = *h2 / 2;
  const std::uint16_t bpp = *bits;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
  if (!within_pixel_limit(width, height)) return std::nullopt;

  std::vector<std::uint8_t> palette;
  if (bpp <= 8) {
    // A count of 0 means the full table for the depth: 16 entries (64 bytes) at 4 bits. Each entry
    // is blue, green, red, then an unused byte.
    const std::uint64_t count = *colours_used == 0 ? (1u << bpp) : *colours_used;
    if (count > 256) return std::nullopt;
    const std::optional<Bytes> table = r.take(count * 4);
    if (!table) return std::nullopt;
    palette.assign(table->begin(), table->end());
  }
  // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so (240 + 31) / 32 ×
  // 4 = 32 bytes. Their 1-bit mask rows take (10 + 31) / 32 × 4 = 4 bytes.
  const std::uint64_t stride = (width * bpp + 31) / 32 * 4;
  const std::uint64_t mask_stride = (width + 31) / 32 * 4;
  // The check also ensures the subtraction below cannot wrap.
  if (!data_can_hold(stride * height, r.remaining(), 1)) return std::nullopt;
  const std::uint8_t* colour_rows = r.rest().data();
  // 32-bit entries often leave the mask out; the others need it.
  const bool has_mask = r.remaining() - stride * height >= mask_stride * height;
  if (!has_mask && bpp != 32) return std::nullopt;
  const std::uint8_t* mask_rows = has_mask ? colour_rows + stride * height : nullptr;

  std::optional<RgbaImage> image = new_image(width, height);
  if (!image) return std::nullopt;
  bool any_alpha = false;
  for (std::uint64_t y = 0; y < height; ++y) {
    const std::uint8_t* row = colour_rows + (height - 1 - y) * stride;
    for (std::uint64_t x = 0; x < width; ++x) {
      std::uint8_t* out = image->pixels.data() + (y * width + x) * 4;
      out[3] = 255;
      if (bpp <= 8) {
        // Pixels are packed from the high bits down: at 4 bits, x = 2 gives shift 4 (the high half
        // of byte 1), and x = 3 gives shift 0.
        const unsigned shift = 8 - bpp - (x * bpp) % 8;
        const std::size_t index = (unsigned{row[x * bpp / 8]} >> shift) & ((1u << bpp) - 1);
        // An index past a short colour table fails the whole picture.
        if (index * 4 + 3 >= palette.size()) return std::nullopt;
        out[0] = palette[index * 4 + 2];
        out[1] = palette[index * 4 + 1];
        out[2] = palette[index * 4];
      } else if (bpp == 16) {
        const unsigned v = unsigned{row[x * 2]} | unsigned{row[x * 2 + 1]} << 8;
        for (int c = 0; c < 3; ++c) {
          // Five bits a channel, red highest (bits 10 to 14). The top bits are repeated into the
          // low ones, so 31 becomes 255 and 16 becomes 132.
          const unsigned five = (v >> (10 - 5 * c)) & 31;
          out[c] = static_cast<std::uint8_t>((five << 3) | (five >> 2));
        }
      } else {
        const std::uint8_t* p = row + x * (bpp / 8);
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        if (bpp == 32) {
          out[3] = p[3];
          any_alpha = any_alpha || p[3] != 0;
        }
      }
    }
  }
  // The mask decides transparency unless the colours carry their own alpha.
  if (mask_rows != nullptr && !(bpp == 32 && any_alpha)) {
    for (std::uint64_t y = 0; y < height; ++y) {
      const std::uint8_t* row = mask_rows + (height - 1 - y) * mask_stride;
      for (std::uint64_t x = 0; x < width; ++x) {
        const bool transparent = ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
        image->pixels[(y * width + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return image;
}

}  // namespace

std::optional<RgbaImage> decode_ico(Bytes bytes) {
  ByteReader r(bytes);
  const std::optional<std::vector<Entry>> entries = read_directory(r);
  if (!entries) return std::nullopt;
  // The directory holds at least one entry. Only a strictly larger entry replaces the current
  // best, so the first of equals wins.
  const Entry* best = &entries->front();
  for (const Entry& e : *entries) {
    if (e.pixels > best->pixels || (e.pixels == best->pixels && e.bits > best->bits)) best = &e;
  }
  // Compared this way so that offset + size cannot overflow.
  if (best->offset > bytes.size() || best->size > bytes.size() - best->offset) return std::nullopt;
  const Bytes data = bytes.subspan(best->offset, best->size);
  if (starts_with(data, kPngSignature)) return decode_png(data);
  return decode_dib(data);
}

bool ico_signature(Bytes leading) {
  using namespace std::string_view_literals;
  return starts_with(leading, "\x00\x00\x01\x00"sv);  // reserved 0, type 1 (an icon)
}

}  // namespace lineweave::decode::detail
