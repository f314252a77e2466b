#pragma once
// Image intake: encoded bytes or an image file to 8-bit RGBA. Knows nothing of tracing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lineweave::decode {

// The image formats. Append only: a format's number is stored in files (the first byte of every
// file of the decode fuzz corpus and of its regressions, fuzz/decode_fuzz.cpp and
// fuzz/make_decode_corpus.py), so a new format goes at the end, and kFormatCount after it names
// the new last one. What the intake knows of each format is its row in kFormats (decode.cpp).
enum class Format : std::uint8_t {
  Png, Jpeg, Gif, WebP, Pnm, Tiff, Tga, Dds, Bmp, Ico, Hdr, Farbfeld, Avif
};
inline constexpr std::size_t kFormatCount = static_cast<std::size_t>(Format::Avif) + 1;

// 8-bit RGBA pixels (r, g, b, a), rows top to bottom.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;
  std::size_t width = 0;
  std::size_t height = 0;
};

// The format a word names (an img_format word or a file extension), ASCII letters compared
// without regard to case; absent for any other word.
std::optional<Format> format_from_word(std::string_view word);

// The format's usual word (the first of its words); empty for a value that names no format.
std::string_view format_word(Format format);

// The format recognised from the leading bytes of an encoded image; absent when none matches.
std::optional<Format> format_from_signature(std::span<const std::uint8_t> leading);

// Decodes a whole image of the given format and converts it to 8-bit RGBA. Absent when the data
// does not decode, the format has no decoder (AVIF), the picture has no pixels or is larger than
// the intake accepts (2^28 pixels), or its declared size is more than its data can hold (where
// the format bounds how many pixels a byte can stand for), or a progressive JPEG has more than
// 100 scans.
std::optional<RgbaImage> decode(std::span<const std::uint8_t> bytes, Format format);

// The intake of encoded bytes: the format a known word names, and no look at the bytes; without
// a word, or with one that names no format, the format the first 16 bytes show. Absent when no
// format is found or, as decode, when the bytes do not decode.
std::optional<RgbaImage> decode_bytes(std::span<const std::uint8_t> bytes,
                                      std::optional<std::string_view> word);

// Reads the file at path and decodes it with the format its extension names; absent when the
// file cannot be read, is not a regular file (a FIFO or a device, which could block or never
// end), its extension names no format, or it does not decode. The first
// bytes are looked at before the rest is read: a file whose leading bytes or declared picture
// size the decoder would refuse is refused without reading it whole, and bytes that no decoder
// would look at (after a PNG's last chunk, after a farbfeld picture's pixels) are not read.
std::optional<RgbaImage> decode_file(const std::string& path);

}  // namespace lineweave::decode
