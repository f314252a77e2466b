// The black-and-white pipeline through convert, on pictures whose documents follow by hand from
// how outlines are written: a pixel's outline runs clockwise from its top-left corner, holes run
// counter-clockwise, and path data is relative to the first point, placed by the translation.

#include <gtest/gtest.h>

#include <random>

#include "convert_test_support.hpp"
#include "huemesh/clusters.hpp"
#include "test_support.hpp"

namespace lineweave {
namespace {

using huemesh::Color;
using huemesh::PathMode;
using testing::convert_to_text;
using testing::picture;
using testing::svg_open;
using testing::svg_path;

// '#' black, '.' white; only red decides: 'r' pure red is light, 'b' pure blue is dark,
// 't' transparent black is dark, 'T' transparent white is light, 'g' red 127 dark, 'G' red 128.
const std::map<char, Color> kLegend = {
    {'#', {0, 0, 0, 255}},   {'.', {255, 255, 255, 255}}, {'r', {255, 0, 0, 255}},
    {'b', {0, 0, 255, 255}}, {'t', {0, 0, 0, 0}},         {'T', {255, 255, 255, 0}},
    {'g', {127, 255, 255, 255}}, {'G', {128, 0, 0, 255}},
};

ConvertOptions binary(PathMode mode, std::size_t speckle) {
  ConvertOptions o;
  o.colormode = ColorMode::Binary;
  o.mode = mode;
  o.filter_speckle = speckle;
  return o;
}

TEST(ConvertBinary, HandDerivedDocuments) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    ConvertOptions options;
    std::string paths;
  };
  const std::string unit_square = "M0,0 L1,0 L1,1 L0,1 Z ";
  const std::vector<std::string> ring = {".....", ".###.", ".#.#.", ".###.", "....."};
  const std::vector<std::string> staircase = {".....", ".#...", ".##..", ".###.", "....."};
  const Case cases[] = {
      {"single dark pixel", {"...", "...", ".#."}, binary(PathMode::None, 1),
       svg_path(unit_square, "#000000", "1,2")},
      // Simplification keeps the first and the closing corner only.
      {"single dark pixel, polygon", {"...", "...", ".#."}, binary(PathMode::Polygon, 1),
       svg_path("M0,0 Z ", "#000000", "1,2")},
      {"single dark pixel, speckle 0", {"#"}, binary(PathMode::None, 0),
       svg_path(unit_square, "#000000", "0,0")},
      {"single dark pixel, default speckle drops it", {"...", "...", ".#."},
       binary(PathMode::None, 4), ""},
      {"ring with a hole", ring, binary(PathMode::None, 1),
       svg_path("M0,0 L3,0 L3,3 L0,3 Z M1,1 L1,2 L2,2 L2,1 Z ", "#000000", "1,1")},
      {"ring with a hole, polygon", ring, binary(PathMode::Polygon, 1),
       svg_path("M0,0 L3,0 L3,3 L0,3 Z M1,1 Z ", "#000000", "1,1")},
      {"staircase", staircase, binary(PathMode::None, 1),
       svg_path("M0,0 L1,0 L1,1 L2,1 L2,2 L3,2 L3,3 L0,3 Z ", "#000000", "1,1")},
      {"staircase, polygon", staircase, binary(PathMode::Polygon, 1),
       svg_path("M0,0 L3,3 L0,3 Z ", "#000000", "1,1")},
      // Default speckle 4: a shape of 15 pixels is dropped, one of 16 kept.
      {"speckle threshold", {"###############.", "................", "################"},
       binary(PathMode::None, 4), svg_path("M0,0 L16,0 L16,1 L0,1 Z ", "#000000", "0,2")},
      {"fifteen pixels only", {"###############"}, binary(PathMode::None, 4), ""},
      // Red alone decides, alpha plays no part.
      {"red channel decides", {"rbtTgG"}, binary(PathMode::None, 1),
       svg_path("M0,0 L2,0 L2,1 L0,1 Z ", "#000000", "1,0") +
           svg_path(unit_square, "#000000", "4,0")},
      // Corner contact joins nothing: two shapes, in scan order.
      {"diagonal neighbours", {"#.", ".#"}, binary(PathMode::None, 1),
       svg_path(unit_square, "#000000", "0,0") + svg_path(unit_square, "#000000", "1,1")},
      // The first shape found stays first, although the other has more pixels.
      {"path order is scan order", {"#..", "..#", "###"}, binary(PathMode::None, 1),
       svg_path(unit_square, "#000000", "0,0") +
           svg_path("M0,0 L1,0 L1,2 L-2,2 L-2,1 L0,1 Z ", "#000000", "2,1")},
      {"no dark pixel", {"r.T", "GGG"}, binary(PathMode::Spline, 0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t w = c.rows[0].size();
    EXPECT_EQ(convert_to_text(picture(c.rows, kLegend), c.options),
              svg_open(w, c.rows.size()) + c.paths + "</svg>\n");
  }
}

TEST(ConvertBinary, PathPrecisionIsCopied) {
  ConvertOptions o = binary(PathMode::Spline, 1);
  o.path_precision = 3;
  auto result = convert(picture({"##", "##"}, kLegend), o);
  ASSERT_TRUE(std::holds_alternative<SvgFile>(result));
  const SvgFile& file = std::get<SvgFile>(result);
  EXPECT_EQ(file.path_precision, std::optional<std::uint32_t>(3));
  EXPECT_EQ(file.width, 2u);
  EXPECT_EQ(file.height, 2u);
  ASSERT_EQ(file.paths.size(), 1u);
  EXPECT_EQ(file.paths[0].color, (Color{0, 0, 0, 255}));
}

// Spline mode gets the thresholds in radians: the same shape traced directly with the converted
// values gives the same path.
TEST(ConvertBinary, SplineModeGetsRadians) {
  const std::vector<std::string> rows = {"..........", ".######...", ".#######..", ".########.",
                                         ".####.###.", ".###...##.", ".#########", ".........."};
  ConvertOptions o = binary(PathMode::Spline, 1);
  o.corner_threshold = 13;
  o.splice_threshold = 100;
  o.length_threshold = 2.5;
  o.max_iterations = 3;
  auto result = convert(picture(rows, kLegend), o);
  ASSERT_TRUE(std::holds_alternative<SvgFile>(result));
  const SvgFile& file = std::get<SvgFile>(result);
  ASSERT_EQ(file.paths.size(), 1u);

  const huemesh::clusters::Clusters shapes =
      picture(rows, kLegend).to_binary_image([](Color c) { return c.r < 128; }).to_clusters(false);
  ASSERT_EQ(shapes.clusters.size(), 1u);
  const huemesh::CompoundPath expected =
      shapes.clusters[0].to_compound_path({.mode = PathMode::Spline,
                                           .corner_threshold = 0.22689280275926282,
                                           .length_threshold = 2.5,
                                           .max_iterations = 3,
                                           .splice_threshold = 1.7453292519943295});
  EXPECT_EQ(file.paths[0].path, expected);
}

TEST(ConvertBinary, ColorOnlyOptionsAreNotRead) {
  ConvertOptions o = binary(PathMode::None, 1);
  o.color_precision = 0;  // would be refused by the colour pipeline
  o.layer_difference = -5;
  o.hierarchical = HierarchyMode::Cutout;
  EXPECT_EQ(convert_to_text(picture({"#"}, kLegend), o),
            svg_open(1, 1) + svg_path("M0,0 L1,0 L1,1 L0,1 Z ", "#000000", "0,0") + "</svg>\n");
}

TEST(ConvertBinary, ZeroIterationsFailOnlyWhenSplinesAreTraced) {
  ConvertOptions o = binary(PathMode::Spline, 1);
  o.max_iterations = 0;
  EXPECT_EQ(convert_to_text(picture({"..", ".."}, kLegend), o), svg_open(2, 2) + "</svg>\n");
  EXPECT_FATAL(convert(picture({"##", "##"}, kLegend), o), "assertion failed: max_iterations > 0");
  o.mode = PathMode::Polygon;
  EXPECT_NO_THROW(convert(picture({"##", "##"}, kLegend), o));
}

// The plain pixel-by-pixel version of the pipeline: red below 128, to_clusters, every shape of
// at least the speckle area traced in order. Random pictures wider than a block of 32
// pixels, with red values on both sides of 128 and every other channel random.
TEST(ConvertBinary, AgreesWithThePlainPixelByPixelVersion) {
  std::mt19937 rng(3);
  for (const std::size_t w : {1u, 31u, 32u, 37u, 64u, 97u}) {
    for (const PathMode mode : {PathMode::None, PathMode::Spline}) {
      const std::size_t h = 1 + rng() % 30;
      huemesh::ColorImage image = huemesh::ColorImage::new_w_h(w, h);
      for (std::uint8_t& byte : image.pixels) byte = static_cast<std::uint8_t>(rng());
      for (std::size_t i = 0; i < w * h; ++i) {
        const unsigned r = rng() % 4;
        image.pixels[4 * i] = r == 0 ? 127 : r == 1 ? 128 : image.pixels[4 * i];
      }
      SCOPED_TRACE(::testing::Message() << w << " x " << h);
      const ConvertOptions options = binary(mode, 1);

      SvgFile expected;
      expected.width = w;
      expected.height = h;
      const huemesh::clusters::Clusters shapes =
          image.to_binary_image([](Color c) { return c.r < 128; }).to_clusters(false);
      for (const huemesh::clusters::Cluster& shape : shapes.clusters) {
        expected.add_path(shape.to_compound_path({.mode = mode,
                                                  .corner_threshold = 1.0471975511965976,
                                                  .length_threshold = 4.0,
                                                  .max_iterations = 10,
                                                  .splice_threshold = 0.7853981633974483}),
                          {0, 0, 0, 255});
      }
      EXPECT_EQ(convert_to_text(image, options), expected.to_string());
    }
  }
}

// A noisy scan: more separate dark specks than a 16-bit label map could tell apart, beside a
// few real shapes. Every speck becomes its own path; with the default speckle size the specks
// are dropped and the shapes come out exactly as in the same picture without noise.
TEST(ConvertBinary, MoreThan65534SpecksBesideShapes) {
  const std::size_t w = 512;
  const std::size_t h = 272;
  huemesh::ColorImage clean = huemesh::ColorImage::new_w_h(w, h);
  for (std::size_t i = 0; i < w * h; ++i) clean.set_pixel(i % w, i / w, {255, 255, 255, 255});
  // Below the specks: a 20 x 12 frame with a hole and a solid 30 x 10 bar.
  for (std::size_t y = 258; y < 270; ++y) {
    for (std::size_t x = 10; x < 30; ++x) {
      if (y < 261 || y > 266 || x < 13 || x > 26) clean.set_pixel(x, y, {0, 0, 0, 255});
    }
    for (std::size_t x = 100; x < 130; ++x) {
      if (y >= 260) clean.set_pixel(x, y, {20, 20, 20, 255});
    }
  }
  huemesh::ColorImage noisy = clean;
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = (y & 1); x < w; x += 2) noisy.set_pixel(x, y, {0, 0, 0, 255});
  }
  noisy.set_pixel(0, 0, {255, 255, 255, 255});  // 65,535 specks, no two side by side

  ConvertOptions none = binary(PathMode::None, 1);
  const auto result = convert(noisy, none);
  ASSERT_TRUE(std::holds_alternative<SvgFile>(result));
  const SvgFile& file = std::get<SvgFile>(result);
  ASSERT_EQ(file.paths.size(), 65'535u + 2u);
  // Shapes in scan order: the speck at (2, 0) first, the frame and the bar last.
  EXPECT_EQ(file.paths.front().path.to_svg_string(true, {0.0, 0.0}, std::nullopt).second,
            (huemesh::PointF64{2.0, 0.0}));
  EXPECT_EQ(file.paths[65'535].path.to_svg_string(true, {0.0, 0.0}, std::nullopt).second,
            (huemesh::PointF64{10.0, 258.0}));

  for (const PathMode mode : {PathMode::None, PathMode::Spline}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ConvertOptions defaults = binary(mode, 4);
    EXPECT_EQ(convert_to_text(noisy, defaults), convert_to_text(clean, defaults));
  }
}

}  // namespace
}  // namespace lineweave
