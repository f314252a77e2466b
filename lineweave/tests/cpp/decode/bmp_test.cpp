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
      // 5 bits each of red, green and blue, widened by repeating their top bits.
      {"rgb16.bmp", Format::Bmp, 5, 3, [](std::size_t x, std::size_t y) {
         Rgba c = opaque_colour(x, y);
         for (int i = 0; i < 3; ++i) c[i] = static_cast<std::uint8_t>((c[i] & 0xf8) | c[i] >> 5);
         return c;
       }},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(BmpDecode, TruncatedOrCorruptedFilesFailWithoutCrashing) {
  for (const char* file : {"rgb16.bmp", "rgb24.bmp", "rgba32.bmp", "palette8.bmp",
                           "os2_rgb24.bmp", "rgb24_top_down.bmp"}) {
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
  for (const char* file : {"rgb16.bmp", "rgb24.bmp", "rgba32.bmp", "palette8.bmp", "grey8.bmp"}) {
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

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(BmpDecode, TrueColourRowsMustAllBeThereTheirPaddingIncluded) {
  // Rows of 2, 3 and 4 bytes a pixel, padded to 4, bottom up and top down: the data holds
  // exactly the declared rows. One byte fewer, or one row more, and the picture is refused;
  // so is 16384 x 16384 in the 32 MiB that 8 pixels a byte would allow, from its headers, before
  // its gigabyte is allocated (the Python tests measure that).
  constexpr std::size_t kHeight = 22;
  for (const char* file : {"rgb16.bmp", "rgb24.bmp", "rgba32.bmp"}) {
    for (const bool top_down : {false, true}) {
      SCOPED_TRACE(std::string(file) + (top_down ? " top down" : " bottom up"));
      const std::vector<std::uint8_t> plain = read_fixture(file);
      const std::vector<std::uint8_t> bytes = top_down ? top_down_twin(plain) : plain;
      const auto height = [top_down](std::uint32_t rows) { return top_down ? 0u - rows : rows; };
      EXPECT_TRUE(decode(bytes, Format::Bmp).has_value());
      EXPECT_FALSE(decode(std::span(bytes).first(bytes.size() - 1), Format::Bmp).has_value());
      std::vector<std::uint8_t> taller = bytes;
      put_u32(taller, kHeight, height(4));
      EXPECT_FALSE(decode(taller, Format::Bmp).has_value());
      std::vector<std::uint8_t> huge(54 + (std::size_t{16384} * 16384) / 8);
      std::copy_n(bytes.begin(), 54, huge.begin());
      put_u32(huge, 18, 16384);
      put_u32(huge, kHeight, height(16384));
      EXPECT_FALSE(decode(huge, Format::Bmp).has_value());
    }
  }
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

// A copy of a fixture with fields changed.
std::vector<std::uint8_t> fixture_with(const char* file, std::initializer_list<Field> fields) {
  std::vector<std::uint8_t> data = read_fixture(file);
  for (const Field& f : fields) {
    for (int i = 0; i < f.size; ++i) data[f.at + i] = static_cast<std::uint8_t>(f.value >> (8 * i));
  }
  return data;
}

// A copy of pal8_two_entries.bmp (40-byte header, 2 entries, 6 x 3) with fields changed.
std::vector<std::uint8_t> two_entries_with(std::initializer_list<Field> fields) {
  return fixture_with("pal8_two_entries.bmp", fields);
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
  ASSERT_GE(bytes.size(), 6u);
  // Erased rather than resized: in the sanitizer build GCC 12 takes the resize for a possible
  // growth by nearly 2^64 bytes and warns.
  bytes.erase(bytes.end() - 6, bytes.end());
  bytes.push_back(0);
  bytes.push_back(1);
  const std::optional<RgbaImage> image = decode(bytes, Format::Bmp);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 7, 5, [](std::size_t x, std::size_t y) {
    return rle4_colour(y == 0 ? 0 : kRle4Indices[y][x]);
  });
}

TEST(BmpDecode, ColourTablesStopAtTheDataOffsetWithAndWithoutRuns) {
  // Both list 256 colours (colours used 0) where the data offset leaves room for 10: indices 10
  // to 17 are black, whether the pixels are stored as they are or in runs.
  const PaletteCase cut{"rle8_table_cut.bmp", 6, 3, 8, 10};
  check_case({cut.file, Format::Bmp, cut.width, cut.height,
              [&cut](std::size_t x, std::size_t y) { return palette_pixel(cut, x, y); }});
  // The same rule refuses the same broken tables in both (40-byte headers, 6 x 3, 8 bits).
  constexpr std::size_t kOffset = 10;
  for (const char* file : {"pal8_table_cut.bmp", "rle8_table_cut.bmp"}) {
    const struct {
      const char* what;
      std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"data inside the header", fixture_with(file, {{kOffset, 14 + 39, 4}})},
        {"no room for a colour", fixture_with(file, {{kOffset, 14 + 40, 4}})},
        {"data beyond the end", fixture_with(file, {{kOffset, 1 << 20, 4}})},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(file) + ": " + c.what);
      EXPECT_FALSE(decode(c.bytes, Format::Bmp).has_value());
    }
  }
}

TEST(BmpDecode, TruncatedOrCorruptedRunLengthPicturesFailWithoutCrashing) {
  // Once the last row is done the end-of-bitmap mark is not needed, so only cuts before it fail.
  check_truncations("rle8.bmp", Format::Bmp, false);
  check_truncations("rle4.bmp", Format::Bmp, false);
  std::vector<std::uint8_t> bytes = read_fixture("rle8.bmp");
  EXPECT_FALSE(decode(std::span(bytes.data(), bytes.size() - 5), Format::Bmp).has_value());
  check_corruptions("rle4.bmp", Format::Bmp);
}

// The colour pattern with each channel cut to its top 4, 5 or 6 bits and widened again by
// repeating them.
Rgba widened(Rgba c, std::array<int, 4> bits) {
  for (std::size_t i = 0; i < 4; ++i) {
    const int v = c[i];
    switch (bits[i]) {
      case 4: c[i] = static_cast<std::uint8_t>((v & 0xf0) | v >> 4); break;
      case 5: c[i] = static_cast<std::uint8_t>((v & 0xf8) | v >> 5); break;
      case 6: c[i] = static_cast<std::uint8_t>((v & 0xfc) | v >> 6); break;
      default: break;
    }
  }
  return c;
}

TEST(BmpDecode, DecodesTrueColourLayouts) {
  const std::vector<DecodeCase> cases = {
      // A colour table of 16 entries between the header and the data.
      {"rgb24_table.bmp", Format::Bmp, 5, 3, opaque_colour},
      // Bit fields of 5, 6 and 5 bits, their masks after the 40-byte header, then 10 bytes.
      {"rgb565_gap.bmp", Format::Bmp, 5, 3,
       [](std::size_t x, std::size_t y) { return widened(opaque_colour(x, y), {5, 6, 5, 8}); }},
      // The 52-byte header's masks: red, green and blue bytes in that order, the fourth unused.
      {"rgbx32_v2.bmp", Format::Bmp, 5, 3, opaque_colour},
      // The 56-byte header's alpha mask: alpha in the low byte, red in the high one; rows top
      // down, 3 bytes after the header.
      {"abgr32_v3.bmp", Format::Bmp, 5, 3, colour},
      // 4 bits a channel, alpha's among them, under V4's 108-byte header.
      {"argb4444_v4.bmp", Format::Bmp, 5, 3,
       [](std::size_t x, std::size_t y) { return widened(colour(x, y), {4, 4, 4, 4}); }},
  };
  for (const DecodeCase& c : cases) check_case(c);
}

TEST(BmpDecode, Uncompressed32BitPicturesTakeTheFourthByteAsAlphaUnlessEveryOneIsZero) {
  // rgba32.bmp, uncompressed under the 40-byte header, keeps its alpha (above); these two, under
  // the 40- and the 124-byte header, have every fourth byte 0: unset, so the picture is opaque.
  for (const char* file : {"bgr0_32.bmp", "bgr0_32_v5.bmp"}) {
    check_case({file, Format::Bmp, 5, 3, opaque_colour});
  }
  // One fourth byte set, at the first pixel stored (bottom left): every other one is alpha 0.
  std::vector<std::uint8_t> one = read_fixture("bgr0_32.bmp");
  one[54 + 3] = 7;
  std::optional<RgbaImage> image = decode(one, Format::Bmp);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 5, 3, [](std::size_t x, std::size_t y) {
    Rgba c = colour(x, y);
    c[3] = x == 0 && y == 2 ? 7 : 0;
    return c;
  });
  // In bit fields alpha is what the alpha mask says, 0 everywhere included.
  std::vector<std::uint8_t> fields = read_fixture("abgr32_v3.bmp");
  const std::size_t offset = fields[10];
  for (std::size_t i = 0; i < 15; ++i) fields[offset + 4 * i] = 0;
  image = decode(fields, Format::Bmp);
  ASSERT_TRUE(image.has_value());
  expect_pixels(*image, 5, 3, [](std::size_t x, std::size_t y) {
    Rgba c = colour(x, y);
    c[3] = 0;
    return c;
  });
}

