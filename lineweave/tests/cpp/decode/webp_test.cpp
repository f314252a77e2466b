/*
 * Checks the WebP decoder on lossless, lossy and animated fixtures, where only an animation's
 * first frame is expected, and runs the truncation and corruption helpers over each. A separate
 * case makes sure a fixture declaring an oversized animation canvas is refused.
 */
#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(WebpDecode, DecodesLosslessLossyAndTheFirstFrameOfAnimations) {
  const std::vector<DecodeCase> cases = {
      {"lossless.webp", Format::WebP, 5, 3, colour},
      {"lossy.webp", Format::WebP, 16, 16, [](auto, auto) { return Rgba{200, 100, 50, 255}; }, 2},
      {"animated.webp", Format::WebP, 4, 4, [](auto, auto) { return Rgba{255, 0, 0, 255}; }},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(WebpDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"lossless.webp", "lossy.webp", "animated.webp"}) {
    check_truncations(file, Format::WebP, false);
    check_corruptions(file, Format::WebP);
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures

namespace lineweave::decode::fixtures {
namespace {

// The decode must return no image for this fixture rather than attempt the canvas it declares.
TEST(WebpDecode, AnimationCanvasesBeyondTheLimitFailBeforeAllocating) {
  // Found by the fuzzer: an animation declaring a canvas of about 16 million squared.
  EXPECT_FALSE(decode(read_fixture("regression_webp_animation_huge_canvas.webp"), Format::WebP)
                   .has_value());
}

}  // namespace
}  // namespace lineweave::decode::fixtures
