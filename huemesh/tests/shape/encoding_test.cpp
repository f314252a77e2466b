/*
 * Checks the multi-level bit encoding of binary images. The encoder resamples the image to a
 * square whose side is a power of two covering the longer side. It computes one level of cell
 * values for the whole square and then for each halving of the side, down to single pixels, and
 * lays these levels into one bit stream whose length depends only on that side. The stream is
 * printed as '0'/'1' text or as hex padded with zero bits, parsed back from either form, and
 * decoded from hex into the square. Two streams are compared by a weighted distance that also
 * counts positions past the end of the shorter one.
 */
#include "huemesh/shape/encoding.hpp"

#include <string>

#include "test_support.hpp"

namespace huemesh {
namespace {

using Enc = ShapeEncoding;
using Str = ShapeEncodingString;

BinaryImage img(const char* text) { return BinaryImage::from_string(text); }

// Helper that gives the full stream of an image as '0'/'1' text.
std::string stream_of(const BinaryImage& image) {
  return Enc::bits_to_bitstring(Enc::encode_binary_image_as_shape_encoding_and_size(image).first.bits());
}

// Worked example: (0,0), (1,0) and (1,1) set as (row, column).
const char* const kTwo = "*-\n**\n";
// Worked example: a 2 x 2 block in the corner and the opposite corner pixel.
const char* const kFour = "**--\n**--\n----\n---*\n";

TEST(ShapeEncoding, TwoByTwo) {
  // The pair holds the encoding and the side of the square it was taken at.
  const auto [e, side] = Enc::encode_binary_image_as_shape_encoding_and_size(img(kTwo));
  EXPECT_EQ(side, 2u);
  ASSERT_EQ(e.levels.size(), 2u);
  // Level 0 holds the count of 3 set pixels less one, because 3 is above the half-way count of 2,
  // giving binary 10; level 1 holds the four pixels.
  EXPECT_EQ(Enc::bits_to_bitstring(e.levels[0]), "10");
  EXPECT_EQ(Enc::bits_to_bitstring(e.levels[1]), "1011");
  // The stream is 5 bits long, not the 6 bits the two levels hold together, and its hex form pads
  // it to "D8".
  EXPECT_EQ(e.bitstring(), Str::bit_string("11011"));
  EXPECT_EQ(e.hexstring(), Str::hex_string("D8"));
  EXPECT_EQ(e.hexstring_trim(), Str::hex_string("D"));
  EXPECT_EQ(e.length(), 5u);
  // Parsing drops the three padding bits, because a single byte maps to a 5-bit stream.
  EXPECT_EQ(Enc::bits_to_bitstring(Enc::hexstring_to_bits("D8")), "11011");
  EXPECT_EQ(Enc::decode_from(Str::hex_string("D8")), img(kTwo));
}

TEST(ShapeEncoding, FourByFour) {
  const auto [e, side] = Enc::encode_binary_image_as_shape_encoding_and_size(img(kFour));
  EXPECT_EQ(side, 4u);
  ASSERT_EQ(e.levels.size(), 3u);
  EXPECT_EQ(Enc::bits_to_bitstring(e.levels[0]), "0101");
  EXPECT_EQ(Enc::bits_to_bitstring(e.levels[1]), "11000100");
  EXPECT_EQ(Enc::bits_to_bitstring(e.levels[2]), "1000011100001000");
  EXPECT_EQ(e.bitstring().text, "0100010101000011100001000");
  EXPECT_EQ(e.hexstring(), Str::hex_string("4543840"));
  EXPECT_EQ(e.hexstring_trim(), Str::hex_string("454384"));
  EXPECT_EQ(Enc::encode_binary_image(img(kFour)), Str::hex_string("4543840"));
  EXPECT_EQ(Enc::decode_from(e.hexstring()), img(kFour));
  // The trimmed text parses to 24 bits, a length no stream has, so decoding stops.
  EXPECT_FATAL(Enc::decode_from(e.hexstring_trim()), "not implemented: n=24");

  const Str other = Enc::encode_binary_image(img("**--\n**--\n----\n----\n"));
  EXPECT_EQ(Enc::bits_to_bitstring(Enc::hexstring_to_bits(other.text)), "0100010001000011100000000");
  // Here the distance is the same in both directions and 256 above the self-distance of 51840,
  // since even identical short streams score above 0.
  EXPECT_EQ(e.hexstring().diff(other), 52096u);
  EXPECT_EQ(other.diff(e.hexstring()), 52096u);
  EXPECT_EQ(e.hexstring().diff(e.hexstring()), 51840u);
  EXPECT_EQ(e.bitstring().diff(e.bitstring()), 51840u);
}

TEST(ShapeEncoding, CellValuesShareTheHalfWayCount) {
  // Level 0 of a 4 x 4 square: 8 and 9 set pixels both give 8 - (count > 8); 16 gives 15.
  const auto level0 = [](const char* text) {
    // Level 0 of a 4 x 4 square is a single cell. Counts 0 to 16 are 17 values, and merging 8 with
    // 9 fits them in 4 bits, so 10 set pixels give 9 and 3 give 3.
    return Enc::bits_to_bitstring(Enc::encode_binary_image_as_shape_encoding_and_size(img(text)).first.levels[0]);
  };
  EXPECT_EQ(level0("****\n****\n----\n----\n"), "1000");
  EXPECT_EQ(level0("****\n****\n*---\n----\n"), "1000");
  EXPECT_EQ(level0("****\n****\n**--\n----\n"), "1001");
  EXPECT_EQ(level0("****\n****\n****\n****\n"), "1111");
  EXPECT_EQ(level0("***-\n----\n----\n----\n"), "0011");
}

TEST(ShapeEncoding, SidesAndResampling) {
  struct Case {
    std::size_t w, h, side;
  };
  // The side is the smallest power of two not below the longer side: 5 x 5 gives 8 and 2 x 9 gives
  // 16, while an empty image gets 2.
  const Case cases[] = {{0, 0, 2}, {1, 1, 1}, {3, 2, 4}, {4, 4, 4}, {5, 5, 8}, {2, 9, 16}, {256, 1, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    BinaryImage image = BinaryImage::new_w_h(c.w, c.h);
    // One set pixel in the far corner gives each image some content; the empty case is skipped.
    if (c.w * c.h != 0) image.set_pixel(c.w - 1, c.h - 1, true);
    const auto [e, side] = Enc::encode_binary_image_as_shape_encoding_and_size(image);
    EXPECT_EQ(side, c.side);
    // The stream length follows from the side alone.
    EXPECT_EQ(e.bits().len(), Enc::length_from_size(c.side));
    const BinaryImage back = Enc::decode_from(e.hexstring());
    if (c.side == 2) continue;  // an empty 2 x 2 stream reads back as one bit
    // Decoding returns the resampled square, not the original, so 3 x 2 comes back as 4 x 4.
    EXPECT_EQ(back, Sampler::new_with_size(image, c.side).image);
  }
  EXPECT_EQ(stream_of(BinaryImage::new_w_h(0, 0)), "00000");
}

TEST(ShapeEncoding, OnePixelAndEmptySquares) {
  for (const bool set : {false, true}) {
    SCOPED_TRACE(set);
    BinaryImage one = BinaryImage::new_w_h(1, 1);
    one.set_pixel(0, 0, set);
    const Enc e = Enc::encode_binary_image_as_shape_encoding_and_size(one).first;
    EXPECT_EQ(e.levels.size(), 1u);
    EXPECT_EQ(e.bitstring().text, set ? "1" : "0");
    EXPECT_EQ(e.hexstring().text, set ? "8" : "0");
    EXPECT_EQ(e.hexstring_trim().text, set ? "8" : "0");
    EXPECT_EQ(Enc::decode_from(e.hexstring()), one);
  }
  // The empty 2 x 2 stream is five zero bits, printed as "00". That text parses back as one bit
  // and so decodes to a 1 x 1 image.
  const Enc empty = Enc::encode_binary_image_as_shape_encoding_and_size(BinaryImage::new_w_h(2, 2)).first;
  EXPECT_EQ(empty.bitstring().text, "00000");
  EXPECT_EQ(empty.hexstring().text, "00");
  EXPECT_EQ(Enc::decode_from(empty.hexstring()), BinaryImage::new_w_h(1, 1));
  // Within one byte, "80" has nothing set past its first bit and reads as a 1-bit stream, while
  // "81" reads as 5 bits.
  EXPECT_EQ(Enc::hexstring_to_bits("80").len(), 1u);
  EXPECT_EQ(Enc::hexstring_to_bits("81").len(), 5u);
}

TEST(ShapeEncoding, LargeSquareRoundTrip) {
  BinaryImage image = BinaryImage::new_w_h(256, 256);
  // A diagonal pattern, so cells at every level mix set and unset pixels.
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 256; ++x) image.set_pixel(x, y, (x * 7 + y * 13) % 11 < 4);
  }
  const auto [text, side] = Enc::encode_binary_image_as_hex_encoding_string_and_size(image);
  EXPECT_EQ(side, 256u);
  EXPECT_EQ(text.text.size(), 27307u);  // 109225 bits: 13654 full bytes and one bit
  EXPECT_EQ(Enc::decode_from(text), image);
  EXPECT_EQ(text.diff(text), 0u);
  const Enc e = Enc::encode_binary_image_as_shape_encoding_and_size(image).first;
  EXPECT_EQ(e.levels.size(), 9u);
  EXPECT_EQ(e.levels[0].len(), 16u);  // a full 256 x 256 cell needs 16 bits
  // Bit text parses back to exactly the same stream.
  EXPECT_EQ(Enc::bitstring_to_bits(e.bitstring().text), e.bits());
  // The last 4^8 stream bits are the pixels in spiral order; bits_to_binary_image reads them.
  EXPECT_EQ(Enc::bits_to_binary_image(e.bits()), image);
}

TEST(ShapeEncoding, Lengths) {
  const std::size_t areas[] = {0, 1, 4, 9, 16, 64, 256, 1024, 4096, 16384, 65536};
  const std::size_t lengths[] = {0, 1, 5, 13, 25, 105, 425, 1705, 6825, 27305, 109225};
  for (std::size_t i = 0; i < std::size(areas); ++i) EXPECT_EQ(Enc::length_from_area(areas[i]), lengths[i]);
  // A side gives the length of its squared area, so 16 gives area 256 and length 425.
  EXPECT_EQ(Enc::length_from_size(16), 425u);
  EXPECT_EQ(Enc::length_from_size(std::size_t{1} << 32), 0u);  // the square wraps to 0
  // Each padded length is a stream length rounded up to whole bytes: 5 gives 8, 25 gives 32 and
  // 105 gives 112.
  const std::size_t padded[] = {8, 32, 112, 432, 1712, 6832, 27312, 109232};
  const std::size_t streams[] = {5, 25, 105, 425, 1705, 6825, 27305, 109225};
  for (std::size_t i = 0; i < std::size(padded); ++i) {
    EXPECT_EQ(Enc::hexstring_to_bits_length(padded[i]), streams[i]);
  }
  // Two bytes are not the rounded-up size of any stream length, so they are fatal.
  EXPECT_FATAL(Enc::hexstring_to_bits_length(16), "not implemented: n=16");
  EXPECT_EQ(Enc{}.length(), 0u);
  // bits reads the first level, so an encoding without levels is fatal there, while length still
  // gives 0.
  EXPECT_FATAL(Enc{}.bits(), "index out of bounds: the len is 0 but the index is 0");
}

TEST(ShapeEncoding, TextParsing) {
  EXPECT_EQ(Enc::bits_to_bitstring(Enc::bitstring_to_bits("101")), "101");
  // A leading '+' pads at the front up to a whole byte, so seven digits gain one zero.
  EXPECT_EQ(Enc::bits_to_bitstring(Enc::bitstring_to_bits("+1010101")), "01010101");
  EXPECT_EQ(Enc::bits_to_bitstring(Enc::bitstring_to_bits("+")), "0");  // "+0000000" once padded
  EXPECT_EQ(Enc::bits_to_bitstring(Enc::hexstring_to_bits("d8")), "11011");
  EXPECT_EQ(Enc::bits_to_bitstring(Enc::hexstring_to_bits("+8")), "00001");  // the byte 08
  EXPECT_EQ(Enc::bitstring_to_bits("").len(), 0u);
  const char* invalid = "invalid digit found in string";
  // Only '0' and '1' count as digits, '+' is allowed only at the start, and non-ASCII bytes also
  // fail.
  EXPECT_FATAL(Enc::bitstring_to_bits("0120"), invalid);
  EXPECT_FATAL(Enc::bitstring_to_bits("0+1"), invalid);
  EXPECT_FATAL(Enc::hexstring_to_bits("++"), invalid);
  EXPECT_EQ(Enc::hexstring_to_bits("+").len(), 1u);  // "+0" once padded: the byte 00
  EXPECT_FATAL(Enc::bitstring_to_bits("10\xC3\xA9"), invalid);
  EXPECT_FATAL(Enc::hexstring_to_bits("G0"), invalid);
  // A '-' sign is rejected; only a leading '+' is accepted.
  EXPECT_FATAL(Enc::hexstring_to_bits("-1"), invalid);
  // Empty text and two bytes fail on their length, not on their digits.
  EXPECT_FATAL(Enc::hexstring_to_bits(""), "not implemented: n=0");
  EXPECT_FATAL(Enc::hexstring_to_bits("0000"), "not implemented: n=16");
  // Nine bits are padded with zeros to two whole bytes.
  EXPECT_EQ(Enc::bits_to_hexstring(Enc::bitstring_to_bits("000011111")), "0F80");
}

TEST(ShapeEncoding, DecodeAndDistanceFailures) {
  // Only hex text can be decoded.
  EXPECT_FATAL(Enc::decode_from(Str::bit_string("11011")), "decoding a bit string is not supported");
  // Distance needs both strings to be of the same kind, in either argument order.
  EXPECT_FATAL(Str::hex_string("D8").diff(Str::bit_string("11011")), "different encoding type");
  EXPECT_FATAL(Enc::shape_encoding_diff(Str::bit_string("1"), Str::hex_string("8")),
               "different encoding type");
  const BitVector five = Enc::bitstring_to_bits("11011");
  // A limit of 0, or one beyond the 5 bits, is out of range.
  EXPECT_FATAL(Enc::bits_to_binary_image_with_limit(five, 0), "index out of bounds");
  EXPECT_FATAL(Enc::bits_to_binary_image_with_limit(five, 6), "index out of bounds");
  // A limit below the length reads the bits just before it.
  EXPECT_EQ(Enc::bits_to_binary_image_with_limit(five, 4), img("**\n*-\n"));
  EXPECT_EQ(Enc::bits_to_binary_image_with_limit(five, 3), img("-\n"));
  // A sampler image shorter than it is wide runs out of pixels.
  EXPECT_FATAL(Enc::encode_as_shape_encoding(Sampler{BinaryImage::new_w_h(2, 1)}),
               "attempt to read an absent value");
}

TEST(ShapeEncoding, DistanceOfStreams) {
  const BitVector none;
  // Equal streams score 0 only when they span the whole compared range. With no bits the score is
  // 54656, with 5 bits 53888, with 25 bits 51840, and with the 256 x 256 stream above it is 0.
  EXPECT_EQ(Enc::shape_encoding_diff_bits(none, none), 54656u);
  const BitVector two = Enc::bitstring_to_bits("11011");
  EXPECT_EQ(Enc::shape_encoding_diff_bits(two, two), 53888u);
  EXPECT_EQ(Enc::shape_encoding_diff(Str::bit_string("11011"), Str::bit_string("11011")), 53888u);
  // Past its end a reads 1 at multiples of 4 and b at one more: level 2 of the 4 x 4 stream
  // (positions 9 to 24) against the missing bits.
  const BitVector four = Enc::hexstring_to_bits("4543840");
  const std::size_t ab = Enc::shape_encoding_diff_bits(two, four);
  const std::size_t ba = Enc::shape_encoding_diff_bits(four, two);
  // Each side reads a different filler past its end, so the distance between streams of unequal
  // length depends on the argument order.
  EXPECT_NE(ab, ba);
  // Level 0: 1 vs 0 -> 256. Level 1 (positions 1-4): 1011 vs 1000 -> 2 * 256.
  // Level 2 (9-24): a reads 1 at 12, 16, 20, 24 against 1000011100001000: 7 differ.
  EXPECT_EQ(ab, 256u + 512u + 7u * 256u + 51840u);
  // Reversed, the missing side reads 1 at 9, 13, 17, 21: 5 differ.
  EXPECT_EQ(ba, 256u + 512u + 5u * 256u + 51840u);
}

}  // namespace
}  // namespace huemesh