// A copy of a bitmap with `n` more bytes before its data, the data offset and the file's size
// moved on.
std::vector<std::uint8_t> with_gap(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  const std::size_t offset = std::size_t{bytes[10]} | std::size_t{bytes[11]} << 8;
  std::vector<std::uint8_t> gapped(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  gapped.insert(gapped.end(), n, 0x5a);
  gapped.insert(gapped.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
  put_u32(gapped, 2, static_cast<std::uint32_t>(gapped.size()));
  put_u32(gapped, 10, static_cast<std::uint32_t>(offset + n));
  return gapped;
}

TEST(BmpDecode, TrueColourPixelsStartAtTheDataOffsetWhateverComesBefore) {
  // Every header size, both row orders, uncompressed and in bit fields: bytes before the data
  // change nothing, and the rows must still all be there.
  for (const char* file : {"rgb16.bmp", "rgb24.bmp", "rgba32.bmp", "os2_rgb24.bmp",
                           "rgb24_top_down.bmp", "rgb565_gap.bmp", "rgbx32_v2.bmp",
                           "abgr32_v3.bmp", "argb4444_v4.bmp", "bgr0_32_v5.bmp"}) {
    const std::vector<std::uint8_t> bytes = read_fixture(file);
    const std::optional<RgbaImage> want = decode(bytes, Format::Bmp);
    ASSERT_TRUE(want.has_value()) << file;
    for (const std::size_t n : {1, 2, 3, 1024}) {
      SCOPED_TRACE(std::string(file) + " and " + std::to_string(n) + " bytes");
      const std::vector<std::uint8_t> gapped = with_gap(bytes, n);
      const std::optional<RgbaImage> got = decode(gapped, Format::Bmp);
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->pixels, want->pixels);
      EXPECT_FALSE(decode(std::span(gapped).first(gapped.size() - 1), Format::Bmp).has_value());
    }
  }
}

TEST(BmpDecode, RefusesTrueColourLayoutsItCannotRead) {
  constexpr std::size_t kOffset = 10;
  constexpr std::size_t kHeaderSize = 14;
  constexpr std::size_t kPlanes = 26;
  constexpr std::size_t kBits = 28;
  constexpr std::size_t kCompression = 30;
  constexpr std::size_t kMasks = 54;  // after the 40-byte header
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"data inside the header", fixture_with("rgb24.bmp", {{kOffset, 53, 4}})},
      {"data inside OS/2's header", fixture_with("os2_rgb24.bmp", {{kOffset, 25, 4}})},
      {"data inside the masks", fixture_with("rgb565_gap.bmp", {{kOffset, kMasks + 11, 4}})},
      {"two planes", fixture_with("rgb24.bmp", {{kPlanes, 2, 2}})},
      // OS/2's header has no masks and takes 24 bits only; rows of 16 would fit.
      {"16 bits under OS/2's header", fixture_with("os2_rgb24.bmp", {{24, 16, 2}})},
      // A header of 64 bytes (OS/2's second) has no masks either; the table leaves it room.
      {"a 64-byte header", fixture_with("rgb24_table.bmp", {{kHeaderSize, 64, 4}})},
      {"24 bits in bit fields", fixture_with("rgb24.bmp", {{kCompression, 3, 4}})},
      {"JPEG data", fixture_with("rgb24.bmp", {{kCompression, 4, 4}})},
      {"no red mask", fixture_with("rgb565_gap.bmp", {{kMasks, 0, 4}})},
      {"a 10-bit mask", fixture_with("rgb565_gap.bmp", {{kMasks + 4, 0x7fe0, 4}})},
      {"12 bits a pixel", fixture_with("rgb16.bmp", {{kBits, 12, 2}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(decode(c.bytes, Format::Bmp).has_value());
  }
}

TEST(BmpDecode, TruncatedOrCorruptedTrueColourLayoutsFailWithoutCrashing) {
  for (const char* file : {"rgb24_table.bmp", "rgb565_gap.bmp", "rgbx32_v2.bmp",
                           "abgr32_v3.bmp", "argb4444_v4.bmp"}) {
    check_truncations(file, Format::Bmp, true);
    check_corruptions(file, Format::Bmp);
  }
}

}  // namespace
}  // namespace lineweave::decode::fixtures
