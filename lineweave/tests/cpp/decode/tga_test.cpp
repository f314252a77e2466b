#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(TgaDecode, DecodesRawAndRunLengthPictures) {
  const std::vector<DecodeCase> cases = {
      {"rgb.tga", Format::Tga, 5, 3, opaque_colour},
      {"rgba_rle.tga", Format::Tga, 5, 3, colour},
      {"grey.tga", Format::Tga, 5, 3, grey},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(TgaDecode, RowsStoredFromAnyCornerGiveTheSamePicture) {
  // The image descriptor's two origin bits: rows bottom up or top down, each left to right or
  // right to left (runs across such rows: the Pillow comparison's rle_*_right.tga).
  for (const char* file : {"origin_bottom_left.tga", "origin_bottom_right.tga",
                           "origin_top_left.tga", "origin_top_right.tga"}) {
    check_case({file, Format::Tga, 5, 3, colour});
  }
}

TEST(TgaDecode, IsDecodedOnlyAsItself) {
  EXPECT_FALSE(decode(read_fixture("rgb24.bmp"), Format::Tga).has_value());
}

TEST(TgaDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"rgb.tga", "rgba_rle.tga", "grey.tga", "origin_top_right.tga"}) {
    check_truncations(file, Format::Tga, false);
    check_corruptions(file, Format::Tga);
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures
