#pragma once
// TGA and Radiance HDR through stb_image. Each of tga.cpp and hdr.cpp compiles its own copy of
// stb_image for its format alone (stb_image_one_format.hpp), so that the library's public
// interface, which guesses among the formats it was compiled for, has nothing to guess.

#include "decode/formats.hpp"

namespace lineweave::decode::detail {

// Feeds stb_image from memory through its callbacks, so that a read past the end is seen.
struct StbSource {
  Bytes bytes;
  std::size_t pos = 0;
  bool overran = false;
};

// The callbacks over an StbSource (the `user` pointer of stb_image's callbacks).
int stb_read(void* user, char* out, int size);
void stb_skip(void* user, int n);
int stb_eof(void* user);

// One format's copy of stb_image.
struct StbCodec {
  // The picture's size from its header; false when the header does not read.
  bool (*info)(StbSource& source, int* width, int* height);
  // The decoded pixels, 4 channels a pixel (bytes, or floats for HDR); null on failure.
  void* (*load)(StbSource& source, int* width, int* height);
  void (*release)(void* pixels);
  bool floats;
};

// Decodes bytes with the codec. Absent when the data does not decode, when the picture exceeds
// the pixel limit or needs more than `max_pixels_per_byte` pixels per input byte, or when
// decoding would read past the end of the data (stb_image itself reads zeros there).
std::optional<RgbaImage> stb_decode(Bytes bytes, const StbCodec& codec,
                                    std::uint64_t max_pixels_per_byte);

}  // namespace lineweave::decode::detail
