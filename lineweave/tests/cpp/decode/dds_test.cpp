/*
 * Tests the DDS decoder two ways: on fixture files, whose pixels are compared with the shared
 * colour patterns, and on files built in memory to reach one rule at a time. dds() wraps a pixel
 * format and raw data in the 4-byte magic and a 124-byte header. fourcc_format() gives the pixel
 * format that names a block-compression code. Each built file goes to decode() and then to
 * expect_pixels() or a refusal check.
 */
#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

// A DDS file of the given pixel format (32 bytes) and data.
std::vector<std::uint8_t> dds(std::uint32_t width, std::uint32_t height,
                              const std::vector<std::uint8_t>& pixel_format,
                              const std::vector<std::uint8_t>& data) {
  // Magic, then size, flags, height, width, 14 zero words, 32 bytes of pixel format and 5 zero
  // words: 4 + 4 + 4 + 4 + 56 + 32 + 20 = 124 header bytes, so the data starts at byte 128 when
  // the pixel format is 32 bytes.
  std::vector<std::uint8_t> b = {'D', 'D', 'S', ' '};
  // Appends each value little-endian, low byte first.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  u32(124);
  u32(0x1007);
  u32(height);
  u32(width);
  for (int i = 0; i < 14; ++i) u32(0);  // pitch, depth, mipmaps, reserved
  b.insert(b.end(), pixel_format.begin(), pixel_format.end());
  // These 20 bytes bring the header to the 124 that its size field declares.
  for (int i = 0; i < 5; ++i) u32(0);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<std::uint8_t> fourcc_format(const char* code) {
  std::vector<std::uint8_t> f(32, 0);
  // The pixel format's own size field; the four-character code follows its flags word, at bytes 8
  // to 11.
  f[0] = 32;
  f[4] = 4;  // the four-character code is set
  // Exactly four characters are read from code; no terminator is needed.
  for (int i = 0; i < 4; ++i) f[8 + i] = static_cast<std::uint8_t>(code[i]);
  return f;
}

TEST(DdsDecode, DecodesUncompressedPictures) {
  const std::vector<DecodeCase> cases = {
      {"rgba.dds", Format::Dds, 5, 3, colour},
      {"rgb.dds", Format::Dds, 5, 3, opaque_colour},
      {"grey.dds", Format::Dds, 5, 3, grey},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(DdsDecode, DecodesBlockCompressedPictures) {
  const auto red = [](auto, auto) { return Rgba{255, 0, 0, 255}; };
  const std::vector<DecodeCase> cases = {
      {"dxt1.dds", Format::Dds, 8, 8, red},
      {"dxt3.dds", Format::Dds, 8, 8, red},
      {"dxt5.dds", Format::Dds, 8, 8, red},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(DdsDecode, Bc1ThreeColourBlocksHaveTransparentBlack) {
  // c0 = white (0xffff) <= c1 = white: three-colour mode. Indices per row: 0, 1, 2, 3.
  const std::vector<std::uint8_t> block = {0xff, 0xff, 0xff, 0xff, 0xe4, 0xe4, 0xe4, 0xe4};
  // A 4 x 4 picture is one DXT1 block, so these 8 bytes are exactly the data it needs.
  const std::optional<RgbaImage> image = decode(dds(4, 4, fourcc_format("DXT1"), block), Format::Dds);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 4, 4, [](std::size_t x, std::size_t) {
    return x == 3 ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 255};
  });
}

TEST(DdsDecode, Bc3InterpolatesAlphaAndCropsPartialBlocks) {
  // Alpha 255 and 0 with eight steps; every pixel takes index 1 (0). Colour c0 red, index 0.
  std::vector<std::uint8_t> block = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24,
                                     0x00, 0xf8, 0x00, 0x00, 0, 0, 0, 0};
  // A 3 x 2 picture still needs a whole 16-byte block; the decoder must crop it to 6 pixels.
  const std::optional<RgbaImage> image = decode(dds(3, 2, fourcc_format("DXT5"), block), Format::Dds);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 3, 2, [](auto, auto) { return Rgba{255, 0, 0, 0}; });
  // Alpha values between: index 2 is (6 * 255 + 1 * 0 + 3) / 7 = 219.
  block[2] = 0x92, block[3] = 0x24, block[4] = 0x49, block[5] = 0x92, block[6] = 0x24, block[7] = 0x49;
  // At 1 x 1 only the first pixel is checked, and the rearranged index bits give it index 2.
  const std::optional<RgbaImage> mid = decode(dds(1, 1, fourcc_format("DXT5"), block), Format::Dds);
  ASSERT_TRUE(mid.has_value());
  EXPECT_EQ(pixel_at(*mid, 0, 0)[3], 219);
}

TEST(DdsDecode, RefusesShortDataAndUnknownFormats) {
  const std::vector<std::uint8_t> block(8, 0);
  // 8 x 4 needs two blocks (16 bytes), and 60000 x 60000 needs 15000 x 15000 x 8 bytes; both get
  // only 8.
  EXPECT_FALSE(decode(dds(8, 4, fourcc_format("DXT1"), block), Format::Dds).has_value());
  EXPECT_FALSE(decode(dds(60000, 60000, fourcc_format("DXT1"), block), Format::Dds).has_value());
  EXPECT_FALSE(decode(dds(4, 4, fourcc_format("ATI2"), std::vector<std::uint8_t>(16)), Format::Dds)
                   .has_value());
}

TEST(DdsDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"rgba.dds", "rgb.dds", "dxt1.dds", "dxt3.dds", "dxt5.dds"}) {
    check_truncations(file, Format::Dds, true);
    check_corruptions(file, Format::Dds);
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures

namespace lineweave::decode::fixtures {
namespace {

TEST(DdsDecode, PicturesWithoutPixelsAreRefusedAtOnce) {
  // Found by the fuzzer: width 0 with a height of about 2^32 walked every block row for nothing.
  for (const char* file : {"regression_dds_zero_width_tall.dds", "regression_dds_zero_width_tall_2.dds"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(decode(read_fixture(file), Format::Dds).has_value());
  }
  // A zero width or height is refused even though it needs no data.
  EXPECT_FALSE(decode(dds(0, 4, fourcc_format("DXT1"), {}), Format::Dds).has_value());
  EXPECT_FALSE(decode(dds(4, 0, fourcc_format("DXT1"), {}), Format::Dds).has_value());
}

}  // namespace
}  // namespace lineweave::decode::fixtures
