/*
 * Checks that farbfeld decoding keeps each sample's high byte and refuses declared sizes that the
 * data cannot fill or that are too large, and that cut or flipped files fail without crashing.
 */
#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(FarbfeldDecode, KeepsTheHighByteOfEachSample) {
  check_case({"pattern.ff", Format::Farbfeld, 5, 3, colour});
}

TEST(FarbfeldDecode, RefusesSizesTheDataCannotHold) {
  std::vector<std::uint8_t> bytes = read_fixture("pattern.ff");
  bytes[11] = 6;  // width 6: one row's worth of samples short
  EXPECT_FALSE(decode(bytes, Format::Farbfeld).has_value());
  bytes[11] = 5;
  // Byte 8 and byte 12 are the high bytes of the width and the height, so both become enormous
  // while the data stays 5 x 3.
  bytes[8] = bytes[12] = 0x7f;  // beyond the pixel limit
  EXPECT_FALSE(decode(bytes, Format::Farbfeld).has_value());
}

TEST(FarbfeldDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  // true also requires that cutting just the last byte fails, since the pixel data runs to the end
  // of the file.
  check_truncations("pattern.ff", Format::Farbfeld, true);
  check_corruptions("pattern.ff", Format::Farbfeld);
}

}  // namespace
}  // namespace lineweave::decode::fixtures
