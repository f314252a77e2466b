#pragma once
// Compiles stb_image for one format into the including source file, which defines STBI_ONLY_TGA
// or STBI_ONLY_HDR first, and makes its StbCodec from the library's public interface only.
// Included by tga.cpp and hdr.cpp, once each; everything here is private to the including file.

#include "decode/stb_image.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STBI_NO_THREAD_LOCALS
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace lineweave::decode::detail {
namespace {

[[maybe_unused]] constexpr stbi_io_callbacks kStbCallbacks{stb_read, stb_skip, stb_eof};

[[maybe_unused]] bool stb_info(StbSource& source, int* width, int* height) {
  int channels = 0;
  return stbi_info_from_callbacks(&kStbCallbacks, &source, width, height, &channels) != 0;
}

[[maybe_unused]] void* stb_load_bytes(StbSource& source, int* width, int* height) {
  int channels = 0;
  return stbi_load_from_callbacks(&kStbCallbacks, &source, width, height, &channels, 4);
}

[[maybe_unused]] void* stb_load_floats(StbSource& source, int* width, int* height) {
  int channels = 0;
  return stbi_loadf_from_callbacks(&kStbCallbacks, &source, width, height, &channels, 4);
}

[[maybe_unused]] void stb_release(void* pixels) { stbi_image_free(pixels); }

[[maybe_unused]] constexpr StbCodec kStbByteCodec{stb_info, stb_load_bytes, stb_release, false};
[[maybe_unused]] constexpr StbCodec kStbFloatCodec{stb_info, stb_load_floats, stb_release, true};

}  // namespace
}  // namespace lineweave::decode::detail
