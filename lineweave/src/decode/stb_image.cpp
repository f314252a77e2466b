#include "decode/stb_image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STBI_NO_THREAD_LOCALS
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace lineweave::decode::detail {
namespace {

// Feeds stb_image from memory through its callbacks, so that a read past the end is seen.
// Past the end it is fed line feeds, never zeros: on zeros some of its loops never end (a
// run-length count of 0 in HDR data), while every loop of it ends on line feeds (an HDR header
// line ends, a run is 10 long, every other loop is bounded by the picture's size).
struct Source {
  Bytes bytes;
  std::size_t pos = 0;
  bool overran = false;
};

int read_cb(void* user, char* out, int size) {
  auto* source = static_cast<Source*>(user);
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

void skip_cb(void* user, int n) {
  auto* source = static_cast<Source*>(user);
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

int eof_cb(void* user) {
  auto* source = static_cast<Source*>(user);
  return source->pos >= source->bytes.size() ? 1 : 0;
}

constexpr stbi_io_callbacks kCallbacks{read_cb, skip_cb, eof_cb};

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

bool info(Bytes bytes, StbFormat format, int* w, int* h) {
  Source source{bytes};
  stbi__context s;
  stbi__start_callbacks(&s, const_cast<stbi_io_callbacks*>(&kCallbacks), &source);
  int comp = 0;
  switch (format) {
    case StbFormat::Bmp: return stbi__bmp_info(&s, w, h, &comp) != 0;
    case StbFormat::Tga: return stbi__tga_info(&s, w, h, &comp) != 0;
    case StbFormat::Hdr: return stbi__hdr_info(&s, w, h, &comp) != 0;
  }
  return false;
}

std::uint8_t hdr_to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

std::optional<RgbaImage> stb_decode(Bytes bytes, StbFormat format,
                                    std::uint64_t max_pixels_per_byte) {
  if (bytes.empty()) return std::nullopt;
  int w = 0;
  int h = 0;
  if (!info(bytes, format, &w, &h) || w <= 0 || h <= 0) return std::nullopt;
  const auto width = static_cast<std::uint64_t>(w);
  const auto height = static_cast<std::uint64_t>(h);
  if (!within_pixel_limit(width, height) ||
      !data_can_hold(width * height, bytes.size(), max_pixels_per_byte)) {
    return std::nullopt;
  }

  Source source{bytes};
  stbi__context s;
  stbi__start_callbacks(&s, const_cast<stbi_io_callbacks*>(&kCallbacks), &source);
  stbi__result_info ri{};
  int x = 0;
  int y = 0;
  int comp = 0;
  std::unique_ptr<void, StbFree> pixels;
  switch (format) {
    case StbFormat::Bmp: pixels.reset(stbi__bmp_load(&s, &x, &y, &comp, 4, &ri)); break;
    case StbFormat::Tga: pixels.reset(stbi__tga_load(&s, &x, &y, &comp, 4, &ri)); break;
    case StbFormat::Hdr: pixels.reset(stbi__hdr_load(&s, &x, &y, &comp, 4, &ri)); break;
  }
  if (!pixels || source.overran || x != w || y != h) return std::nullopt;

  std::optional<RgbaImage> image = new_image(width, height);
  if (!image) return std::nullopt;
  const std::size_t n = image->pixels.size();
  if (format == StbFormat::Hdr) {
    const auto* values = static_cast<const float*>(pixels.get());
    for (std::size_t i = 0; i < n; ++i) image->pixels[i] = hdr_to_byte(values[i]);
  } else {
    std::memcpy(image->pixels.data(), pixels.get(), n);
  }
  return image;
}

}  // namespace lineweave::decode::detail
