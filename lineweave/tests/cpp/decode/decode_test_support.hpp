#pragma once
// Fixtures of the intake tests: the pictures of tests/data/decode (made by
// tests/data/make_decode_fixtures.py) and the patterns they hold.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "decode/decode.hpp"

namespace lineweave::decode::fixtures {

using Rgba = std::array<std::uint8_t, 4>;
using PixelFn = std::function<Rgba(std::size_t x, std::size_t y)>;

inline std::string fixture_path(const std::string& name) {
  return std::string(LINEWEAVE_TEST_FIXTURES) + "/decode/" + name;
}

inline std::vector<std::uint8_t> read_fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 5 x 3 colour pattern of the fixture script.
inline Rgba colour(std::size_t x, std::size_t y) {
  return {static_cast<std::uint8_t>(40 * x + 10), static_cast<std::uint8_t>(90 * y + 20),
          static_cast<std::uint8_t>(30 * (x + y) + 5), static_cast<std::uint8_t>(255 - 50 * x)};
}
inline Rgba opaque_colour(std::size_t x, std::size_t y) {
  Rgba c = colour(x, y);
  c[3] = 255;
  return c;
}
inline std::uint8_t grey_value(std::size_t x, std::size_t y) {
  return static_cast<std::uint8_t>(40 * x + 30 * y + 3);
}
inline Rgba grey(std::size_t x, std::size_t y) {
  const std::uint8_t v = grey_value(x, y);
  return {v, v, v, 255};
}
// Pixels alternate black (x + y even) and white.
inline Rgba checker(std::size_t x, std::size_t y) {
  const std::uint8_t v = (x + y) % 2 != 0 ? 255 : 0;
  return {v, v, v, 255};
}

inline Rgba pixel_at(const RgbaImage& image, std::size_t x, std::size_t y) {
  const std::size_t i = (y * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

// Every pixel of image within `tolerance` of expected(x, y) in each channel.
inline void expect_pixels(const RgbaImage& image, std::size_t width, std::size_t height,
                          const PixelFn& expected, int tolerance = 0) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  ASSERT_EQ(image.pixels.size(), width * height * 4);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const Rgba got = pixel_at(image, x, y);
      const Rgba want = expected(x, y);
      for (int c = 0; c < 4; ++c) {
        EXPECT_LE(std::abs(int{got[c]} - int{want[c]}), tolerance)
            << "pixel (" << x << ", " << y << ") channel " << c << ": got " << int{got[c]}
            << ", want " << int{want[c]};
      }
    }
  }
}

// One fixture and what it decodes to.
struct DecodeCase {
  std::string file;
  Format format;
  std::size_t width;
  std::size_t height;
  PixelFn pixel;
  int tolerance = 0;
};

inline void check_case(const DecodeCase& c) {
  SCOPED_TRACE(c.file);
  const std::vector<std::uint8_t> bytes = read_fixture(c.file);
  const std::optional<RgbaImage> image = decode(bytes, c.format);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, c.width, c.height, c.pixel, c.tolerance);
}

// Cutting a fixture short anywhere must never crash; cutting it to nothing, to its first half
// or by its last byte (where the data runs to the end) must give absent.
inline void check_truncations(const std::string& file, Format format, bool data_to_the_end) {
  SCOPED_TRACE(file);
  const std::vector<std::uint8_t> bytes = read_fixture(file);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    (void)decode(std::span(bytes.data(), n), format);
  }
  EXPECT_FALSE(decode(std::span(bytes.data(), 0), format).has_value());
  EXPECT_FALSE(decode(std::span(bytes.data(), bytes.size() / 2), format).has_value());
  if (data_to_the_end) {
    EXPECT_FALSE(decode(std::span(bytes.data(), bytes.size() - 1), format).has_value());
  }
}

// Flipping any single byte must never crash (the result may or may not decode).
inline void check_corruptions(const std::string& file, Format format) {
  SCOPED_TRACE(file);
  std::vector<std::uint8_t> bytes = read_fixture(file);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (std::uint8_t flip : {std::uint8_t{0xff}, std::uint8_t{0x80}}) {
      bytes[i] ^= flip;
      (void)decode(bytes, format);
      bytes[i] ^= flip;
    }
  }
}

}  // namespace lineweave::decode::fixtures
