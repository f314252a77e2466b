#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

Rgba flat_of(int r, int g, int b) {
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
          static_cast<std::uint8_t>(b), 255};
}

TEST(JpegDecode, DecodesColourGreyProgressiveAndCmyk) {
  // Lossy: flat pictures stay within a step or two of their colour.
  const std::vector<DecodeCase> cases = {
      {"flat.jpg", Format::Jpeg, 16, 16, [](auto, auto) { return flat_of(200, 100, 50); }, 2},
      {"grey.jpg", Format::Jpeg, 16, 16, [](auto, auto) { return flat_of(120, 120, 120); }, 1},
      {"progressive.jpg", Format::Jpeg, 16, 16, [](auto, auto) { return flat_of(30, 160, 220); }, 2},
      {"cmyk.jpg", Format::Jpeg, 16, 16, [](auto, auto) { return flat_of(255, 255, 255); }, 1},
      {"pattern.jpg", Format::Jpeg, 40, 24,
       [](std::size_t x, std::size_t y) { return opaque_colour(x / 8, y / 8); }, 24},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(JpegDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"flat.jpg", "progressive.jpg", "cmyk.jpg"}) {
    check_truncations(file, Format::Jpeg, true);
    check_corruptions(file, Format::Jpeg);
  }
}

TEST(JpegDecode, RefusesSizesTheDataCannotHold) {
  // The frame header of a real file patched to 16000 x 16000: under the pixel limit, but a few
  // hundred bytes of Huffman data cannot cover that many blocks.
  std::vector<std::uint8_t> bytes = read_fixture("flat.jpg");
  bool patched = false;
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xff && (bytes[i + 1] == 0xc0 || bytes[i + 1] == 0xc2)) {
      bytes[i + 5] = 0x3e, bytes[i + 6] = 0x80, bytes[i + 7] = 0x3e, bytes[i + 8] = 0x80;
      patched = true;
      break;
    }
  }
  ASSERT_TRUE(patched);
  EXPECT_FALSE(decode(bytes, Format::Jpeg).has_value());
}

TEST(JpegDecode, DecodesArithmeticCoding) {
  check_case({"arithmetic.jpg", Format::Jpeg, 40, 24,
              [](std::size_t x, std::size_t y) { return opaque_colour(x / 8, y / 8); }, 24});
  // Arithmetic coding needs no minimum of data per block: 4096 x 4096 of one grey is valid in
  // 128 bytes, so these pictures are bounded by the pixel limit alone.
  check_case({"arithmetic_flat_4096.jpg", Format::Jpeg, 4096, 4096,
              [](auto, auto) { return flat_of(77, 77, 77); }});
  // Data that ends early is refused as with Huffman coding.
  check_truncations("arithmetic.jpg", Format::Jpeg, true);
  check_corruptions("arithmetic.jpg", Format::Jpeg);
}

}  // namespace
}  // namespace lineweave::decode::fixtures
