// The colour pipeline through convert. The documents follow by hand from how clustering works:
// on a one-colour area the pixel pass leaves the top-left pixel alone and joins the rest, and
// stage 2 merges every small cluster into its closest neighbour, so a plain picture comes out
// as one layer whose colour is the average of what was merged into it.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "convert_test_support.hpp"
#include "converter/random.hpp"
#include "test_support.hpp"

namespace lineweave {
namespace {

using huemesh::Color;
using huemesh::ColorImage;
using huemesh::PathMode;
using testing::convert_to_text;
using testing::picture;
using testing::svg_open;
using testing::svg_path;

// 'c' an opaque brown (200, 100, 50) "#C86432"; 't' transparent black; 'r' opaque red;
// 'A' and 'B' two far apart colours.
const std::map<char, Color> kLegend = {
    {'c', {200, 100, 50, 255}}, {'t', {0, 0, 0, 0}},         {'r', {255, 0, 0, 255}},
    {'A', {200, 40, 40, 255}},  {'B', {30, 60, 220, 255}},
};

ConvertOptions color(PathMode mode = PathMode::None,
                     HierarchyMode hierarchy = HierarchyMode::Stacked) {
  ConvertOptions o;
  o.mode = mode;
  o.hierarchical = hierarchy;
  return o;
}

// A w by h picture of 'c' whose last n pixels (at the end of the bottom row) are transparent.
std::vector<std::string> brown_with_clear_tail(std::size_t w, std::size_t h, std::size_t n) {
  std::vector<std::string> rows(h, std::string(w, 'c'));
  for (std::size_t x = w - n; x < w; ++x) rows[h - 1][x] = 't';
  return rows;
}

TEST(ConvertColor, HandDerivedDocuments) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    ConvertOptions options;
    std::string paths;
  };
  std::vector<std::string> block(10, std::string(10, 'B'));
  for (int y = 2; y < 8; ++y) block[y].replace(2, 6, "AAAAAA");
  const Case cases[] = {
      {"one colour", {"ccc", "ccc", "ccc"}, color(),
       svg_path("M0,0 L3,0 L3,3 L0,3 Z ", "#C86432", "0,0")},
      // Width 1 is always keyed: the transparent pixel is left out.
      {"width 1 keyed", {"c", "c", "t"}, color(),
       svg_path("M0,0 L1,0 L1,2 L0,2 Z ", "#C86432", "0,0")},
      // Width 2 is always keyed. The picture holds red, so the key is green: a red key would
      // discard the red pixels and leave no path at all.
      {"width 2 keyed, key green", {"tr", "rr"}, color(),
       svg_path("M0,0 L1,0 L1,2 L-1,2 L-1,1 L0,1 Z ", "#FF0000", "1,0")},
      // Width 5 needs 2 transparent pixels on the scanned rows. One is merged into the brown
      // layer, darkening it to 24/25; two are keyed out and leave a notch.
      {"width 5, one transparent pixel", brown_with_clear_tail(5, 5, 1), color(),
       svg_path("M0,0 L5,0 L5,5 L0,5 Z ", "#C06030", "0,0")},
      {"width 5, two transparent pixels", brown_with_clear_tail(5, 5, 2), color(),
       svg_path("M0,0 L5,0 L5,4 L3,4 L3,5 L0,5 Z ", "#C86432", "0,0")},
      // Width 100 needs 40: 39 transparent pixels are clustered as they are (461 of 500 brown).
      {"width 100, 39 transparent pixels", brown_with_clear_tail(100, 5, 39), color(),
       svg_path("M0,0 L100,0 L100,5 L0,5 Z ", "#B85C2E", "0,0")},
      {"width 100, 40 transparent pixels", brown_with_clear_tail(100, 5, 40), color(),
       svg_path("M0,0 L100,0 L100,4 L60,4 L60,5 L0,5 Z ", "#C86432", "0,0")},
      // Cut-out: the first run keeps the two key pixels (red) in cluster 0, which merges into
      // the brown layer: (23 brown + 2 red) / 25. The second run sees one colour.
      {"cutout keeps key pixels in the first run", brown_with_clear_tail(5, 5, 2),
       color(PathMode::None, HierarchyMode::Cutout),
       svg_path("M0,0 L5,0 L5,5 L0,5 Z ", "#CC5C2E", "0,0")},
      // A compact 6x6 block far from its surroundings stays a layer of its own: it is output
      // first and therefore written last, on top of the background that covers it.
      {"deepened layer written last", block, color(),
       svg_path("M0,0 L10,0 L10,10 L0,10 Z ", "#1E3CDC", "0,0") +
           svg_path("M0,0 L6,0 L6,6 L0,6 Z ", "#C82828", "2,2")},
      // The second run of cut-out mode merges the block (36 pixels, at most 64) into the
      // background: (64 B + 36 A) / 100.
      {"cutout merges small layers", block, color(PathMode::None, HierarchyMode::Cutout),
       svg_path("M0,0 L10,0 L10,10 L0,10 Z ", "#5B349B", "0,0")},
      {"polygon mode", {"ccc", "ccc", "ccc"}, color(PathMode::Polygon),
       svg_path("M0,0 L3,0 L3,3 L0,3 Z ", "#C86432", "0,0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seed_thread_random(7);
    const std::size_t w = c.rows[0].size();
    EXPECT_EQ(convert_to_text(picture(c.rows, kLegend), c.options),
              svg_open(w, c.rows.size()) + c.paths + "</svg>\n");
  }
}

TEST(ConvertColor, EmptyPictures) {
  EXPECT_EQ(convert_to_text(ColorImage::new_w_h(0, 0), color()), svg_open(0, 0) + "</svg>\n");
  EXPECT_EQ(convert_to_text(ColorImage::new_w_h(5, 0), color(PathMode::Spline)),
            svg_open(5, 0) + "</svg>\n");
  EXPECT_EQ(convert_to_text(ColorImage::new_w_h(0, 3), color(PathMode::None, HierarchyMode::Cutout)),
            svg_open(0, 3) + "</svg>\n");
}

TEST(ConvertColor, NoUnusedKeyColor) {
  // Width 2 is always keyed. The picture holds the six fixed candidates, with various alphas,
  // and the six random candidates that seed 42 gives.
  const Color fixed[] = {{255, 0, 0, 255},  {0, 255, 0, 0},     {0, 0, 255, 255},
                         {255, 255, 0, 255}, {0, 255, 255, 9}, {255, 0, 255, 255}};
  seed_thread_random(42);
  WyRand local{thread_random_next()};
  ColorImage image = ColorImage::new_w_h(2, 6);
  for (std::size_t i = 0; i < 6; ++i) image.set_pixel(i % 2, i / 2, fixed[i]);
  for (std::size_t i = 0; i < 6; ++i) {
    const auto r = static_cast<std::uint8_t>(local.next());
    const auto g = static_cast<std::uint8_t>(local.next());
    const auto b = static_cast<std::uint8_t>(local.next());
    image.set_pixel(i % 2, 3 + i / 2, Color{r, g, b, static_cast<std::uint8_t>(i * 40)});
  }
  seed_thread_random(42);
  EXPECT_EQ(convert_to_text(std::move(image), color()),
            "failure: unable to find unused color in image to use as key");
}

TEST(ConvertColor, ColorPrecisionLimits) {
  ConvertOptions o = color();
  o.color_precision = 0;
  EXPECT_FATAL(convert(picture({"ccc", "ccc", "ccc"}, kLegend), o),
               "assertion failed: is_same_color_a < 8");
  o.color_precision = -3;
  EXPECT_FATAL(convert(picture({"ccc"}, kLegend), o), "assertion failed: is_same_color_a < 8");
  // Above 8 the shift is negative and taken modulo 8: accepted.
  o.color_precision = 9;
  EXPECT_EQ(convert_to_text(picture({"ccc", "ccc", "ccc"}, kLegend), o),
            svg_open(3, 3) + svg_path("M0,0 L3,0 L3,3 L0,3 Z ", "#C86432", "0,0") + "</svg>\n");
}

// Keyed conversions advance the thread's generator by one step each; others leave it alone.
TEST(ConvertColor, GeneratorStepsOnlyWhenKeyed) {
  seed_thread_random(42);
  (void)convert(picture({"ccc", "ccc", "ccc"}, kLegend), color());
  EXPECT_EQ(thread_random_next(), 0xca71d87c76983989ull);
  seed_thread_random(42);
  (void)convert(picture({"cc", "cc"}, kLegend), color());
  EXPECT_EQ(thread_random_next(), 0x7e5ba61552085fc6ull);
}

// A colour gradient whose alpha alternates pixel by pixel. In cut-out mode the first run keeps
// the keyed (transparent) pixels as one cluster that swallows the opaque pixels one at a time,
// each step leaving a layer that holds every pixel swallowed so far: a quadratic amount of
// work and memory in the pixel count (at 256 x 256 it once took minutes and gigabytes).
ColorImage checkerboard_gradient(std::size_t n) {
  ColorImage image = ColorImage::new_w_h(n, n);
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) {
      image.set_pixel(x, y,
                      {static_cast<std::uint8_t>(x * 255 / (n - 1)),
                       static_cast<std::uint8_t>(y * 255 / (n - 1)), 128,
                       static_cast<std::uint8_t>((x + y) % 2 == 0 ? 255 : 0)});
    }
  }
  return image;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The conversion runs in a child process with a cap on its memory and its processor time,
// generous enough that no machine's noise trips them, so that a runaway conversion ends the child
// (and fails the test) instead of the whole test run. The document is the one the plain
// pixel-by-pixel builder made, pinned by length and hash. Here every first-run layer lies
// inside the next one, about half a layer per pixel: with a copy of its pixels in each layer
// the 160 x 160 picture took about a gigabyte, with the layers sharing them a few megabytes; and
// with the region's neighbours scanned and its pixels relabelled at every merge, the 256 x 256
// one took over two minutes.
TEST(ConvertColor, CheckerboardAlphaCutoutIsBounded) {
  struct Case {
    std::size_t size;
    std::size_t length;
    std::uint64_t hash;
  };
  for (const Case& c : {Case{96, 1336, 0x6c8912c176c9a93eull}, Case{160, 3428, 0x287ca8646edd7a90ull},
                        Case{256, 3224, 0x1bf51deb9b4e47baull}}) {
    SCOPED_TRACE(c.size);
    const auto convert_in_limits = [&c] {
      // The address sanitizer reserves far more address space than it uses: no cap under it.
      if (!kAddressSanitizer) {
        const rlimit memory{std::size_t{256} << 20, std::size_t{256} << 20};
        setrlimit(RLIMIT_AS, &memory);
      }
      const rlimit cpu{300, 300};
      setrlimit(RLIMIT_CPU, &cpu);
      const std::string svg = convert_to_text(checkerboard_gradient(c.size),
                                              color(PathMode::Spline, HierarchyMode::Cutout));
      const bool same = svg.size() == c.length && testing::fnv1a(svg) == c.hash;
      if (!same) std::fprintf(stderr, "document %zu %llx\n", svg.size(),
                              static_cast<unsigned long long>(testing::fnv1a(svg)));
      std::_Exit(same ? 0 : 1);
    };
    EXPECT_EXIT(convert_in_limits(), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace lineweave
