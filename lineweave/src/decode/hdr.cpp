// Radiance HDR through stb_image. Values are clamped to 0..1 and scaled to 0..255 (rounded),
// with no tone mapping and no gamma.
#define STBI_ONLY_HDR
#include "decode/stb_image_one_format.hpp"

namespace lineweave::decode::detail {

std::optional<RgbaImage> decode_hdr(Bytes bytes) {
  // A run of two bytes stands for at most 127 values of one of four channels.
  return stb_decode(bytes, kStbFloatCodec, 32);
}

bool hdr_signature(Bytes leading) { return starts_with(leading, "#?RADIANCE"); }

// Any program name after the mark: stb_image takes "#?RGBE" too.
bool hdr_head_can_decode(Bytes head) { return starts_with(head, "#?"); }

}  // namespace lineweave::decode::detail
