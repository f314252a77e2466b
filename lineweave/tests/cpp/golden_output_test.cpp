// Whole documents of the test pictures (testdata/), pinned by length and hash: every picture in
// both colour modes and black and white, in all path modes and with options off their defaults.
// Any change of an output byte shows here, so that work on speed can prove the outputs unchanged.
//
// The expected lines are in tests/data/golden_svg.txt ("picture options length hash"). A
// failing case names the picture and option set, prints the line it computed and writes the
// document it got into golden_output/ of the build folder (picture.options.svg), so that it can
// be compared with `diff` against the same file written by a build of the last good commit.
// After a change that is meant to alter outputs, the computed lines replace the old ones. A
// missing picture is a failure, never a skip: the pictures are part of the checkout.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "convert_test_support.hpp"
#include "converter/random.hpp"
#include "decode/decode.hpp"

namespace lineweave {
namespace {

using huemesh::PathMode;

struct OptionSet {
  const char* name;
  ConvertOptions options;
};

std::vector<OptionSet> option_sets() {
  std::vector<OptionSet> sets;
  ConvertOptions o;
  sets.push_back({"color", o});

  o = {};
  o.hierarchical = HierarchyMode::Cutout;
  o.mode = PathMode::Polygon;
  sets.push_back({"color-cutout-polygon", o});

  o = {};
  o.mode = PathMode::None;
  o.color_precision = 4;
  o.layer_difference = 0;
  o.filter_speckle = 2;
  sets.push_back({"color-none-p4-ld0-s2", o});

  o = {};
  o.hierarchical = HierarchyMode::Cutout;
  o.path_precision = 2;
  o.corner_threshold = 30;
  o.splice_threshold = 90;
  o.length_threshold = 2.5;
  o.max_iterations = 3;
  o.layer_difference = 32;
  sets.push_back({"color-cutout-spline-tuned", o});

  o = {};
  o.colormode = ColorMode::Binary;
  sets.push_back({"binary", o});

  o.mode = PathMode::Polygon;
  o.filter_speckle = 1;
  sets.push_back({"binary-polygon-s1", o});

  o.mode = PathMode::None;
  o.filter_speckle = 0;
  sets.push_back({"binary-none-s0", o});

  o = {};
  o.colormode = ColorMode::Binary;
  o.filter_speckle = 2;
  o.path_precision = 1;
  o.corner_threshold = 100;
  o.splice_threshold = 20;
  o.length_threshold = 1.0;
  o.max_iterations = 20;
  sets.push_back({"binary-spline-tuned", o});
  return sets;
}

// Where a mismatching document goes: golden_output/<picture stem>.<option set>.svg in the build.
std::string write_document(const std::string& picture, const char* options, const std::string& svg) {
  const std::filesystem::path folder(LINEWEAVE_GOLDEN_OUTPUT_DIR);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file =
      folder / (std::filesystem::path(picture).stem().string() + '.' + options + ".svg");
  std::ofstream out(file, std::ios::binary);
  out << svg;
  return out ? file.string() : "(could not write " + file.string() + ")";
}

std::string golden_line(const std::string& picture, const char* options, const std::string& svg) {
  std::ostringstream line;
  line << picture << ' ' << options << ' ' << svg.size() << ' ' << std::hex
       << testing::fnv1a(svg);
  return line.str();
}

// "picture options" -> the whole expected line.
std::map<std::string, std::string> expected_lines() {
  std::map<std::string, std::string> lines;
  std::ifstream in(std::string(LINEWEAVE_TEST_FIXTURES) + "/golden_svg.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string picture, options;
    fields >> picture >> options;
    lines[picture + ' ' + options] = line;
  }
  return lines;
}

class GoldenOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenOutput, DocumentsUnchanged) {
  const std::string picture = GetParam();
  const std::string path = std::string(LINEWEAVE_TESTDATA_DIR) + "/" + picture;
  ASSERT_TRUE(std::filesystem::exists(path))
      << "test picture " << picture << " is missing: expected at " << path;
  std::optional<decode::RgbaImage> decoded = decode::decode_file(path);
  ASSERT_TRUE(decoded.has_value()) << "test picture " << picture << " does not decode: " << path;

  const std::map<std::string, std::string> expected = expected_lines();
  for (const OptionSet& set : option_sets()) {
    SCOPED_TRACE(set.name);
    huemesh::ColorImage image{decoded->pixels, decoded->width, decoded->height};
    // Keying may draw on the thread's generator; a fixed seed keeps documents reproducible.
    seed_thread_random(1);
    const std::string svg = testing::convert_to_text(std::move(image), set.options);
    const std::string actual = golden_line(picture, set.name, svg);
    const auto it = expected.find(picture + ' ' + set.name);
    if (it == expected.end()) {
      ADD_FAILURE() << picture << " with options " << set.name
                    << ": no expected line; computed:\n" << actual
                    << "\ndocument written to " << write_document(picture, set.name, svg);
    } else if (it->second != actual) {
      ADD_FAILURE() << picture << " with options " << set.name << ": document changed\n"
                    << "expected: " << it->second << "\ncomputed: " << actual
                    << "\ndocument written to " << write_document(picture, set.name, svg);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, GoldenOutput,
                         ::testing::Values("clipart_policeman.png", "graphic_rubik.png",
                                           "gray_camera.png", "icon_weather_32.png",
                                           "large_chelsea_4x.png", "photo_coffee.png",
                                           "scan_page.png", "silhouette_horse.png"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           std::string name = param_info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace lineweave
