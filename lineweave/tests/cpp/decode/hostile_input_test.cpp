// Small hand-made files whose headers promise far more than their data can hold, or than is
// worth the work: each is refused before anything of its declared size is allocated. The
// Python tests convert the same files in a child process under a memory limit.

#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(HostileInput, SmallFilesDeclaringHugePicturesAreRefused) {
  struct Case {
    const char* file;
    Format format;
  };
  const Case cases[] = {
      // 16384 x 16384 16-bit RGB in some 150 bytes of deflate, which expands 1032 times at most.
      {"regression_tiff_deflate_bomb.tif", Format::Tiff},
      // 16384 x 16384 in a compression libtiff has no codec for.
      {"regression_tiff_unknown_codec.tif", Format::Tiff},
      // 16384 x 16384 in 16 bytes of PixarLog (516 pixels a byte at most) and in 15 of NeXT (at
      // least 5 bytes a row this wide), which libtiff would take for a white picture.
      {"regression_tiff_pixarlog_bomb.tif", Format::Tiff},
      {"regression_tiff_next_bomb.tif", Format::Tiff},
      // The same in 1024 tiles of 16 x 16384 in 24 KB: every row of every tile takes a byte.
      {"regression_tiff_next_tiles_bomb.tif", Format::Tiff},
      // A chunk declaring 2^31 bytes in a file of 81.
      {"regression_png_chunk_beyond_data.png", Format::Png},
      // A 4000 x 4000 screen whose 1 x 1 frame has 2 bytes of image data; a long comment
      // describes no pixels.
      {"regression_gif_padded_screen.gif", Format::Gif},
      // A progressive file of 156 scans: every scan is a pass over the whole picture.
      {"regression_jpeg_scan_flood.jpg", Format::Jpeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_FALSE(decode(read_fixture(c.file), c.format).has_value());
  }
}

TEST(HostileInput, TheLimitsLeaveOrdinaryFilesOfTheSameKindsAlone) {
  // A GIF screen larger than its frame is fine while the frame's data could describe it.
  std::vector<std::uint8_t> gif = read_fixture("palette.gif");
  gif[6] = 64, gif[7] = 0, gif[8] = 64, gif[9] = 0;  // a 64 x 64 screen around the 5 x 3 frame
  const std::optional<RgbaImage> screen = decode(gif, Format::Gif);
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->width, 64u);
  EXPECT_EQ(screen->height, 64u);
  // So is a screen far larger than what the frame's few bytes could describe, as long as the
  // whole file could have described it before: the first frame of an animation is often a small
  // patch on a transparent canvas.
  gif[6] = 0xe8, gif[7] = 3, gif[8] = 0xe8, gif[9] = 3;  // 1000 x 1000
  const std::optional<RgbaImage> canvas = decode(gif, Format::Gif);
  ASSERT_TRUE(canvas.has_value());
  EXPECT_EQ(canvas->width, 1000u);
  EXPECT_EQ(canvas->height, 1000u);
  // The flood's scans up to the limit decode: its first 100 scans are a valid progressive file.
  const std::vector<std::uint8_t> flood = read_fixture("regression_jpeg_scan_flood.jpg");
  std::vector<std::uint8_t> within;
  std::size_t scans = 0;
  for (std::size_t i = 0; i + 1 < flood.size(); ++i) {
    if (flood[i] == 0xff && flood[i + 1] == 0xda && ++scans > 100) {
      within.assign(flood.begin(), flood.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  ASSERT_FALSE(within.empty());
  within.push_back(0xff);
  within.push_back(0xd9);
  EXPECT_TRUE(decode(within, Format::Jpeg).has_value());
  within.resize(within.size() - 2);
  const std::size_t last_scan = std::string_view(reinterpret_cast<const char*>(within.data()),
                                                 within.size()).rfind("\xff\xda");
  within.insert(within.end(), within.begin() + static_cast<std::ptrdiff_t>(last_scan),
                within.end());
  within.push_back(0xff);
  within.push_back(0xd9);
  EXPECT_FALSE(decode(within, Format::Jpeg).has_value());  // 101 scans
}

}  // namespace
}  // namespace lineweave::decode::fixtures
