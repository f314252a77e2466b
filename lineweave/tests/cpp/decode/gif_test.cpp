#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(GifDecode, DecodesTheFirstFrameOnTheScreen) {
  const std::vector<DecodeCase> cases = {
      // Index 0 is the transparent one: its pixel keeps its colour with alpha 0.
      {"palette.gif", Format::Gif, 5, 3,
       [](std::size_t x, std::size_t y) {
         Rgba c = opaque_colour(x, y);
         if (x == 0 && y == 0) c[3] = 0;
         return c;
       }},
      // Rows stored in interlaced order come out top to bottom.
      {"interlaced.gif", Format::Gif, 16, 20,
       [](std::size_t, std::size_t y) {
         return Rgba{static_cast<std::uint8_t>(y * 10), static_cast<std::uint8_t>(255 - y * 10),
                     7, 255};
       }},
      {"animated.gif", Format::Gif, 4, 4, [](auto, auto) { return Rgba{255, 0, 0, 255}; }},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(GifDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"palette.gif", "interlaced.gif"}) {
    check_truncations(file, Format::Gif, false);
    check_corruptions(file, Format::Gif);
  }
  check_corruptions("animated.gif", Format::Gif);
}

TEST(GifDecode, RefusesScreensTheDataCannotFill) {
  // The logical screen of a small file patched to 65535 x 65535.
  std::vector<std::uint8_t> bytes = read_fixture("palette.gif");
  bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0xff;
  EXPECT_FALSE(decode(bytes, Format::Gif).has_value());
}

}  // namespace
}  // namespace lineweave::decode::fixtures
