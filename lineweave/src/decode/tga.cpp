// TGA through stb_image: true-colour, grey and colour-mapped, raw or run-length encoded.
#define STBI_ONLY_TGA
#include "decode/stb_image_one_format.hpp"

#include <algorithm>

namespace lineweave::decode::detail {
namespace {

// The image descriptor's bit for rows stored right to left; stb_image honours only the one
// beside it (rows top to bottom).
constexpr std::uint8_t kRightToLeft = 0x10;

}  // namespace

std::optional<RgbaImage> decode_tga(Bytes bytes) {
  // A run-length packet of two bytes or more stands for at most 128 pixels.
  std::optional<RgbaImage> image = stb_decode(bytes, kStbByteCodec, 64);
  const std::optional<std::uint8_t> descriptor = ByteReader(bytes).u8_at(17);
  if (image && descriptor && (*descriptor & kRightToLeft) != 0) mirror_rows(*image);
  return image;
}

// A TGA holds an 18-byte header, an id, a colour map and the pixels; run-length data takes at
// most a packet byte beside each pixel. Nothing after them is read.
std::uint64_t tga_usable_bytes(const OpenFile& file) {
  const ByteReader header(file.head());
  const std::optional<std::uint8_t> id_length = header.u8_at(0);
  const std::optional<std::uint8_t> image_type = header.u8_at(2);
  const std::optional<std::uint16_t> map_first = header.u16le_at(3);
  const std::optional<std::uint16_t> map_length = header.u16le_at(5);
  const std::optional<std::uint8_t> map_bits = header.u8_at(7);
  const std::optional<std::uint16_t> width = header.u16le_at(12);
  const std::optional<std::uint16_t> height = header.u16le_at(14);
  const std::optional<std::uint8_t> pixel_bits = header.u8_at(16);
  const bool whole_header = header.u8_at(17).has_value();
  if (!whole_header || !id_length || !image_type || !map_first || !map_length || !map_bits ||
      !width || !height || !pixel_bits) {
    return file.size();
  }
  if (!within_pixel_limit(*width, *height)) return 0;
  const std::uint64_t map = *map_first + std::uint64_t{*map_length} * ((*map_bits + 7u) / 8);
  const std::uint64_t pixel = (*pixel_bits + 7u) / 8;
  const bool runs = *image_type >= 9;
  return std::min(file.size(), 18 + *id_length + map +
                                   std::uint64_t{*width} * *height * (runs ? pixel + 1 : pixel) +
                                   kSlackBytes);
}

}  // namespace lineweave::decode::detail
