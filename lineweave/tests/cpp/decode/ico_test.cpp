/*
 * Checks that icons decode to the expected pixels whether their entries hold PNG or bitmap data.
 * It also checks that a bitmap's mask clears alpha, that an entry offset past the file is refused,
 * and that cut or flipped files do not crash. small_icon builds a one-entry icon in memory so that
 * single bytes can be varied.
 */
#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(IcoDecode, TakesTheLargestEntryStoredAsPngOrBitmap) {
  const auto blue = [](auto, auto) { return Rgba{0, 0, 255, 128}; };
  const std::vector<DecodeCase> cases = {
      {"png_entries.ico", Format::Ico, 32, 32, blue},
      {"bmp_entries.ico", Format::Ico, 32, 32, blue},
      {"pattern.ico", Format::Ico, 5, 3, colour},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

// A one-entry icon of a 2 x 2, 24-bit bitmap: colours bottom row first, then the mask.
std::vector<std::uint8_t> small_icon(std::uint8_t mask_top_row) {
  // The 22 directory bytes come first, then a 40-byte header, 16 colour bytes and 8 mask bytes,
  // giving 86 bytes in all.
  std::vector<std::uint8_t> b = {0, 0, 1, 0, 1, 0,                       // directory, 1 entry
                                 2, 2, 0, 0, 1, 0, 24, 0, 64, 0, 0, 0, 22, 0, 0, 0};
  const std::uint8_t header[40] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0};
  b.insert(b.end(), header, header + 40);
  const std::uint8_t rows[16] = {255, 0, 0, 0, 255, 0, 0, 0,     // bottom: blue, green
                                 0, 0, 255, 255, 255, 255, 0, 0};  // top: red, white
  b.insert(b.end(), rows, rows + 16);
  const std::uint8_t mask[8] = {0, 0, 0, 0, mask_top_row, 0, 0, 0};
  b.insert(b.end(), mask, mask + 8);
  return b;
}

TEST(IcoDecode, TheMaskMakesBitmapPixelsTransparent) {
  // 0x80 sets the first bit of the top mask row, so only the top-left pixel gets alpha 0. Its
  // colour is kept, and the output runs top row first.
  const std::optional<RgbaImage> image = decode(small_icon(0x80), Format::Ico);
  ASSERT_TRUE(image.has_value());
  const Rgba want[4] = {{255, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};
  expect_pixels(*image, 2, 2, [&](std::size_t x, std::size_t y) { return want[y * 2 + x]; });
}

TEST(IcoDecode, RefusesEntriesOutsideTheFile) {
  std::vector<std::uint8_t> bytes = small_icon(0);
  // 200 lies past the 86-byte end of the icon.
  bytes[18] = 200;  // offset beyond the end
  EXPECT_FALSE(decode(bytes, Format::Ico).has_value());
}

TEST(IcoDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"png_entries.ico", "bmp_entries.ico", "pattern.ico"}) {
    check_truncations(file, Format::Ico, true);
    check_corruptions(file, Format::Ico);
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures
