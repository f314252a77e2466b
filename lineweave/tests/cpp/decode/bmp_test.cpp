#include <gtest/gtest.h>

#include <algorithm>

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
      // OS/2's 12-byte header, 16-bit sizes.
      {"os2_rgb24.bmp", Format::Bmp, 5, 3, opaque_colour},
      // A negative height: rows stored top to bottom.
      {"rgb24_top_down.bmp", Format::Bmp, 5, 3, opaque_colour},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(BmpDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file :
       {"rgb24.bmp", "rgba32.bmp", "palette8.bmp", "os2_rgb24.bmp", "rgb24_top_down.bmp"}) {
    check_truncations(file, Format::Bmp, true);
    check_corruptions(file, Format::Bmp);
  }
}

// A bitmap whose header gives a negative height stores its rows top to bottom: the same
// picture with its rows in the other order.
std::vector<std::uint8_t> top_down_twin(std::vector<std::uint8_t> bytes) {
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
  };
  const std::size_t offset = u32(10);
  const std::size_t width = u32(18);
  const std::size_t height = u32(22);
  const std::size_t bits = std::size_t{bytes[28]} | std::size_t{bytes[29]} << 8;
  const std::size_t stride = (width * bits + 31) / 32 * 4;
  std::vector<std::uint8_t> flipped = bytes;
  for (std::size_t row = 0; row < height; ++row) {
    const auto from = static_cast<std::ptrdiff_t>(offset + row * stride);
    const auto to = static_cast<std::ptrdiff_t>(offset + (height - 1 - row) * stride);
    std::copy_n(bytes.begin() + from, stride, flipped.begin() + to);
  }
  const std::uint32_t negative = 0u - static_cast<std::uint32_t>(height);
  for (std::size_t i = 0; i < 4; ++i) {
    flipped[22 + i] = static_cast<std::uint8_t>(negative >> (8 * i));
  }
  return flipped;
}

TEST(BmpDecode, TopDownRowsGiveTheSamePicture) {
  for (const char* file : {"rgb24.bmp", "rgba32.bmp", "palette8.bmp", "grey8.bmp"}) {
    SCOPED_TRACE(file);
    const std::vector<std::uint8_t> bytes = read_fixture(file);
    const std::optional<RgbaImage> bottom_up = decode(bytes, Format::Bmp);
    const std::optional<RgbaImage> top_down = decode(top_down_twin(bytes), Format::Bmp);
    ASSERT_TRUE(bottom_up.has_value());
    ASSERT_TRUE(top_down.has_value());
    EXPECT_EQ(top_down->width, bottom_up->width);
    EXPECT_EQ(top_down->height, bottom_up->height);
    EXPECT_EQ(top_down->pixels, bottom_up->pixels);
  }
}

TEST(BmpDecode, RefusesSizesTheDataCannotHold) {
  std::vector<std::uint8_t> bytes = read_fixture("rgb24.bmp");
  bytes[18] = bytes[19] = 0xff;  // width 65535
  bytes[22] = bytes[23] = 0xff;  // height 65535
  EXPECT_FALSE(decode(bytes, Format::Bmp).has_value());
}

// The hand-made palette pictures (make_bmp_palette in the fixture script): pixel n = x + width y
// holds index n mod 2^bits; entry i of a table is palette_entry(i), never black.
Rgba palette_entry(std::size_t i) {
  return {static_cast<std::uint8_t>((3 * i + 1) % 256), static_cast<std::uint8_t>(255 - i),
          static_cast<std::uint8_t>((17 * i + 5) % 256), 255};
}

struct PaletteCase {
  const char* file;
  std::size_t width;
  std::size_t height;
  unsigned bits;
  std::size_t listed;  // entries of the table; indices beyond them are black
};

constexpr PaletteCase kPaletteCases[] = {
    // 40-byte header: rows of 33 one-bit pixels (5 bytes and 3 of padding); colours used 0,
    // meaning all 16; rows top down.
    {"pal1_33x2.bmp", 33, 2, 1, 2},
    {"pal4_9x3_used0.bmp", 9, 3, 4, 16},
    {"pal8_7x4_topdown.bmp", 7, 4, 8, 256},
    // Two colours listed, indices up to 17 used.
    {"pal8_two_entries.bmp", 6, 3, 8, 2},
    // Colours used 0 (256), but the data offset leaves room for 10 entries: the data is never
    // read as colours (Pillow reads it so).
    {"pal8_table_cut.bmp", 6, 3, 8, 10},
    // V5's 124-byte header, rows top down, 1200 bytes between the table and the data.
    {"pal4_v5_gap.bmp", 5, 3, 4, 16},
    // OS/2's 12-byte header and 3-byte entries: all of 2, 16 and 256, or 6 of 256.
    {"os2_pal1_13x3.bmp", 13, 3, 1, 2},
    {"os2_pal4_9x3.bmp", 9, 3, 4, 16},
    {"os2_pal8_16x16.bmp", 16, 16, 8, 256},
    {"os2_pal8_table_cut.bmp", 5, 3, 8, 6},
};

Rgba palette_pixel(const PaletteCase& c, std::size_t x, std::size_t y) {
  const std::size_t index = (x + c.width * y) % (std::size_t{1} << c.bits);
  return index < c.listed ? palette_entry(index) : Rgba{0, 0, 0, 255};
}

// Leaves a pattern in the stack below the caller, where the decoder's frames will be: colours
// read from memory that the decoder never wrote then come out as anything but black.
[[gnu::noinline]] void scribble_on_the_stack() {
  volatile std::uint8_t junk[1 << 16];
  for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = static_cast<std::uint8_t>(0xa5 ^ i);
}

