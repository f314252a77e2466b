#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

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

namespace lineweave::decode::fixtures {
namespace {

TEST(TiffDecode, EveryOrientationComesOutAsDisplayed) {
  // The 5 x 3 colour pattern as stored; displayed(x, y) is the stored pixel shown at (x, y).
  // libtiff's own conversion (the palette files) mirrored 5 to 8 where it should turn them, and
  // the intake's own (RGB with alpha) did not look at the tag.
  struct Case {
    int orientation;
    std::size_t width;
    std::size_t height;
    std::function<std::pair<std::size_t, std::size_t>(std::size_t, std::size_t)> stored;
  };
  const Case cases[] = {
      {1, 5, 3, [](std::size_t x, std::size_t y) { return std::pair{x, y}; }},
      {2, 5, 3, [](std::size_t x, std::size_t y) { return std::pair{4 - x, y}; }},
      {3, 5, 3, [](std::size_t x, std::size_t y) { return std::pair{4 - x, 2 - y}; }},
      {4, 5, 3, [](std::size_t x, std::size_t y) { return std::pair{x, 2 - y}; }},
      {5, 3, 5, [](std::size_t x, std::size_t y) { return std::pair{y, x}; }},
      {6, 3, 5, [](std::size_t x, std::size_t y) { return std::pair{y, 2 - x}; }},
      {7, 3, 5, [](std::size_t x, std::size_t y) { return std::pair{4 - y, 2 - x}; }},
      {8, 3, 5, [](std::size_t x, std::size_t y) { return std::pair{4 - y, x}; }},
  };
  for (const Case& c : cases) {
    const std::string name = "orientation" + std::to_string(c.orientation);
    check_case({name + ".tif", Format::Tiff, c.width, c.height, [&](std::size_t x, std::size_t y) {
                  const auto [sx, sy] = c.stored(x, y);
                  return colour(sx, sy);
                }});
    check_case({name + "_palette.tif", Format::Tiff, c.width, c.height,
                [&](std::size_t x, std::size_t y) {
                  const auto [sx, sy] = c.stored(x, y);
                  return opaque_colour(sx, sy);
                }});
  }
  check_corruptions("orientation6.tif", Format::Tiff);
}

// The inks of the CMYK fixtures: the colour pattern's red, green and blue as cyan, magenta and
// yellow, its alpha inverted as black.
Rgba cmyk_as_rgb(std::size_t x, std::size_t y) {
  const Rgba inks = colour(x, y);
  const unsigned black = 255 - inks[3];
  auto level = [black](unsigned ink) {
    return static_cast<std::uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
  };
  return {level(inks[0]), level(inks[1]), level(inks[2]), 255};
}

TEST(TiffDecode, CmykOfEightAndSixteenBitsBecomesRgbRoundedToTheNearestLevel) {
  // The light that ink and black let through, rounded as for JPEG: libtiff's conversion
  // truncated (pixel (1, 0), inks 50, 20, 35 and black 50, came back 164, 188, 176 where
  // 165, 189, 177 is nearest) and refused 16 bits.
  EXPECT_EQ(cmyk_as_rgb(1, 0), (Rgba{165, 189, 177, 255}));
  const std::vector<DecodeCase> cases = {
      {"cmyk.tif", Format::Tiff, 5, 3, cmyk_as_rgb},
      {"cmyk16.tif", Format::Tiff, 5, 3, cmyk_as_rgb},  // each sample's high byte
      {"planar_cmyk16.tif", Format::Tiff, 5, 3, cmyk_as_rgb},
      {"cmyk_extra.tif", Format::Tiff, 5, 3, cmyk_as_rgb},  // a fifth sample, called alpha
  };
  for (const DecodeCase& c : cases) check_case(c);
  check_corruptions("cmyk16.tif", Format::Tiff);
}

TEST(TiffDecode, LabBecomesSrgbFromItsD50White) {
  // White, black, three greys, four colours inside sRGB and one far outside it (clipped), as the
  // CIE formulas with a Bradford adaptation from D50 to D65 give them. libtiff's conversion
  // turned white into #FFFCDE and refused planes.
  const Rgba expected[] = {
      {255, 255, 255, 255}, {0, 0, 0, 255},     {60, 60, 60, 255},  {119, 119, 119, 255},
      {185, 185, 185, 255}, {170, 48, 49, 255}, {57, 160, 161, 255}, {229, 214, 93, 255},
      {114, 55, 155, 255},  {215, 0, 255, 255},
  };
  const PixelFn pixel = [&](std::size_t x, std::size_t y) { return expected[y * 5 + x]; };
  const std::vector<DecodeCase> cases = {
      {"lab.tif", Format::Tiff, 5, 2, pixel},
      {"planar_lab.tif", Format::Tiff, 5, 2, pixel},
      {"lab16.tif", Format::Tiff, 5, 2, pixel},  // each sample's high byte
      {"lab_signed.tif", Format::Tiff, 5, 2, pixel},  // SampleFormat: signed
  };
  for (const DecodeCase& c : cases) check_case(c);
  check_corruptions("lab.tif", Format::Tiff);
  // Lab with an alpha would go to libtiff's conversion, which refuses it.
  EXPECT_FALSE(decode(read_fixture("lab_alpha.tif"), Format::Tiff).has_value());
}

TEST(TiffDecode, AssociatedAlphaIsDividedOutToTheNearestLevel) {
  // Stored (r, g, b, a) premultiplied: halfway rounds up, a colour above its alpha gives 255,
  // and a pixel of alpha 0 keeps what is stored.
  const Rgba eight_bits[] = {{0, 0, 0, 0},         {128, 64, 0, 200}, {255, 255, 255, 1},
                             {255, 26, 0, 100},    {128, 64, 32, 255}, {109, 73, 36, 7},
                             {5, 0, 0, 0}};
  const PixelFn eight = [&](std::size_t x, std::size_t) { return eight_bits[x]; };
  // 16-bit grey and alpha: divided at 16 bits, then the high byte kept (the high bytes alone,
  // 0 over 1, would give 0 for the first).
  const Rgba sixteen_bits[] = {{127, 127, 127, 1}, {128, 128, 128, 255}, {128, 128, 128, 36},
                               {0, 0, 0, 0},       {1, 1, 1, 0},          {255, 255, 255, 128}};
  const PixelFn sixteen = [&](std::size_t x, std::size_t) { return sixteen_bits[x]; };
  // RGB, associated alpha and a fifth sample, 16-bit planes: the colour pattern (with a low byte
  // of 0xC7 each) divided by its alpha.
  const PixelFn pattern = [](std::size_t x, std::size_t y) {
    const Rgba c = colour(x, y);
    const double alpha = c[3] * 256.0 + 0xC7;
    Rgba out{0, 0, 0, c[3]};
    for (int i = 0; i < 3; ++i) {
      const double stored = c[i] * 256.0 + 0xC7;
      const double nearest = std::min(65535.0, std::floor(stored * 65535.0 / alpha + 0.5));
      out[i] = static_cast<std::uint8_t>(nearest / 256.0);
    }
    return out;
  };
  const std::vector<DecodeCase> cases = {
      {"rgba_associated.tif", Format::Tiff, 7, 1, eight},
      {"planar_rgba_associated.tif", Format::Tiff, 7, 1, eight},
      {"grey_associated16.tif", Format::Tiff, 6, 1, sixteen},
      {"planar_grey_associated16.tif", Format::Tiff, 6, 1, sixteen},
      {"planar_rgba_extra16.tif", Format::Tiff, 5, 3, pattern},
  };
  for (const DecodeCase& c : cases) check_case(c);
  for (const char* file : {"rgba_associated.tif", "planar_grey_associated16.tif"}) {
    check_truncations(file, Format::Tiff, false);
    check_corruptions(file, Format::Tiff);
  }
}

TEST(TiffDecode, UncompressedStripsAndTilesAreReadNoFurtherThanTheirByteCounts) {
  // Strips of two rows, the last of one, each count as long as its rows.
  check_case({"strips_of_two.tif", Format::Tiff, 5, 3, opaque_colour});
  // libtiff works out anew the count of a lone strip that is 0 or short of the picture.
  check_case({"one_strip_count_zero.tif", Format::Tiff, 5, 3, opaque_colour});
  check_case({"one_strip_count_halved.tif", Format::Tiff, 5, 3, opaque_colour});
  // Each decoded whole, its rows taken from the bytes after a short strip, or came out garbled.
  for (const char* file : {"regression_tiff_strips_halved.tif",
                           "regression_tiff_planar_strips_halved.tif",
                           "regression_tiff_palette_strips_halved.tif",
                           "regression_tiff_tile_halved.tif",
                           "regression_tiff_rows_per_strip_unheld.tif"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(decode(read_fixture(file), Format::Tiff).has_value());
  }
}

TEST(TiffDecode, SamplesOfEightOrSixteenBitsOnlyOrFewerInGreyAndPalettePictures) {
  // 4-bit grey and palette pictures go through libtiff's conversion (as 1 and 2 bits do:
  // bilevel_g4.tif, next.tif).
  check_case({"grey4.tif", Format::Tiff, 5, 3, [](std::size_t x, std::size_t y) {
                const auto v = static_cast<std::uint8_t>((grey_value(x, y) >> 4) * 17);
                return Rgba{v, v, v, 255};
              }});
  check_case({"palette4.tif", Format::Tiff, 5, 3, opaque_colour});
  for (const char* file : {"grey12.tif", "grey32.tif", "grey_float16.tif", "grey_float32.tif",
                           "grey_float64.tif"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(decode(read_fixture(file), Format::Tiff).has_value());
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures
