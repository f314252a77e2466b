// TGA through stb_image: true-colour, grey and colour-mapped, raw or run-length encoded.
#define STBI_ONLY_TGA
#include "decode/stb_image_one_format.hpp"

namespace lineweave::decode::detail {

std::optional<RgbaImage> decode_tga(Bytes bytes) {
  // A run-length packet of two bytes or more stands for at most 128 pixels.
  return stb_decode(bytes, kStbByteCodec, 64);
}

}  // namespace lineweave::decode::detail
