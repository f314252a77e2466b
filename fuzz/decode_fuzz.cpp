// Fuzzes the image intake as convert_raw_image_to_svg runs it. The first byte picks the way in:
//   0 to N-1  the format of that number (the order of decode::Format, which is append only for
//             that reason; N is decode::kFormatCount), named by its word;
//   N to 31   a word of (first byte - N) bytes follows, any text: a known word decides the
//             format, any other falls back to the leading bytes;
//   32 to 255 no word: the format comes from the leading bytes.
// The rest is the encoded picture. A run ends in a picture or in the decode failure; the picture
// must hold width * height pixels and fit the intake's limit. The fuzz build lowers that limit to
// 2^24 pixels and scripts/fuzz.sh runs this target under a memory limit of a few hundred
// megabytes, so an input that allocates more than a picture of that limit is reported.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "decode/decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::optional<std::string_view> word;
  const std::uint8_t way = data[0];
  constexpr std::size_t kFormats = lineweave::decode::kFormatCount;
  static_assert(kFormats <= 32);
  if (way < kFormats) {
    word = lineweave::decode::format_word(static_cast<lineweave::decode::Format>(way));
  } else if (way < 32) {
    const std::size_t n = std::min<std::size_t>(way - kFormats, bytes.size());
    word = std::string_view(reinterpret_cast<const char*>(bytes.data()), n);
    bytes = bytes.subspan(n);
  }
  const std::optional<lineweave::decode::RgbaImage> image = lineweave::decode::decode_bytes(bytes, word);
  if (image) {
    if (image->width == 0 || image->height == 0) std::abort();
#ifdef LINEWEAVE_DECODE_MAX_PIXELS
    constexpr std::size_t kMaxPixels = LINEWEAVE_DECODE_MAX_PIXELS;
#else
    constexpr std::size_t kMaxPixels = std::size_t{1} << 28;
#endif
    if (image->height > kMaxPixels / image->width) std::abort();
    if (image->pixels.size() != image->width * image->height * 4) std::abort();
  }
  return 0;
}
