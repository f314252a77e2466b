/*
 * Checks the transparency keying helpers: the width-based threshold, the decision whether a
 * picture needs keying from clear pixels counted over sampled rows, the choice of a key color
 * absent from the picture, and the repaint of fully transparent pixels. The key color comes from
 * six fixed candidates first, then from random ones drawn from one step of the thread generator.
 * Each test that reaches the random candidates seeds the thread generator just before the choice,
 * so the colors and the generator's state afterwards can be checked exactly.
 */
#include "converter/keying.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "converter/random.hpp"

namespace lineweave {
namespace {

using huemesh::Color;
using huemesh::ColorImage;

// Both share the same RGB and differ only in alpha, and neither matches any key candidate used
// below, so the background never blocks a candidate.
constexpr Color kOpaque{10, 20, 30, 255};
constexpr Color kClear{10, 20, 30, 0};

ColorImage filled(std::size_t w, std::size_t h, Color c) {
  ColorImage image = ColorImage::new_w_h(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) image.set_pixel(x, y, c);
  }
  return image;
}

// An opaque picture with the first n pixels of each listed row transparent.
ColorImage with_clear_runs(std::size_t w, std::size_t h,
                           std::vector<std::pair<std::size_t, std::size_t>> rows_and_counts) {
  ColorImage image = filled(w, h, kOpaque);
  for (const auto& [row, count] : rows_and_counts) {
    for (std::size_t x = 0; x < count; ++x) image.set_pixel(x, row, kClear);
  }
  return image;
}

TEST(Keying, Threshold) {
  struct Case {
    std::size_t width;
    std::uint64_t threshold;
  };
  // Values follow two fifths of the width rounded down: 5 gives 2 and 1920 gives 768. Widths 0 to
  // 2 give 0, which any count of clear pixels meets.
  const Case cases[] = {
      {0, 0},     {1, 0},       {2, 0},          {3, 1},      {4, 1},        {5, 2},
      {100, 40},  {1920, 768},  {2000000, 800000},
      // 32-bit float arithmetic: above 2^23 the product rounds up past 2 * w / 5.
      {10485762, 4194305},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(keying_threshold(c.width), c.threshold);
  }
}

TEST(Keying, NeedsKeying) {
  struct Case {
    const char* name;
    ColorImage image;
    bool keyed;
  };
  // Clear pixels are counted over five row samples and compared with at-least. Width 5 has
  // threshold 2, so one clear pixel in row 2 stays below it, while pixels in rows 0 and 4 reach
  // it. With height 1 the single row is sampled five times, so one pixel counts 5. Empty pictures
  // are never keyed, and opaque pictures of width 1 or 2 are keyed because their threshold is 0.
  const Case cases[] = {
      {"empty width", ColorImage::new_w_h(0, 5), false},
      {"empty height", ColorImage::new_w_h(5, 0), false},
      {"width 1 opaque", filled(1, 7, kOpaque), true},
      {"width 2 opaque", filled(2, 1, kOpaque), true},
      {"width 5, one clear pixel", with_clear_runs(5, 5, {{2, 1}}), false},
      {"width 5, two clear pixels on scanned rows", with_clear_runs(5, 5, {{0, 1}, {4, 1}}), true},
      {"width 5, one row counted five times", with_clear_runs(5, 1, {{0, 1}}), true},
      {"width 100, 40 clear on scanned rows", with_clear_runs(100, 5, {{1, 20}, {3, 20}}), true},
      {"width 100, 39 clear on scanned rows", with_clear_runs(100, 5, {{1, 20}, {3, 19}}), false},
      // Rows 0, 2, 4, 6, 7 of 8 are scanned; row 1 is not, whatever it holds.
      {"width 100, 39 scanned and a clear unscanned row",
       with_clear_runs(100, 8, {{0, 39}, {1, 100}}), false},
      // Height 2 scans rows 0, 0, 1, 1, 1; the threshold of width 8 is 3.
      {"height 2, clear pixel in row 1 counts three times", with_clear_runs(8, 2, {{1, 1}}), true},
      {"height 2, clear pixel in row 0 counts twice", with_clear_runs(8, 2, {{0, 1}}), false},
      // Alpha 1 is not transparent.
      {"width 5, alpha 1", filled(5, 5, Color{0, 0, 0, 1}), false},
      {"width 5, all clear", filled(5, 5, kClear), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(needs_keying(c.image), c.keyed);
  }
}

TEST(Keying, FixedCandidatesInOrder) {
  const Color red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
      yellow{255, 255, 0, 255}, cyan{0, 255, 255, 255}, magenta{255, 0, 255, 255};
  struct Case {
    const char* name;
    std::vector<Color> present;
    Color key;
  };
  // Candidates are tried in the order red, green, blue, yellow, cyan, magenta, and the first
  // absent one wins, so green alone leaves red free.
  const Case cases[] = {
      {"nothing fixed present", {}, red},
      {"red present", {red}, green},
      // Alpha takes no part: a transparent red pixel blocks red.
      {"transparent red present", {Color{255, 0, 0, 0}}, green},
      {"red and green", {green, red}, blue},
      {"up to blue", {red, green, blue}, yellow},
      {"up to yellow", {red, green, blue, yellow}, cyan},
      {"up to cyan", {red, green, blue, yellow, cyan}, magenta},
      {"green only", {green}, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Row 0 keeps the background, and up to six present colors go into rows 1 and 2, three per
    // row.
    ColorImage image = filled(3, 4, kOpaque);
    for (std::size_t i = 0; i < c.present.size(); ++i) {
      image.set_pixel(i % 3, 1 + i / 3, c.present[i]);
    }
    EXPECT_EQ(choose_key_color(image), std::optional<Color>(c.key));
  }
}

// The six fixed candidates, then the random ones of seed 42 (one step of the thread's generator
// seeds the local one): (239, 200, 131), (24, 233, 172), (30, 123, 108), (221, 59, 82), ...
TEST(Keying, RandomCandidatesFromOneThreadStep) {
  const std::vector<Color> fixed = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                    {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  // The six fixed candidates fill rows 0 and 1, forcing the choice onto the random candidates.
  ColorImage image = filled(4, 4, kOpaque);
  for (std::size_t i = 0; i < fixed.size(); ++i) image.set_pixel(i % 4, i / 4, fixed[i]);

  // Seeding right before the call fixes which random candidates are made.
  seed_thread_random(42);
  EXPECT_EQ(choose_key_color(image), std::optional<Color>(Color{239, 200, 131, 255}));
  // Exactly one step of the thread's generator, however many candidates were made.
  EXPECT_EQ(thread_random_next(), 0x7e5ba61552085fc6ull);

  // Alpha 7 still blocks the first random candidate because only RGB is compared. With the second
  // candidate also present, the third is chosen.
  image.set_pixel(3, 2, Color{239, 200, 131, 7});
  image.set_pixel(0, 3, Color{24, 233, 172, 255});
  seed_thread_random(42);
  EXPECT_EQ(choose_key_color(image), std::optional<Color>(Color{30, 123, 108, 255}));
  // Still only one thread step, even though three random candidates were examined.
  EXPECT_EQ(thread_random_next(), 0x7e5ba61552085fc6ull);
}

TEST(Keying, AllTwelveCandidatesPresent) {
  seed_thread_random(42);
  // Reproduces the expected random candidates by taking the low byte of three successive outputs
  // as red, green and blue, matching the colors checked in the previous test.
  WyRand local{thread_random_next()};
  std::vector<Color> present = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  for (int i = 0; i < 6; ++i) {
    const auto r = static_cast<std::uint8_t>(local.next());
    const auto g = static_cast<std::uint8_t>(local.next());
    const auto b = static_cast<std::uint8_t>(local.next());
    present.push_back({r, g, b, 255});
  }
  // The twelve pixels hold exactly the twelve candidates, with no background left, so no candidate
  // is free and the result is empty.
  ColorImage image = filled(4, 3, kOpaque);
  for (std::size_t i = 0; i < present.size(); ++i) image.set_pixel(i % 4, i / 4, present[i]);
  seed_thread_random(42);
  EXPECT_EQ(choose_key_color(image), std::nullopt);
  EXPECT_EQ(thread_random_next(), 0x7e5ba61552085fc6ull);
}

TEST(Keying, RepaintOnlyAlphaZero) {
  // Only alpha 0 is repainted, with the whole key color replacing its RGB. Alpha 1 and opaque
  // pixels keep their values.
  ColorImage image = ColorImage::new_w_h(3, 1);
  image.set_pixel(0, 0, Color{1, 2, 3, 0});
  image.set_pixel(1, 0, Color{1, 2, 3, 1});
  image.set_pixel(2, 0, Color{4, 5, 6, 255});
  repaint_transparent(image, Color{0, 255, 0, 255});
  EXPECT_EQ(image.get_pixel(0, 0), (Color{0, 255, 0, 255}));
  EXPECT_EQ(image.get_pixel(1, 0), (Color{1, 2, 3, 1}));
  EXPECT_EQ(image.get_pixel(2, 0), (Color{4, 5, 6, 255}));
}

}  // namespace
}  // namespace lineweave
