#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(BmpDecode, DecodesTrueColourAndPalettePictures) {
  const std::vector<DecodeCase> cases = {
      {"rgb24.bmp", Format::Bmp, 5, 3, opaque_colour},
      {"rgba32.bmp", Format::Bmp, 5, 3, colour},
      {"palette8.bmp", Format::Bmp, 5, 3, opaque_colour},
      {"grey8.bmp", Format::Bmp, 5, 3, grey},
      // OS/2's 12-byte header, 16-bit sizes.
      {"os2_rgb24.bmp", Format::Bmp, 5, 3, opaque_colour},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(BmpDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"rgb24.bmp", "rgba32.bmp", "palette8.bmp", "os2_rgb24.bmp"}) {
    check_truncations(file, Format::Bmp, true);
    check_corruptions(file, Format::Bmp);
  }
}

TEST(BmpDecode, RefusesSizesTheDataCannotHold) {
  std::vector<std::uint8_t> bytes = read_fixture("rgb24.bmp");
  bytes[18] = bytes[19] = 0xff;  // width 65535
  bytes[22] = bytes[23] = 0xff;  // height 65535
  EXPECT_FALSE(decode(bytes, Format::Bmp).has_value());
}

// The run-length pictures: rle8.bmp holds the colour pattern in 8 x 8 blocks; rle4.bmp (bottom
// row first) runs, a padded literal run, a move and an early end of line, over 16 colours
// (r, g, b) = (10 i, 255 - 10 i, 16 i).
Rgba rle4_colour(std::size_t index) {
  return {static_cast<std::uint8_t>(10 * index), static_cast<std::uint8_t>(255 - 10 * index),
          static_cast<std::uint8_t>(16 * index), 255};
}

constexpr std::uint8_t kRle4Indices[5][7] = {
    {0, 0, 0, 0, 12, 13, 14},   // top row: from x 4 after the move
    {11, 0, 0, 0, 0, 0, 0},     // b, then the move skips the rest
    {10, 10, 10, 0, 0, 0, 0},   // a a a, end of line
    {3, 4, 5, 6, 7, 8, 9},      // a literal run of 5, then a run of 8 9
    {1, 2, 1, 2, 1, 2, 1},      // bottom row: one alternating run
};

TEST(BmpDecode, DecodesRunLengthCompressedPictures) {
  const std::vector<DecodeCase> cases = {
      {"rle8.bmp", Format::Bmp, 40, 24,
       [](std::size_t x, std::size_t y) { return opaque_colour(x / 8, y / 8); }},
      {"rle4.bmp", Format::Bmp, 7, 5,
       [](std::size_t x, std::size_t y) { return rle4_colour(kRle4Indices[y][x]); }},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(BmpDecode, AnEarlyEndOfBitmapLeavesTheRestAtIndexZero) {
  // The top row's "c d e, end of bitmap" (6 bytes) cut to the end of bitmap alone.
  std::vector<std::uint8_t> bytes = read_fixture("rle4.bmp");
  bytes.resize(bytes.size() - 6);
  bytes.push_back(0);
  bytes.push_back(1);
  const std::optional<RgbaImage> image = decode(bytes, Format::Bmp);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 7, 5, [](std::size_t x, std::size_t y) {
    return rle4_colour(y == 0 ? 0 : kRle4Indices[y][x]);
  });
}

TEST(BmpDecode, TruncatedOrCorruptedRunLengthPicturesFailWithoutCrashing) {
  // Once the last row is done the end-of-bitmap mark is not needed, so only cuts before it fail.
  check_truncations("rle8.bmp", Format::Bmp, false);
  check_truncations("rle4.bmp", Format::Bmp, false);
  std::vector<std::uint8_t> bytes = read_fixture("rle8.bmp");
  EXPECT_FALSE(decode(std::span(bytes.data(), bytes.size() - 5), Format::Bmp).has_value());
  check_corruptions("rle4.bmp", Format::Bmp);
}

}  // namespace
}  // namespace lineweave::decode::fixtures
