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
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(BmpDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"rgb24.bmp", "rgba32.bmp", "palette8.bmp"}) {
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

}  // namespace
}  // namespace lineweave::decode::fixtures
