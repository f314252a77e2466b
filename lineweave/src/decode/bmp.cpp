// BMP through stb_image: uncompressed and bit-field pictures of 1 to 32 bits a pixel.
#include "decode/stb_image.hpp"

namespace lineweave::decode::detail {

std::optional<RgbaImage> decode_bmp(Bytes bytes) {
  // Uncompressed rows hold at least 8 pixels a byte (1 bit a pixel).
  return stb_decode(bytes, StbFormat::Bmp, 8);
}

}  // namespace lineweave::decode::detail
