// Radiance HDR through stb_image. Values are clamped to 0..1 and scaled to 0..255 (rounded),
// with no tone mapping and no gamma.
//
// stb_image loops for ever on a run-length scanline that holds a zero-length literal run at the
// end of the data, so the scanlines are walked here first: only complete, well-formed data
// reaches it.
#include <string_view>

#include "decode/stb_image.hpp"

namespace lineweave::decode::detail {
namespace {

// The offset of the pixel data: after the header lines, the blank line and the resolution line.
std::optional<std::size_t> data_start(Bytes bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t blank = text.find("\n\n");
  if (blank == std::string_view::npos) return std::nullopt;
  const std::size_t end = text.find('\n', blank + 2);
  if (end == std::string_view::npos) return std::nullopt;
  return end + 1;
}

// True when every scanline of a width x height picture is present and well formed, read the
// way stb_image reads them: run-length scanlines ("2 2 hi lo", then four channels of runs and
// literal runs) for widths from 8 to 32767, flat RGBE pixels otherwise, and flat pixels to the
// end of the picture as soon as one scanline does not start like a run-length one.
bool scanlines_complete(Bytes data, std::uint64_t width, std::uint64_t height) {
  ByteReader r(data);
  const bool rle_width = width >= 8 && width < 32768;
  for (std::uint64_t y = 0; y < height; ++y) {
    const Bytes rest = r.rest();
    const bool rle = rle_width && rest.size() >= 4 && rest[0] == 2 && rest[1] == 2 &&
                     (rest[2] & 0x80) == 0;
    if (!rle) return data_can_hold((height - y) * width * 4, rest.size(), 1);
    if (((std::uint64_t{rest[2]} << 8) | rest[3]) != width) return false;
    r.skip(4);
    for (int channel = 0; channel < 4; ++channel) {
      std::uint64_t left = width;
      while (left > 0) {
        const std::optional<std::uint8_t> count = r.u8();
        if (!count) return false;
        if (*count > 128) {
          if (*count - 128u > left || !r.skip(1)) return false;
          left -= *count - 128u;
        } else {
          if (*count == 0 || *count > left || !r.skip(*count)) return false;
          left -= *count;
        }
      }
    }
  }
  return true;
}

}  // namespace

std::optional<RgbaImage> decode_hdr(Bytes bytes) {
  // A run of two bytes stands for at most 127 values of one of four channels.
  constexpr std::uint64_t kMaxPixelsPerByte = 32;
  const std::optional<std::size_t> start = data_start(bytes);
  if (!start) return std::nullopt;
  const Bytes data = bytes.subspan(*start);
  return stb_decode(bytes, StbFormat::Hdr, kMaxPixelsPerByte,
                    [&](std::uint64_t width, std::uint64_t height) {
                      return scanlines_complete(data, width, height);
                    });
}

}  // namespace lineweave::decode::detail
