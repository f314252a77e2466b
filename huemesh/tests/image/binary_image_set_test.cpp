/*
 * Checks BinaryImage's set operations: diff as exclusive or, union and intersect, and
 * diff_and_count, all against a byte-at-a-time reference. They are tried with storage that is
 * rounded up or longer than the pixels, and the size assertions are checked as well. stroke is
 * compared with a pixel-by-pixel disc stamp. significance is checked on small shapes with their
 * thresholds and division failures, and so is clustered_diff, which weighs a difference against
 * the first image.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

using SetOp = BinaryImage (*)(const BinaryImage&, const BinaryImage&);

// The operations as the byte forms define them, one byte at a time.
template <class Op>
BinaryImage bytewise(const BinaryImage& a, const BinaryImage& b, Op op) {
  // The result keeps a's length and size; only the bytes both images hold are combined, and a's
  // extra bytes pass unchanged.
  std::vector<std::uint8_t> bytes = a.pixels.to_bytes();
  const std::vector<std::uint8_t> other = b.pixels.to_bytes();
  for (std::size_t k = 0; k < bytes.size() && k < other.size(); ++k) {
    bytes[k] = static_cast<std::uint8_t>(op(bytes[k], other[k]));
  }
  return {BitVector::from_bytes(bytes), a.width, a.height};
}

BinaryImage random_bits(std::mt19937& gen, std::size_t bits, std::size_t width, std::size_t height) {
  BitVector v = BitVector::from_elem(bits, false);
  // About one bit in three is set.
  for (std::size_t i = 0; i < bits; ++i) v.set(i, gen() % 3 == 0);
  return {std::move(v), width, height};
}

TEST(BinaryImageSet, DiffUnionIntersectOfSmallImages) {
  const BinaryImage a = BinaryImage::from_string("**-\n*--\n--*\n");
  const BinaryImage b = BinaryImage::from_string("*-*\n*--\n-*-\n");
  const struct {
    const char* name;
    SetOp op;
    const char* expected;
  } cases[] = {
      {"diff", BinaryImage::diff, "-**\n---\n-**\n"},
      {"union", BinaryImage::union_, "***\n*--\n-**\n"},
      {"intersect", BinaryImage::intersect, "*--\n*--\n---\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BinaryImage got = c.op(a, b);
    EXPECT_EQ(got.to_string(), c.expected);
    // 9 bits round up to 16; the 7 added bits are clear.
    EXPECT_EQ(got.pixels.len(), 16u);
    EXPECT_EQ(got.area(), BinaryImage::from_string(c.expected).area());
  }
}

TEST(BinaryImageSet, WithItself) {
  std::mt19937 gen(3);
  const BinaryImage a = random_bits(gen, 35, 7, 5);
  EXPECT_EQ(BinaryImage::diff(a, a).area(), 0u);
  EXPECT_EQ(BinaryImage::union_(a, a).to_string(), a.to_string());
  EXPECT_EQ(BinaryImage::intersect(a, a).to_string(), a.to_string());
  EXPECT_EQ(BinaryImage::diff_and_count(a, a), 0u);
  // A bit count that is already whole bytes stays as it is.
  const BinaryImage b = random_bits(gen, 32, 8, 4);
  EXPECT_EQ(BinaryImage::union_(b, b), b);
  EXPECT_EQ(BinaryImage::intersect(b, b), b);
}

TEST(BinaryImageSet, BytesBeyondTheOtherImagePassUnchanged) {
  // Images of one size whose storage differs in length: a holds 3 bytes, b 2.
  const BinaryImage a{BitVector::from_elem(24, true), 3, 3};
  BinaryImage b = BinaryImage::new_w_h(3, 3);
  for (std::size_t i = 0; i < 9; ++i) b.set_pixel_index(i, true);

  // Byte 0 and 1 combined (b's rounding bits 9..15 are clear), byte 2 is a's.
  const BinaryImage both = BinaryImage::intersect(a, b);
  ASSERT_EQ(both.pixels.len(), 24u);
  for (std::size_t i = 0; i < 24; ++i) {
    // Bits 0..8 are set in both images, bits 9..15 are b's clear rounding bits, and bits 16..23
    // are a's alone.
    EXPECT_EQ(*both.pixels.get(i), i < 9 || i >= 16) << i;
  }
  // The difference is the 7 bits 9..15 plus the 8 bits 16..23.
  EXPECT_EQ(BinaryImage::diff(a, b).area(), 7u + 8u);
  EXPECT_EQ(BinaryImage::diff_and_count(a, b), 15u);

  // The other way round only b's 2 bytes count; the union keeps a's bits 9..15, which b lacks.
  const BinaryImage other = BinaryImage::union_(b, a);
  // The result follows the first argument's 16 bits, and all 16 of them end set.
  EXPECT_EQ(other.pixels.len(), 16u);
  EXPECT_EQ(other.area(), 16u);
  // Only b's two bytes are compared, so bits 9..15 differ.
  EXPECT_EQ(BinaryImage::diff_and_count(b, a), 7u);
}

TEST(BinaryImageSet, MatchesTheByteForms) {
  std::mt19937 gen(11);
  for (int round = 0; round < 300; ++round) {
    const std::size_t w = 1 + gen() % 40;
    const std::size_t h = 1 + gen() % 9;
    // Mostly exact sizes, sometimes storage longer than the pixels (as after negative).
    const std::size_t bits_a = w * h + (round % 3 == 0 ? gen() % 40 : 0);
    const std::size_t bits_b = w * h + (round % 5 == 0 ? gen() % 40 : 0);
    const BinaryImage a = random_bits(gen, bits_a, w, h);
    const BinaryImage b = random_bits(gen, bits_b, w, h);
    SCOPED_TRACE(round);
    const BinaryImage x = bytewise(a, b, [](unsigned p, unsigned q) { return p ^ q; });
    EXPECT_EQ(BinaryImage::diff(a, b), x);
    EXPECT_EQ(BinaryImage::union_(a, b), bytewise(a, b, [](unsigned p, unsigned q) { return p | q; }));
    EXPECT_EQ(BinaryImage::intersect(a, b),
              bytewise(a, b, [](unsigned p, unsigned q) { return p & q; }));
    EXPECT_EQ(BinaryImage::diff_and_count(a, b), x.area());
  }
}

TEST(BinaryImageSet, DiffAndCount) {
  const BinaryImage a = BinaryImage::from_string("*-\n-*\n");
  const BinaryImage b = BinaryImage::from_string("*-\n**\n");
  EXPECT_EQ(BinaryImage::diff_and_count(a, b), 1u);
  // 9 pixels plus the 7 rounding bits that negative sets.
  const BinaryImage clear = BinaryImage::new_w_h(3, 3);
  EXPECT_EQ(BinaryImage::diff_and_count(clear, clear.negative()), 16u);
  EXPECT_EQ(BinaryImage::diff_and_count(BinaryImage{}, BinaryImage{}), 0u);
}

TEST(BinaryImageSet, SizesMustMatch) {
  const BinaryImage a = BinaryImage::new_w_h(3, 3);
  const BinaryImage taller = BinaryImage::new_w_h(3, 4);
  const BinaryImage wider = BinaryImage::new_w_h(4, 3);
  const BinaryImage both = BinaryImage::new_w_h(4, 4);
  const char* three_four = "assertion `left == right` failed\n  left: 3\n right: 4";
  // A height mismatch reports 3 against 4, just as the width mismatch below does.
  EXPECT_FATAL(BinaryImage::diff(a, taller), three_four);
  EXPECT_FATAL(BinaryImage::union_(a, taller), three_four);
  EXPECT_FATAL(BinaryImage::intersect(taller, a), "assertion `left == right` failed\n  left: 4\n right: 3");
  EXPECT_FATAL(BinaryImage::diff_and_count(a, taller), three_four);
  EXPECT_FATAL(BinaryImage::diff(a, wider), three_four);
  // The widths are tested first.
  EXPECT_FATAL(BinaryImage::diff(BinaryImage::new_w_h(3, 5), both),
               "assertion `left == right` failed\n  left: 3\n right: 4");
  EXPECT_FATAL(BinaryImage::diff_and_count(both, BinaryImage::new_w_h(5, 3)),
               "assertion `left == right` failed\n  left: 4\n right: 5");
  try {
    BinaryImage::diff(a, wider);
  } catch (const FatalError& e) {
    // The fatal error records the source path of the image code.
    EXPECT_STREQ(e.file(), "src/image/binary_image");
  }
}

// The plain stroke: every set pixel, every offset, one pixel at a time.
BinaryImage naive_stroke(const BinaryImage& image, std::uint32_t s) {
  // The output is s wider and s taller; each set pixel stamps offsets -r..r-1 around (x + r, y +
  // r). For s = 4, r = 2, and only offsets with a floor distance below 2 survive, a 3 by 3 block
  // in columns 1..3.
  BinaryImage out = BinaryImage::new_w_h(image.width + s, image.height + s);
  const std::int64_t r = s / 2;
  // Below s = 2, r is 0 and nothing is drawn.
  if (r == 0) return out;
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      if (!image.get_pixel(x, y)) continue;
      for (std::int64_t dy = -r; dy < r; ++dy) {
        for (std::int64_t dx = -r; dx < r; ++dx) {
          // A floor of the root below r is the same as dx² + dy² < r².
          if (std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy))) < static_cast<double>(r)) {
            out.set_pixel(static_cast<std::size_t>(static_cast<std::int64_t>(x) + r + dx),
                          static_cast<std::size_t>(static_cast<std::int64_t>(y) + r + dy), true);
          }
        }
      }
    }
  }
  return out;
}

TEST(BinaryImageSet, StrokeExamples) {
  const BinaryImage dot = BinaryImage::from_string("*\n");
  const struct {
    std::uint32_t s;
    const char* expected;
  } cases[] = {
      {0, "-\n"},
      {1, "--\n--\n"},
      {2, "---\n-*-\n---\n"},
      {3, "----\n-*--\n----\n----\n"},
      {4, "-----\n-***-\n-***-\n-***-\n-----\n"},
      {6, "-------\n-*****-\n-*****-\n-*****-\n-*****-\n-*****-\n-------\n"},
      // r = 4: the disc of offsets -4..3 drops the corners of its 8 x 8 square.
      {8,
       "---------\n"
       "--*****--\n"
       "-*******-\n"
       "-*******-\n"
       "-*******-\n"
       "-*******-\n"
       "-*******-\n"
       "--*****--\n"
       "---------\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(dot.stroke(c.s).to_string(), c.expected);
  }
  // Nothing drawn for s below 2, whatever the image holds.
  const BinaryImage full = BinaryImage::from_string("**\n**\n");
  EXPECT_EQ(full.stroke(1), BinaryImage::new_w_h(3, 3));
  EXPECT_EQ(BinaryImage{}.stroke(5), BinaryImage::new_w_h(5, 5));
}

TEST(BinaryImageSet, StrokeMatchesThePixelByPixelStamp) {
  std::mt19937 gen(5);
  for (int round = 0; round < 40; ++round) {
    const std::size_t w = 1 + gen() % 45;
    const std::size_t h = 1 + gen() % 12;
    BinaryImage image = BinaryImage::new_w_h(w, h);
    for (std::size_t i = 0; i < w * h; ++i) image.set_pixel_index(i, gen() % 7 == 0);
    const auto s = static_cast<std::uint32_t>(gen() % 23);
    SCOPED_TRACE(round);
    EXPECT_EQ(image.stroke(s), naive_stroke(image, s));
  }
}

TEST(BinaryImageSet, StrokeReadsEverySourcePixel) {
  const BinaryImage short_storage{BitVector::from_elem(3, true), 2, 2};
  // Storage shorter than the pixels fails even for s = 0, so stroke reads every pixel before it
  // tests s.
  EXPECT_FATAL(short_storage.stroke(4), "attempt to read an absent value");
  EXPECT_FATAL(short_storage.stroke(0), "attempt to read an absent value");
}


// A full 3 x 3 block: 9 points, perimeter 8; its skeleton has 5 pixels of mean width 1.4, so it
// scores 9 * 5 * 1 * 65536 / 8 = 368640.
constexpr std::size_t kBlockScore = 368640;

TEST(BinaryImageSignificance, ScoresEveryShape) {
  const struct {
    const char* name;
    const char* image;
    std::size_t reference_area;
    std::uint32_t threshold;
    std::size_t expected;
  } cases[] = {
      {"block", "-----\n-***-\n-***-\n-***-\n-----\n", 10, 4294967295u, kBlockScore / 50},
      // A one-pixel line: 5 points, perimeter 5, five skeleton samples of 1.
      {"line", "-------\n-*****-\n-------\n", 1, 4294967295u, 327680 / 7},
      // The bar: 21 points, perimeter 16, nine samples of mean 19 / 9, truncated to 2.
      {"bar", "---------\n-*******-\n-*******-\n-*******-\n---------\n", 3, 4294967295u,
       21 * 9 * 2 * 65536 / 16 / 27},
      {"two blocks", "***-***\n***-***\n***-***\n", 1, 4294967295u, 2 * kBlockScore / 7},
      // The sum reaches threshold * reference area * width after the first block.
      {"stop after the first", "***-***\n***-***\n***-***\n", 1, 0, kBlockScore / 7},
      {"stop at the limit", "***-***\n***-***\n***-***\n", 1, kBlockScore / 7, kBlockScore / 7},
      {"no stop below the limit", "***-***\n***-***\n***-***\n", 1, kBlockScore / 7 + 1,
       2 * kBlockScore / 7},
      {"nothing set", "----\n----\n", 3, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BinaryImage::from_string(c.image).significance(c.reference_area, c.threshold),
              c.expected);
  }
}

TEST(BinaryImageSignificance, DenominatorWraps) {
  // reference area * width = 2^61 * 8 wraps to 0.
  EXPECT_FATAL((void)BinaryImage::from_string("********\n").significance(std::size_t{1} << 61, 1),
               "attempt to divide by zero");
  EXPECT_EQ(BinaryImage::from_string("*******\n").significance(std::size_t{1} << 61, 1), 0u);
}

TEST(BinaryImageSignificance, DividesByReferenceAreaTimesWidth) {
  const BinaryImage block = BinaryImage::from_string("***\n***\n***\n");
  try {
    (void)block.significance(0, 5);
    ADD_FAILURE() << "expected FatalError";
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "attempt to divide by zero");
    EXPECT_STREQ(e.file(), "src/image/binary_image");
  }
  // An image with no set pixels still divides rather than returning 0 early; with a reference area
  // of 3 the empty image scores 0.
  EXPECT_FATAL((void)BinaryImage::new_w_h(4, 4).significance(0, 5), "attempt to divide by zero");
  // A width of 0 also makes the divisor 0.
  EXPECT_FATAL((void)BinaryImage::new_w_h(0, 4).significance(9, 5), "attempt to divide by zero");
}

TEST(BinaryImageSignificance, ClusteredDiff) {
  const BinaryImage a = BinaryImage::from_string("-----\n-***-\n-***-\n-***-\n-----\n");
  const BinaryImage clear = BinaryImage::new_w_h(5, 5);
  // The difference is the block, weighed against a's 9 pixels times the width 5.
  EXPECT_EQ(BinaryImage::clustered_diff(a, clear), kBlockScore / 45);
  EXPECT_EQ(BinaryImage::clustered_diff(a, a), 0u);
  // Against an image without set pixels the reference area is 0.
  EXPECT_FATAL(BinaryImage::clustered_diff(clear, a), "attempt to divide by zero");
  EXPECT_FATAL(BinaryImage::clustered_diff(a, BinaryImage::new_w_h(5, 4)),
               "assertion `left == right` failed\n  left: 5\n right: 4");
}

}  // namespace
}  // namespace huemesh
