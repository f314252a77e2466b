/*
 * Tests how a format is chosen and what happens when there is none. format_from_word ignores case
 * but otherwise needs an exact word, and format_from_signature needs a whole leading signature.
 * decode_bytes lets a known word decide and otherwise falls back to the signature, while
 * decode_file takes the format from the file's extension alone. The DecodeFile fixture gives each
 * test a scratch folder, and copy_as places fixtures in it under chosen names.
 */
#include "decode/decode.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "decode_test_support.hpp"

namespace lineweave::decode::fixtures {
namespace {

TEST(FormatWords, NameTheirFormatsWithoutRegardToCase) {
  const struct {
    const char* word;
    Format format;
  } cases[] = {
      {"png", Format::Png},   {"PNG", Format::Png},      {"Png", Format::Png},
      {"jpg", Format::Jpeg},  {"JPEG", Format::Jpeg},    {"gif", Format::Gif},
      {"WebP", Format::WebP}, {"pbm", Format::Pnm},      {"pam", Format::Pnm},
      {"ppm", Format::Pnm},   {"PGM", Format::Pnm},      {"tif", Format::Tiff},
      {"tiff", Format::Tiff}, {"tga", Format::Tga},      {"dds", Format::Dds},
      {"bmp", Format::Bmp},   {"ico", Format::Ico},      {"hdr", Format::Hdr},
      {"ff", Format::Farbfeld}, {"FarbFeld", Format::Farbfeld}, {"avif", Format::Avif},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(format_from_word(c.word), c.format);
  }
}

TEST(FormatWords, OtherWordsNameNothing) {
  // Padding, leading or trailing dots, longer words, the family name "pnm" and words with bytes
  // above 0x7f all fail, so the lookup does no trimming and no prefix matching.
  for (const char* word : {"", "txt", "jpe", "pnm", " png", "png ", "png.", ".png", "tiff2",
                           "\xc3\x9f", "P\xc3\x8eG"}) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(format_from_word(word).has_value());
  }
}

TEST(Signatures, RecogniseLeadingBytesInOrder) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view lead;
    // nullopt marks leads that are too short or that differ from a signature, such as "DDS"
    // without its fifth byte or only the first four bytes of the PNG signature.
    std::optional<Format> format;
  } cases[] = {
      {"\x89PNG\r\n\x1a\nrest"sv, Format::Png},
      {"\xff\xd8\xff\xe0"sv, Format::Jpeg},
      {"GIF89a"sv, Format::Gif},
      {"GIF87a..."sv, Format::Gif},
      {"GIF88a"sv, std::nullopt},
      {"RIFF\0\0\0\0WAVE"sv, Format::WebP},
      {"MM\0\x2a"sv, Format::Tiff},
      {"II\x2a\0"sv, Format::Tiff},
      {"DDS \x7c"sv, Format::Dds},
      {"DDS"sv, std::nullopt},
      {"BM"sv, Format::Bmp},
      {"\0\0\1\0\1\0"sv, Format::Ico},
      {"#?RADIANCE\n"sv, Format::Hdr},
      {"#?RGBE\n"sv, std::nullopt},
      {"P1"sv, Format::Pnm},
      {"P4\n"sv, Format::Pnm},
      {"P7\n"sv, Format::Pnm},
      {"P8"sv, std::nullopt},
      {"farbfeld"sv, Format::Farbfeld},
      {"farbfel"sv, std::nullopt},
      {"\0\0\0\x20" "ftypavif"sv, Format::Avif},
      {"\0\0\0\x1c" "ftypavif"sv, std::nullopt},
      {""sv, std::nullopt},
      {"\x89PNG"sv, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.lead)));
    const std::vector<std::uint8_t> bytes(c.lead.begin(), c.lead.end());
    EXPECT_EQ(format_from_signature(bytes), c.format);
  }
}

TEST(Decode, AvifIsRecognisedButHasNoDecoder) {
  const std::vector<std::uint8_t> bytes = read_fixture("signature.avif");
  EXPECT_EQ(format_from_signature(bytes), Format::Avif);
  // A format can be recognised by its signature and still have no decoder, so decode returns
  // nothing here.
  EXPECT_FALSE(decode(bytes, Format::Avif).has_value());
}

TEST(Decode, EmptyInputDecodesAsNothing) {
  for (std::size_t f = 0; f < kFormatCount; ++f) {
    SCOPED_TRACE(f);
    // Each index below kFormatCount is cast to a Format and given an empty span.
    EXPECT_FALSE(decode({}, static_cast<Format>(f)).has_value());
  }
}

