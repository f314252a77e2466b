// Valid pictures of many kinds (tests/data/decode/pillow, made by the fixture script with Pillow
// and ImageMagick) decode to the pixels Pillow decodes them to, stored next to each picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

// Where the decoding is open or Pillow's rounding differs, the largest difference in any
// channel. BC1 to BC3 leave the rounding of their interpolated colours to the decoder: a step
// either way is right. Pillow truncates where it divides an associated alpha out of the colours;
// the intake rounds to the nearest level.
const std::map<std::string, int> kPermitted = {
    {"bc1.dds", 1}, {"bc2.dds", 1}, {"bc3.dds", 1}, {"rgba_associated.tif", 1}};

TEST(PillowComparison, ValidPicturesDecodeToPillowsPixels) {
  const std::filesystem::path dir = std::filesystem::path(fixture_path("pillow"));
  std::size_t pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".rgba") continue;
    SCOPED_TRACE(name);
    ++pictures;
    const std::optional<RgbaImage> image = decode_file(entry.path().string());
    ASSERT_TRUE(image.has_value());
    const std::vector<std::uint8_t> expected = read_fixture("pillow/" + name + ".rgba");
    ASSERT_GE(expected.size(), 8u);
    const auto be32 = [&expected](std::size_t at) {
      return std::size_t{expected[at]} << 24 | std::size_t{expected[at + 1]} << 16 |
             std::size_t{expected[at + 2]} << 8 | std::size_t{expected[at + 3]};
    };
    const std::size_t width = be32(0);
    const std::size_t height = be32(4);
    ASSERT_EQ(expected.size(), 8 + width * height * 4);
    const auto permitted = kPermitted.find(name);
    const int tolerance = permitted == kPermitted.end() ? 0 : permitted->second;
    expect_pixels(*image, width, height, [&](std::size_t x, std::size_t y) {
      const std::size_t i = 8 + (y * width + x) * 4;
      return Rgba{expected[i], expected[i + 1], expected[i + 2], expected[i + 3]};
    }, tolerance);
  }
  // Every picture of the set was looked at (a missing folder is a failure, not a pass).
  EXPECT_GE(pictures, 20u);
}

}  // namespace
}  // namespace lineweave::decode::fixtures
