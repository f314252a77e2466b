#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(TiffDecode, DecodesSampleLayoutsCompressionsAndTheFirstPage) {
  const std::vector<DecodeCase> cases = {
      {"rgb.tif", Format::Tiff, 5, 3, opaque_colour},
      // Unassociated alpha is kept as stored, colours untouched.
      {"rgba.tif", Format::Tiff, 5, 3, colour},
      {"grey.tif", Format::Tiff, 5, 3, grey},
      {"rgb_lzw.tif", Format::Tiff, 5, 3, opaque_colour},
      {"rgba_deflate.tif", Format::Tiff, 5, 3, colour},
      // 16-bit samples keep their high byte.
      {"grey16.tif", Format::Tiff, 5, 3, grey},
      {"rgb16.tif", Format::Tiff, 5, 3, opaque_colour},
      {"palette.tif", Format::Tiff, 5, 3, opaque_colour},
      {"bilevel_g4.tif", Format::Tiff, 5, 3, checker},
      {"tiled.tif", Format::Tiff, 40, 24,
       [](std::size_t x, std::size_t y) { return colour(x / 8, y / 8); }},
      {"pages.tif", Format::Tiff, 4, 4, [](auto, auto) { return Rgba{255, 0, 0, 255}; }},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(TiffDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"rgb.tif", "rgba_deflate.tif", "rgb16.tif", "palette.tif",
                           "bilevel_g4.tif", "tiled.tif"}) {
    check_truncations(file, Format::Tiff, false);
    check_corruptions(file, Format::Tiff);
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures

namespace lineweave::decode::fixtures {
namespace {

TEST(TiffDecode, TilesFarLargerThanThePictureAreRefused) {
  // Found by the fuzzer: a small picture declaring tiles of tens of gigabytes.
  EXPECT_FALSE(decode(read_fixture("regression_tiff_huge_tile.tif"), Format::Tiff).has_value());
}

TEST(TiffDecode, SeparatePlanesKeepTheirSamplesAsStored) {
  const std::vector<DecodeCase> cases = {
      // Unassociated alpha in a plane of its own: colours as stored, not multiplied by alpha.
      {"planar_rgba.tif", Format::Tiff, 5, 3, colour},
      // 16-bit planes keep their high byte.
      {"planar_rgb16.tif", Format::Tiff, 5, 3, opaque_colour},
  };
  for (const DecodeCase& c : cases) check_case(c);
  check_truncations("planar_rgba.tif", Format::Tiff, false);
  check_corruptions("planar_rgba.tif", Format::Tiff);
}

TEST(TiffDecode, ExtraSamplesBeyondTheAlphaLeaveColoursAsStored) {
  // RGB, alpha and a fifth sample of 77: libtiff's own conversion multiplied the colours by an
  // unassociated alpha (a pixel stored as (50, 20, 35, 205) came back as (40, 16, 28, 205)) and
  // rounded 16-bit samples instead of keeping their high byte.
  const std::vector<DecodeCase> cases = {
      {"planar_rgba_extra.tif", Format::Tiff, 5, 3, colour},    // unassociated alpha, planes
      {"rgba_extra.tif", Format::Tiff, 5, 3, colour},           // side by side
      {"planar_rgba_extra16.tif", Format::Tiff, 5, 3, colour},  // associated alpha, 16 bits
      {"planar_extra_unlisted.tif", Format::Tiff, 5, 3, colour},  // no ExtraSamples
  };
  for (const DecodeCase& c : cases) check_case(c);
  for (const char* file : {"planar_rgba_extra.tif", "rgba_extra.tif"}) {
    check_truncations(file, Format::Tiff, false);
    check_corruptions(file, Format::Tiff);
  }
}

TEST(TiffDecode, GreyWithAlphaAndExtraSamplesIsReadAsRgbIs) {
  // Grey, alpha and a third sample of 77: libtiff's own conversion dropped the alpha of 8-bit
  // samples side by side (the picture came back opaque) and multiplied the grey of 16-bit planes
  // by the alpha.
  const PixelFn grey_alpha = [](std::size_t x, std::size_t y) {
    Rgba c = grey(x, y);
    c[3] = colour(x, y)[3];
    return c;
  };
  const std::vector<DecodeCase> cases = {
      {"grey_alpha_extra.tif", Format::Tiff, 5, 3, grey_alpha},          // unassociated
      {"planar_grey_alpha_extra.tif", Format::Tiff, 5, 3, grey_alpha},   // unspecified
      {"planar_grey_alpha_extra16.tif", Format::Tiff, 5, 3, grey_alpha},  // 16-bit planes
      {"grey_alpha_extra16_unlisted.tif", Format::Tiff, 5, 3, grey_alpha},  // no ExtraSamples
  };
  for (const DecodeCase& c : cases) check_case(c);
  for (const char* file : {"grey_alpha_extra.tif", "planar_grey_alpha_extra16.tif"}) {
    check_truncations(file, Format::Tiff, false);
    check_corruptions(file, Format::Tiff);
  }
}

TEST(TiffDecode, DecodesPixarLogAndNextUpToTheirLargestRatio) {
  const std::vector<DecodeCase> cases = {
      // NeXT's 2-bit grey runs: white, dark grey, then black and light grey.
      {"next.tif", Format::Tiff, 5, 3,
       [](std::size_t x, std::size_t y) {
         const std::uint8_t v = y == 0 ? 255 : y == 1 ? 85 : x < 2 ? 0 : 170;
         return Rgba{v, v, v, 255};
       }},
      // Two 16 x 16 tiles over a 16 x 20 picture, white over dark grey, in a byte a tile row:
      // no less data can describe them.
      {"next_tiled.tif", Format::Tiff, 16, 20,
       [](std::size_t, std::size_t y) {
         const std::uint8_t v = y < 16 ? 255 : 85;
         return Rgba{v, v, v, 255};
       }},
      // 1024 x 1024 in some 2 KB: about 480 pixels a byte, below PixarLog's 516.
      {"pixarlog_black.tif", Format::Tiff, 1024, 1024,
       [](std::size_t, std::size_t) { return Rgba{0, 0, 0, 255}; }},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

}  // namespace
}  // namespace lineweave::decode::fixtures
