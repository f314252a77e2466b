// farbfeld: "farbfeld", width and height as big-endian 32-bit numbers, then 16-bit big-endian
// r, g, b, a samples row by row, of which the high bytes are kept.

#include <algorithm>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {

std::optional<RgbaImage> decode_farbfeld(Bytes bytes) {
  ByteReader reader(bytes);
  const std::optional<Bytes> magic = reader.take(8);
  if (!magic || std::string_view(reinterpret_cast<const char*>(magic->data()), 8) != "farbfeld") {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> width = reader.u32be();
  const std::optional<std::uint32_t> height = reader.u32be();
  if (!width || !height || !within_pixel_limit(*width, *height)) return std::nullopt;
  const std::uint64_t samples = std::uint64_t{*width} * *height * 4;
  if (!data_can_hold(samples * 2, reader.remaining(), 1)) return std::nullopt;
  std::optional<RgbaImage> image = new_image(*width, *height);
  if (!image) return std::nullopt;
  const std::uint8_t* in = reader.rest().data();
  for (std::size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = in[i * 2];
  return image;
}

bool farbfeld_signature(Bytes leading) { return starts_with(leading, "farbfeld"); }

// 16 header bytes, then 8 bytes a pixel; nothing after them is ever read.
std::uint64_t farbfeld_usable_bytes(const OpenFile& file) {
  const ByteReader header(file.head());
  const std::optional<std::uint32_t> width = header.u32be_at(8);
  const std::optional<std::uint32_t> height = header.u32be_at(12);
  if (!width || !height) return file.size();
  if (!within_pixel_limit(*width, *height)) return 0;
  return std::min(file.size(), 16 + std::uint64_t{*width} * *height * 8);
}

}  // namespace lineweave::decode::detail
