/*
 * Checks the PNM decoder through the shared fixture helpers: every variant from P1 to P7 against
 * expected pixel functions, and header comments placed inline. It also covers refusal of malformed
 * or short inputs, survival of truncated and corrupted fixtures, and the rounding applied when a
 * maxval other than 255 or 65535 is scaled to eight bits.
 */
#include <gtest/gtest.h>

#include "decode/decode.hpp"
#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

// Copies the characters of an inline header and its samples into the byte buffer that decode
// takes.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(PnmDecode, DecodesEveryVariantAndScalesAnyMaxval) {
  const auto checker_inverse = [](std::size_t x, std::size_t y) {
    return checker(x + 1, y);  // in PBM 1 is black
  };
  const std::vector<DecodeCase> cases = {
      {"p1.pbm", Format::Pnm, 5, 3, checker_inverse},
      {"p2.pgm", Format::Pnm, 5, 3, grey},
      {"p3.ppm", Format::Pnm, 5, 3, opaque_colour},
      {"p4.pbm", Format::Pnm, 5, 3, checker_inverse},
      {"p5.pgm", Format::Pnm, 5, 3, grey},
      {"p6.ppm", Format::Pnm, 5, 3, opaque_colour},
      // maxval 65535 keeps the high byte; maxval 1000 scales to 16 bits first.
      {"p6_16.ppm", Format::Pnm, 5, 3, opaque_colour},
      {"p5_1000.pgm", Format::Pnm, 5, 3, grey},
      // maxval 15: v * 17.
      {"p2_15.pgm", Format::Pnm, 5, 3,
       [](std::size_t x, std::size_t y) {
         // The modulo keeps the expected sample within 0 to 15, and 17 stretches that range to 0
         // to 255 exactly: 15 gives 255, 8 gives 136.
         const auto v = static_cast<std::uint8_t>(grey_value(x, y) % 16 * 17);
         return Rgba{v, v, v, 255};
       }},
      {"p7_rgba.pam", Format::Pnm, 5, 3, colour},
      {"p7_grey_alpha16.pam", Format::Pnm, 5, 3,
       [](std::size_t x, std::size_t y) {
         // Grey with alpha: the grey pattern's level, with the alpha the colour pattern has at the
         // same pixel.
         Rgba c = grey(x, y);
         c[3] = colour(x, y)[3];
         return c;
       }},
      // In PAM black and white, 0 is black.
      {"p7_bw.pam", Format::Pnm, 5, 3, checker_inverse},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(PnmDecode, HandlesCommentsAndTightTextBitmaps) {
  // A comment line, a comment after the width on the same line, and P1 digits packed with no space
  // between them must all be read.
  const std::optional<RgbaImage> image = decode(bytes_of("P1\n#c\n3 # w\n1\n101"), Format::Pnm);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 3, 1, [](std::size_t x, std::size_t) { return checker(x, 0); });
  // Maxval 3 scaled with rounding: sample 2 gives (2 * 255 + 1) / 3 = 170.
  const std::optional<RgbaImage> scaled = decode(bytes_of("P2 2 1 3\n0 2\n"), Format::Pnm);
  ASSERT_TRUE(scaled.has_value());
  expect_pixels(*scaled, 2, 1, [](std::size_t x, std::size_t) {
    const std::uint8_t v = x == 0 ? 0 : 170;
    return Rgba{v, v, v, 255};
  });
}

TEST(PnmDecode, RefusesMalformedHeadersAndShortData) {
  for (const char* text : {
           "P6\n5 3\n255\n",                  // no pixels at all
           "P5\n2 1\n255\n\x01",              // one sample short
           "P2\n2 1\n9\n3 10\n",              // sample above maxval
           "P5\n1 1\n0\n\x00",                // maxval 0
           "P5\n1 1\n65536\n\x00\x00",        // maxval beyond 16 bits
           "P6\n99999999999 1\n255\n",        // number beyond 32 bits
           "P6\n70000 70000\n255\n",          // beyond the pixel limit
           "P5\n0 4000000000\n255\n",          // no pixels
           "P1\n3 0\n",                        // no pixels
           "P3\n1000 1000\n255\n1 2 3\n",     // text far too short for its size
           "P8\n1 1\n255\n\x00",              // no such kind
           "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n\x01\x02\x03\x04\x05",
           "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n\x01\x02\x03",
           "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nENDHDR\n\x01",
       }) {
    // Names the failing input in the report, since the loop otherwise shows only the assertion.
    SCOPED_TRACE(text);
    EXPECT_FALSE(decode(bytes_of(text), Format::Pnm).has_value());
  }
}

TEST(PnmDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  // The binary variants and the text variants below run the same damage checks and differ only in
  // the flag given to check_truncations.
  for (const char* file : {"p4.pbm", "p5.pgm", "p6.ppm", "p6_16.ppm", "p7_rgba.pam"}) {
    check_truncations(file, Format::Pnm, true);
    check_corruptions(file, Format::Pnm);
  }
  for (const char* file : {"p1.pbm", "p2.pgm", "p3.ppm"}) {
    check_truncations(file, Format::Pnm, false);
    check_corruptions(file, Format::Pnm);
  }
}

TEST(PnmDecode, ScalesMaxvalsOtherThan255And65535WithRounding) {
  // (v * 255 + maxval / 2) / maxval, as the Netpbm tools scale: 155 of 1000 is 39.525, so 40.
  struct Case {
    std::string_view text;
    std::uint8_t want;
  };
  using namespace std::string_view_literals;
  // Two-byte samples are most significant byte first, so 03 e8 is 1000, the maxval itself, which
  // gives 255. Maxval 7 with sample 3 gives (765 + 3) / 7 = 109, and maxval 300 with sample 1
  // gives (255 + 150) / 300 = 1.
  for (const Case& c : {Case{"P5\n1 1\n1000\n\x00\x9b"sv, 40}, Case{"P2\n1 1\n1000\n155\n"sv, 40},
                        Case{"P5\n1 1\n1000\n\x03\xe8"sv, 255}, Case{"P5\n1 1\n300\n\x00\x01"sv, 1},
                        Case{"P5\n1 1\n65534\n\x00\x81"sv, 1}, Case{"P2\n1 1\n7\n3\n"sv, 109},
                        // 16-bit samples keep their high byte.
                        Case{"P5\n1 1\n65535\n\x12\xff"sv, 0x12}}) {
    SCOPED_TRACE(c.text);
    const std::optional<RgbaImage> image = decode(bytes_of(c.text), Format::Pnm);
    ASSERT_TRUE(image.has_value());
    expect_pixels(*image, 1, 1, [&](auto, auto) { return Rgba{c.want, c.want, c.want, 255}; });
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures
