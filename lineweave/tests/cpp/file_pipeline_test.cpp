#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "convert_test_support.hpp"
#include "converter/convert.hpp"
#include "decode/decode.hpp"
#include "test_support.hpp"

namespace lineweave {
namespace {

std::string fixture(const std::string& name) {
  return std::string(LINEWEAVE_TEST_FIXTURES) + "/decode/" + name;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FilePipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lineweave_file_pipeline_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FilePipeline, WritesTheDocumentOfTheDecodedPicture) {
  const std::filesystem::path out = dir_ / "out.svg";
  const ConvertOptions options;
  ASSERT_EQ(convert_image_to_svg(fixture("rgba.png"), out.string(), options), std::nullopt);
  std::optional<decode::RgbaImage> decoded = decode::decode_file(fixture("rgba.png"));
  ASSERT_TRUE(decoded.has_value());
  auto result = convert(huemesh::ColorImage{decoded->pixels, decoded->width, decoded->height},
                        options);
  ASSERT_TRUE(std::holds_alternative<SvgFile>(result));
  EXPECT_EQ(read_text(out), std::get<SvgFile>(result).to_string());
}

TEST_F(FilePipeline, FailuresLeaveAnExistingOutputFileUntouched) {
  const std::filesystem::path out = dir_ / "out.svg";
  std::ofstream(out) << "keep me";
  for (const std::string& input : {fixture("missing.png"), fixture("rgba.png") + ".jpe",
                                   fixture("flat.jpg").substr(0, fixture("flat.jpg").size() - 4),
                                   fixture("rgba.png") + std::string(1, '\0') + ".png"}) {
    EXPECT_EQ(convert_image_to_svg(input, out.string(), ConvertOptions{}),
              ConvertFailure{"No image file found at specified input path"});
  }
  EXPECT_EQ(read_text(out), "keep me");
}

TEST_F(FilePipeline, AFatalErrorWhileTheTextIsMadeLeavesAnExistingOutputFileUntouched) {
  // The number text refuses precisions above 65535 only when it writes a float coordinate,
  // which happens after the conversion succeeded.
  const std::filesystem::path out = dir_ / "out.svg";
  std::ofstream(out) << "keep me";
  ConvertOptions options;
  options.path_precision = 70000;
  EXPECT_FATAL(convert_image_to_svg(fixture("rgba.png"), out.string(), options),
               "Formatting argument out of range");
  EXPECT_EQ(read_text(out), "keep me");
  EXPECT_FATAL(convert_image_to_svg(fixture("rgba.png"), (dir_ / "new.svg").string(), options),
               "Formatting argument out of range");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.svg"));
}

TEST_F(FilePipeline, AnOutputFileThatCannotBeCreatedIsAFailure) {
  EXPECT_EQ(convert_image_to_svg(fixture("rgba.png"), (dir_ / "no" / "such" / "dir.svg").string(),
                                 ConvertOptions{}),
            ConvertFailure{"Cannot create output file."});
}

TEST_F(FilePipeline, ARefusedWriteIsFatal) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_FATAL(convert_image_to_svg(fixture("rgba.png"), "/dev/full", ConvertOptions{}),
               "failed to write file.");
}

}  // namespace
}  // namespace lineweave
