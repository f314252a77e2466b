#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(HdrDecode, ClampsToOneAndScalesWithoutToneMapping) {
  // 0.5 -> 128, 0.25 -> 64, 2.0 and 3.5 -> 255, 0.125 -> 32, 0.75 -> 191, 0.0625 -> 16.
  const Rgba want[6] = {{128, 64, 255, 255}, {255, 0, 32, 255},  {255, 255, 255, 255},
                        {0, 0, 0, 255},      {191, 255, 16, 255}, {128, 128, 128, 255}};
  check_case({"flat.hdr", Format::Hdr, 3, 2,
              [&](std::size_t x, std::size_t y) { return want[y * 3 + x]; }});
}

TEST(HdrDecode, DecodesRunLengthScanlines) {
  const std::optional<RgbaImage> image = decode(read_fixture("rle.hdr"), Format::Hdr);
  ASSERT_TRUE(image.has_value());
  const Rgba first = pixel_at(*image, 0, 0);
  EXPECT_EQ(first[0], 255);
  EXPECT_EQ(first[3], 255);
  expect_pixels(*image, 40, 3, [&](auto, auto) { return first; });
}

TEST(HdrDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  check_truncations("flat.hdr", Format::Hdr, true);
  check_truncations("rle.hdr", Format::Hdr, true);
  check_corruptions("flat.hdr", Format::Hdr);
  check_corruptions("rle.hdr", Format::Hdr);
}

}  // namespace
}  // namespace lineweave::decode::fixtures

namespace lineweave::decode::fixtures {
namespace {

TEST(HdrDecode, ZeroLengthLiteralRunsAtTheEndFailInsteadOfLooping) {
  // stb_image reads zeros past the end of its data and loops for ever on a run-length count of
  // 0; the intake feeds it line feeds there and refuses the result. The second file (found by
  // the fuzzer) ends its header with a line of NULs, which stb_image takes as the blank line.
  for (const char* file : {"regression_rle_zero_literal.hdr", "regression_hdr_nul_header_line.hdr"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(decode(read_fixture(file), Format::Hdr).has_value());
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures
