#pragma once
// Coarse-to-fine encodings of one-bit shapes. The shape is resampled into a square whose side is
// a power of two and described as a pyramid of levels: level l splits the square into 2^l x 2^l
// cells, each given by its count of set pixels. The levels interleave into one bit stream that
// starts with the coarsest information and ends with every pixel; the stream is written as
// binary or hexadecimal text, decodes back into the finest level, and two streams are compared
// by a distance in which coarse disagreements weigh more than fine ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/image/bit_vector.hpp"
#include "huemesh/sampler.hpp"

namespace huemesh {

// The text of an encoding's bit stream: upper-case hexadecimal digits of the packed bytes, or
// one "0" or "1" per bit.
struct ShapeEncodingString {
  enum class Tag : std::uint8_t { HexString = 0, BitString = 1 };

  Tag tag = Tag::HexString;
  std::string text;

  friend bool operator==(const ShapeEncodingString&, const ShapeEncodingString&) = default;

  static ShapeEncodingString hex_string(std::string text) { return {Tag::HexString, std::move(text)}; }
  static ShapeEncodingString bit_string(std::string text) { return {Tag::BitString, std::move(text)}; }

  // ShapeEncoding::shape_encoding_diff(*this, other).
  std::size_t diff(const ShapeEncodingString& other) const;
};

struct ShapeEncoding {
  // One bit vector per level, level 0 (the whole square) first. Level l holds 4^l cells in
  // centre spiral order, each as W bits most significant first: W = 1 for cells of side g <= 1,
  // else 2 * floor(log2 g). A cell's value is its set-pixel count s, less one when s is above
  // half the cell, so the first bit says "at least half set".
  std::vector<BitVector> levels;

  friend bool operator==(const ShapeEncoding&, const ShapeEncoding&) = default;

  // The encoding of the image resampled to a square whose side is the smallest power of two
  // at least its larger dimension (2 for an image of no pixels), and that side.
  static std::pair<ShapeEncoding, std::size_t> encode_binary_image_as_shape_encoding_and_size(
      const BinaryImage& image);
  // The encoding of the sampler's square image (its height taken to equal its width).
  // Fatal: the absent-value error when a cell reaches past the image's bits.
  static ShapeEncoding encode_as_shape_encoding(const Sampler& sampler);
  // The hexadecimal text of the encoding above and the side.
  static std::pair<ShapeEncodingString, std::size_t>
  encode_binary_image_as_hex_encoding_string_and_size(const BinaryImage& image);
  static ShapeEncodingString encode_binary_image(const BinaryImage& image);

  // The bit stream: one level alone unchanged; otherwise the root's first bit, then for every
  // middle level the first bits of its cells followed by their second bits, then the first bit
  // of every cell of the last level. Fatal: the index error for an encoding without levels.
  BitVector bits() const;
  // length_from_area(4^(levels - 1)); 0 without levels.
  std::size_t length() const;
  ShapeEncodingString bitstring() const;
  // The packed bytes in hexadecimal, without the last digit when it carries no stream bit.
  ShapeEncodingString hexstring() const;
  // The packed bytes in hexadecimal without the last, partly filled byte (a lone byte keeps its
  // first digit).
  ShapeEncodingString hexstring_trim() const;

  // The stream length of a square of the given area: 1, 5, 25, 105, ... for 1, 4, 16, 64, ...
  static std::size_t length_from_area(std::size_t area) noexcept;
  // length_from_area(side * side), the product wrapping at 64 bits.
  static std::size_t length_from_size(std::size_t side) noexcept;

  static std::string bits_to_bitstring(const BitVector& bits);
  static std::string bits_to_hexstring(const BitVector& bits);
  // One bit per character. Fatal: "invalid digit found in string" for a character other than
  // "0" and "1" (a "+" may open a group of eight).
  static BitVector bitstring_to_bits(std::string_view text);
  // The packed bytes cut to the stream length their count implies; a single byte 00 or 80 is
  // the one-bit stream of a 1 x 1 square.
  // Fatal: "invalid digit found in string" for a character that is not a hexadecimal digit (a
  // "+" may open a pair); "not implemented: n=<bits>" for a byte count of no square of side 2
  // to 256.
  static BitVector hexstring_to_bits(std::string_view text);
  // The stream length of the padded bit count n. Fatal: "not implemented: n=<n>".
  static std::size_t hexstring_to_bits_length(std::size_t n);

  // bits_to_binary_image_with_limit(bits, bit count of bits).
  static BinaryImage bits_to_binary_image(const BitVector& bits);
  // The finest level: a square of side 2^floor(floor(log2 limit) / 2) whose pixels, in centre
  // spiral order, are the last side * side bits before the limit.
  // Fatal: "index out of bounds" for a limit of 0 or beyond the bit count.
  static BinaryImage bits_to_binary_image_with_limit(const BitVector& bits, std::size_t limit);
  // The square image of a hexadecimal text. Fatal: "decoding a bit string is not supported" for a binary text; the
  // errors of hexstring_to_bits.
  static BinaryImage decode_from(const ShapeEncodingString& text);

  // The distance of two texts of one kind. Fatal: "different encoding type" for texts of
  // different kinds; the parse errors of the texts.
  static std::size_t shape_encoding_diff(const ShapeEncodingString& a, const ShapeEncodingString& b);
  // The weighted count of disagreeing first bits of levels 0 to 8; a level that neither stream
  // has ends the comparison with a fixed charge for the levels left. Not symmetric: past its
  // end a reads 1 at positions divisible by 4, b at positions 1 more than those.
  static std::size_t shape_encoding_diff_bits(const BitVector& a, const BitVector& b);
};

}  // namespace huemesh
