// Fuzzes the image intake. The first byte picks the way in: a format named by its word (as
// convert_raw_image_to_svg does with img_format) or, for values past the formats, recognition
// from the leading bytes. The rest is the encoded picture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "decode/decode.hpp"

using lineweave::decode::Format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  constexpr int kFormats = static_cast<int>(Format::Avif) + 1;
  std::optional<Format> format;
  if (data[0] < kFormats) {
    format = static_cast<Format>(data[0]);
  } else {
    format = lineweave::decode::format_from_signature(bytes.first(std::min<std::size_t>(16, bytes.size())));
  }
  if (!format) return 0;
  const std::optional<lineweave::decode::RgbaImage> image = lineweave::decode::decode(bytes, *format);
  if (image && image->pixels.size() != image->width * image->height * 4) std::abort();
  return 0;
}
