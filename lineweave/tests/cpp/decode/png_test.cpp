#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(PngDecode, ConvertsEveryColourTypeToRgba) {
  const std::vector<DecodeCase> cases = {
      {"rgba.png", Format::Png, 5, 3, colour},
      {"rgb.png", Format::Png, 5, 3, opaque_colour},
      {"interlaced.png", Format::Png, 5, 3, colour},
      {"grey.png", Format::Png, 5, 3, grey},
      {"grey_alpha.png", Format::Png, 5, 3,
       [](std::size_t x, std::size_t y) {
         Rgba c = grey(x, y);
         c[3] = colour(x, y)[3];
         return c;
       }},
      // Palette entry 0 is transparent through tRNS.
      {"palette_trns.png", Format::Png, 5, 3,
       [](std::size_t x, std::size_t y) {
         Rgba c = opaque_colour(x, y);
         if (x == 0 && y == 0) c[3] = 0;
         return c;
       }},
      // 16-bit samples keep their high byte (the low byte would round them up).
      {"grey16.png", Format::Png, 5, 3, grey},
      {"rgb16.png", Format::Png, 5, 3, opaque_colour},
      {"bilevel.png", Format::Png, 5, 3, checker},
      // The end chunk after 100 text chunks.
      {"chunks_100.png", Format::Png, 5, 3, colour},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(PngDecode, RefusesDeclaredSizesTheDataCannotHold) {
  // 16000 x 16000 is under the pixel limit but cannot come from a few dozen bytes of deflate;
  // 20000 x 20000 is over the limit.
  EXPECT_FALSE(decode(read_fixture("bomb.png"), Format::Png).has_value());
  EXPECT_FALSE(decode(read_fixture("huge.png"), Format::Png).has_value());
}

TEST(PngDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"rgba.png", "interlaced.png", "palette_trns.png", "rgb16.png"}) {
    check_truncations(file, Format::Png, true);
    check_corruptions(file, Format::Png);
  }
}

TEST(PngDecode, RefusesAFileWithoutItsEndChunk) {
  // Everything else whole, the picture's data included.
  for (const char* file : {"rgba.png", "chunks_100.png"}) {
    SCOPED_TRACE(file);
    const std::vector<std::uint8_t> bytes = read_fixture(file);
    const std::size_t end_chunk = bytes.size() - 12;
    ASSERT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(end_chunk + 4),
                          bytes.begin() + static_cast<std::ptrdiff_t>(end_chunk + 8)),
              "IEND");
    EXPECT_TRUE(decode(bytes, Format::Png).has_value());
    EXPECT_FALSE(decode(std::span(bytes).first(end_chunk), Format::Png).has_value());
  }
}

TEST(PngDecode, OtherFormatsBytesDoNotDecodeAsPng) {
  EXPECT_FALSE(decode(read_fixture("flat.jpg"), Format::Png).has_value());
}

TEST(PngDecode, DecodeFileChoosesPngByExtension) {
  const std::optional<RgbaImage> image = decode_file(fixture_path("rgba.png"));
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 5, 3, colour);
}

}  // namespace
}  // namespace lineweave::decode::fixtures
