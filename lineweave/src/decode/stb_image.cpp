#include "decode/stb_image.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace lineweave::decode::detail {
namespace {

std::uint8_t hdr_to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

// Past the end stb_image is fed line feeds, never zeros: on zeros some of its loops never end (a
// run-length count of 0 in HDR data), while every loop of it ends on line feeds (an HDR header
// line ends, a run is 10 long, every other loop is bounded by the picture's size).
int stb_read(void* user, char* out, int size) {
  auto* source = static_cast<StbSource*>(user);
  const std::size_t want = static_cast<std::size_t>(std::max(size, 0));
  const std::size_t count = std::min(want, source->bytes.size() - source->pos);
  if (count > 0) {
    std::memcpy(out, source->bytes.data() + source->pos, count);
    source->pos += count;
    return static_cast<int>(count);
  }
  if (want == 0) return 0;
  source->overran = true;
  std::memset(out, '\n', want);
  return static_cast<int>(want);
}

void stb_skip(void* user, int n) {
  auto* source = static_cast<StbSource*>(user);
  if (n < 0) {
    source->pos = source->bytes.size();  // stb_image asks this only to give up
    return;
  }
  if (static_cast<std::size_t>(n) > source->bytes.size() - source->pos) {
    source->overran = true;
    source->pos = source->bytes.size();
    return;
  }
  source->pos += static_cast<std::size_t>(n);
}

int stb_eof(void* user) {
  auto* source = static_cast<StbSource*>(user);
  return source->pos >= source->bytes.size() ? 1 : 0;
}

std::optional<RgbaImage> stb_decode(Bytes bytes, const StbCodec& codec,
                                    std::uint64_t max_pixels_per_byte) {
  if (bytes.empty()) return std::nullopt;
  int w = 0;
  int h = 0;
  StbSource header{bytes};
  if (!codec.info(header, &w, &h) || w <= 0 || h <= 0) return std::nullopt;
  const auto width = static_cast<std::uint64_t>(w);
  const auto height = static_cast<std::uint64_t>(h);
  if (!within_pixel_limit(width, height) ||
      !data_can_hold(width * height, bytes.size(), max_pixels_per_byte)) {
    return std::nullopt;
  }

  StbSource source{bytes};
  int x = 0;
  int y = 0;
  const auto release = [&codec](void* p) { codec.release(p); };
  std::unique_ptr<void, decltype(release)> pixels(codec.load(source, &x, &y), release);
  if (!pixels || source.overran || x != w || y != h) return std::nullopt;

  std::optional<RgbaImage> image = new_image(width, height);
  if (!image) return std::nullopt;
  const std::size_t n = image->pixels.size();
  if (codec.floats) {
    const auto* values = static_cast<const float*>(pixels.get());
    for (std::size_t i = 0; i < n; ++i) image->pixels[i] = hdr_to_byte(values[i]);
  } else {
    std::memcpy(image->pixels.data(), pixels.get(), n);
  }
  return image;
}

}  // namespace lineweave::decode::detail