TEST(BmpDecode, PalettePicturesGiveTheirListedColoursAndBlackBeyond) {
  for (const PaletteCase& c : kPaletteCases) {
    scribble_on_the_stack();
    check_case({c.file, Format::Bmp, c.width, c.height,
                [&c](std::size_t x, std::size_t y) { return palette_pixel(c, x, y); }});
  }
}

TEST(BmpDecode, TruncatedOrCorruptedPalettePicturesFailWithoutCrashing) {
  // The rows run to the end of each file: a cut of the last row's padding fails too.
  for (const PaletteCase& c : kPaletteCases) {
    check_truncations(c.file, Format::Bmp, true);
    check_corruptions(c.file, Format::Bmp);
  }
}

// One little-endian field of a header: where, its value and its size in bytes.
struct Field {
  std::size_t at;
  std::uint32_t value;
  int size;
};

// A copy of pal8_two_entries.bmp (40-byte header, 2 entries, 6 x 3) with fields changed.
std::vector<std::uint8_t> two_entries_with(std::initializer_list<Field> fields) {
  std::vector<std::uint8_t> data = read_fixture("pal8_two_entries.bmp");
  for (const Field& f : fields) {
    for (int i = 0; i < f.size; ++i) data[f.at + i] = static_cast<std::uint8_t>(f.value >> (8 * i));
  }
  return data;
}

TEST(BmpDecode, RefusesBrokenPaletteHeaders) {
  constexpr std::size_t kOffset = 10;
  constexpr std::size_t kWidth = 18;
  constexpr std::size_t kHeight = 22;
  constexpr std::size_t kPlanes = 26;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"data inside the header", two_entries_with({{kOffset, 14 + 39, 4}})},
      {"no room for a colour", two_entries_with({{kOffset, 14 + 40, 4}})},
      {"data beyond the end", two_entries_with({{kOffset, 1 << 20, 4}})},
      {"two planes", two_entries_with({{kPlanes, 2, 2}})},
      {"width 0", two_entries_with({{kWidth, 0, 4}})},
      {"negative width", two_entries_with({{kWidth, 0xfffffffa, 4}})},
      {"height 0", two_entries_with({{kHeight, 0, 4}})},
      {"height -2^31", two_entries_with({{kHeight, 0x80000000, 4}})},
      // More pixels than the data holds: one row more, 16384 x 16384 (refused before its
      // gigabyte is allocated), beyond the pixel limit.
      {"4 rows", two_entries_with({{kHeight, 4, 4}})},
      {"16384 x 16384", two_entries_with({{kWidth, 16384, 4}, {kHeight, 16384, 4}})},
      {"beyond the pixel limit", two_entries_with({{kWidth, 1 << 20, 4}, {kHeight, 1 << 20, 4}})},
  };
  ASSERT_TRUE(decode(read_fixture("pal8_two_entries.bmp"), Format::Bmp).has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(decode(c.bytes, Format::Bmp).has_value());
  }
}

// The run-length pictures: rle8.bmp holds the colour pattern in 8 x 8 blocks; rle4.bmp (bottom
// row first) runs, a padded literal run, a move and an early end of line, over 16 colours
// (r, g, b) = (10 i, 255 - 10 i, 16 i).
Rgba rle4_colour(std::size_t index) {
  return {static_cast<std::uint8_t>(10 * index), static_cast<std::uint8_t>(255 - 10 * index),
          static_cast<std::uint8_t>(16 * index), 255};
}

constexpr std::uint8_t kRle4Indices[5][7] = {
    {0, 0, 0, 0, 12, 13, 14},   // top row: from x 4 after the move
    {11, 0, 0, 0, 0, 0, 0},     // b, then the move skips the rest
    {10, 10, 10, 0, 0, 0, 0},   // a a a, end of line
    {3, 4, 5, 6, 7, 8, 9},      // a literal run of 5, then a run of 8 9
    {1, 2, 1, 2, 1, 2, 1},      // bottom row: one alternating run
};

TEST(BmpDecode, DecodesRunLengthCompressedPictures) {
  const std::vector<DecodeCase> cases = {
      {"rle8.bmp", Format::Bmp, 40, 24,
       [](std::size_t x, std::size_t y) { return opaque_colour(x / 8, y / 8); }},
      {"rle4.bmp", Format::Bmp, 7, 5,
       [](std::size_t x, std::size_t y) { return rle4_colour(kRle4Indices[y][x]); }},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(BmpDecode, AnEarlyEndOfBitmapLeavesTheRestAtIndexZero) {
  // The top row's "c d e, end of bitmap" (6 bytes) cut to the end of bitmap alone.
  std::vector<std::uint8_t> bytes = read_fixture("rle4.bmp");
  bytes.resize(bytes.size() - 6);
  bytes.push_back(0);
  bytes.push_back(1);
  const std::optional<RgbaImage> image = decode(bytes, Format::Bmp);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 7, 5, [](std::size_t x, std::size_t y) {
    return rle4_colour(y == 0 ? 0 : kRle4Indices[y][x]);
  });
}

TEST(BmpDecode, TruncatedOrCorruptedRunLengthPicturesFailWithoutCrashing) {
  // Once the last row is done the end-of-bitmap mark is not needed, so only cuts before it fail.
  check_truncations("rle8.bmp", Format::Bmp, false);
  check_truncations("rle4.bmp", Format::Bmp, false);
  std::vector<std::uint8_t> bytes = read_fixture("rle8.bmp");
  EXPECT_FALSE(decode(std::span(bytes.data(), bytes.size() - 5), Format::Bmp).has_value());
  check_corruptions("rle4.bmp", Format::Bmp);
}

}  // namespace
}  // namespace lineweave::decode::fixtures
