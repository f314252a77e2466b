#pragma once
// BMP, TGA and Radiance HDR through stb_image, compiled here for those three formats only.

#include "decode/formats.hpp"

namespace lineweave::decode::detail {

enum class StbFormat { Bmp, Tga, Hdr };

// Decodes bytes as exactly this format (no guessing among the three). Absent when the data does
// not decode, when the picture exceeds the pixel limit or needs more than `max_pixels_per_byte`
// pixels per input byte, or when decoding would read past the end of the data (stb_image itself
// reads zeros there).
std::optional<RgbaImage> stb_decode(Bytes bytes, StbFormat format,
                                    std::uint64_t max_pixels_per_byte);

}  // namespace lineweave::decode::detail