TEST(FormatWords, EveryFormatsUsualWordNamesIt) {
  for (std::size_t f = 0; f < kFormatCount; ++f) {
    const auto format = static_cast<Format>(f);
    SCOPED_TRACE(format_word(format));
    EXPECT_EQ(format_from_word(format_word(format)), format);
  }
  // The usual word for Jpeg is "jpg", though "JPEG" also names it.
  EXPECT_EQ(format_word(Format::Jpeg), "jpg");
  // A value beyond the formats names none and decodes nothing.
  const auto beyond = static_cast<Format>(kFormatCount);
  EXPECT_EQ(format_word(beyond), "");
  // rgba.png is a valid PNG, so the absent result comes only from the format value being out of
  // range.
  EXPECT_FALSE(decode(read_fixture("rgba.png"), beyond).has_value());
}

// A known word picks the decoder even when the bytes disagree, so PNG bytes called "jpg" fail.
// Without a usable word the signature decides, and a TGA, which has none, is not found.
TEST(DecodeBytes, KnownWordDecidesOtherwiseLeadingBytes) {
  const std::vector<std::uint8_t> png = read_fixture("rgb.png");
  const std::vector<std::uint8_t> tga = read_fixture("rgb.tga");
  const struct {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
    std::optional<std::string_view> word;
    bool decodes;
  } cases[] = {
      {"no word: signature", &png, std::nullopt, true},
      {"word in any case", &png, "PNG", true},
      {"unknown word falls back", &png, "txt", true},
      {"empty word falls back", &png, "", true},
      {"known word is not second-guessed", &png, "jpg", false},
      {"TGA has no signature", &tga, std::nullopt, false},
      {"TGA by its word", &tga, "tga", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RgbaImage> image = decode_bytes(*c.bytes, c.word);
    EXPECT_EQ(image.has_value(), c.decodes);
    // Wherever the PNG decodes by any route, its pixels must match a direct Png decode. The "jpg"
    // case gives no image and is skipped.
    if (image && c.bytes == &png) {
      EXPECT_EQ(image->pixels, decode(png, Format::Png)->pixels);
    }
  }
  EXPECT_FALSE(decode_bytes({}, std::nullopt).has_value());
  EXPECT_FALSE(decode_bytes({}, "png").has_value());
}

// Copies a fixture under a new name into a fresh temporary folder.
class DecodeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart. Tests within one process reuse the
    // folder, and TearDown removes it after each test.
    dir_ = std::filesystem::temp_directory_path() /
           ("lineweave_decode_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string copy_as(const std::string& fixture, const std::string& name) {
    const std::filesystem::path to = dir_ / name;
    // Creating the parent lets a name such as "dir.png/picture" place the copy in a subfolder.
    std::filesystem::create_directories(to.parent_path());
    // overwrite_existing stops copy_file from throwing when the same name is copied to twice.
    std::filesystem::copy_file(fixture_path(fixture), to,
                               std::filesystem::copy_options::overwrite_existing);
    return to.string();
  }
  std::filesystem::path dir_;
};

// Only the last word after a dot counts, and its case does not matter. ".png" fails while "..png"
// decodes. An unknown or missing extension gets no signature fallback, and "picture.jpg" sends PNG
// bytes to the JPEG decoder.
TEST_F(DecodeFile, FormatComesFromTheExtensionAlone) {
  EXPECT_TRUE(decode_file(copy_as("rgba.png", "picture.PNG")).has_value());
  EXPECT_TRUE(decode_file(copy_as("rgba.png", "a.jpg.png")).has_value());
  EXPECT_TRUE(decode_file(copy_as("rgba.png", "..png")).has_value());
  for (const char* name : {"picture", "picture.jpe", "picture.", ".png", "picture.jpg",
                           "picture.png.txt", "dir.png/picture"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(decode_file(copy_as("rgba.png", name)).has_value());
  }
}

TEST_F(DecodeFile, MissingFilesAndFoldersDecodeAsNothing) {
  EXPECT_FALSE(decode_file((dir_ / "absent.png").string()).has_value());
  // A folder named like a picture gives absent rather than an error.
  std::filesystem::create_directories(dir_ / "folder.png");
  EXPECT_FALSE(decode_file((dir_ / "folder.png").string()).has_value());
}

}  // namespace
}  // namespace lineweave::decode::fixtures
