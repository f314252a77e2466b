/*
 * Tests Shape's boundary extraction, where a set pixel belongs to the boundary when one of its
 * four side neighbours is unset or lies outside the image. The same boundary is checked in several
 * forms: as a point list in row order, as a point list in column order when the transpose flag is
 * true, as an image, and as an image together with the first boundary pixel and a count. Random
 * images then compare all of these forms against a reference that tests each pixel one at a time.
 */
#include <random>
#include <vector>

#include "huemesh/shape/shape.hpp"
#include "test_support.hpp"

namespace huemesh {
namespace {

using Points = std::vector<PointI32>;

// An all-unset image and images with zero width or height have no boundary: a blank image of the
// same size, no position and a count of 0.
TEST(ShapeBoundary, EmptyImages) {
  for (const BinaryImage& image : {BinaryImage::new_w_h(4, 3), BinaryImage::new_w_h(0, 3),
                                   BinaryImage::new_w_h(3, 0)}) {
    const auto [boundary, position, count] = Shape::image_boundary_and_position_length(image);
    EXPECT_EQ(boundary, BinaryImage::new_w_h(image.width, image.height));
    EXPECT_EQ(position, std::nullopt);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(Shape::image_boundary_list(image).empty());
  }
}

// In a full 3 x 3 square only the centre has all four neighbours set, so it is the only pixel left
// out; false lists the points row by row and true lists them column by column.
TEST(ShapeBoundary, FullSquareInBothOrders) {
  const BinaryImage full = BinaryImage::from_string("***\n***\n***\n");
  EXPECT_EQ(Shape::image_boundary_list_transpose(full, false),
            (Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
  EXPECT_EQ(Shape::image_boundary_list_transpose(full, true),
            (Points{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
  EXPECT_EQ(Shape::image_boundary_list(full), Shape::image_boundary_list_transpose(full, false));
  EXPECT_EQ(Shape::image_boundary(full).to_string(), "***\n*-*\n***\n");
}

// Every pixel of the ring touches an unset pixel, so the boundary is the ring itself; the position
// is the first boundary pixel in row order, (1, 1), and the count is its 8 pixels.
TEST(ShapeBoundary, ImagePositionAndCount) {
  const BinaryImage ring = BinaryImage::from_string("-----\n-***-\n-*-*-\n-***-\n");
  const auto [boundary, position, count] = Shape::image_boundary_and_position_length(ring);
  EXPECT_EQ(boundary, ring);
  EXPECT_EQ(position, (PointI32{1, 1}));
  EXPECT_EQ(count, 8u);

  // Only side neighbours count: the centre of a plus is interior.
  const BinaryImage plus = BinaryImage::from_string("-*-\n***\n-*-\n");
  EXPECT_EQ(Shape::image_boundary(plus).to_string(), "-*-\n*-*\n-*-\n");
}

TEST(ShapeBoundary, BitsBeyondThePixelsAreNotPixels) {
  // negative() sets the bits it adds beyond width * height.
  const BinaryImage full = BinaryImage::new_w_h(3, 2).negative();
  // Makes sure there are padding bits for the scan to ignore; with height 2 every one of the 6
  // pixels touches the edge, so all 6 are boundary.
  ASSERT_GT(full.pixels.len(), 6u);
  EXPECT_EQ(Shape::image_boundary_list(full),
            (Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  // Only 5 bits back the 6 pixels of a 3 x 2 image, so reading the sixth pixel fails.
  const BinaryImage short_bits{BitVector::from_elem(5, true), 3, 2};
  EXPECT_FATAL(Shape::image_boundary_list(short_bits), "attempt to read an absent value");
}

// The plain pixel-by-pixel boundary test against the word-at-a-time scan: widths around the
// word size, so that rows start inside blocks and neighbours cross block edges.
TEST(ShapeBoundary, AgreesWithPixelTest) {
  // A fixed seed makes the random images the same on every run.
  std::mt19937 rng(11);
  for (const std::size_t w : {1u, 2u, 31u, 32u, 33u, 64u, 65u, 97u}) {
    // A pixel is unset only when rng() % density is 0, so density 2 sets about half the pixels and
    // density 9 about eight in nine.
    for (const unsigned density : {2u, 5u, 9u}) {
      const std::size_t h = 1 + rng() % 9;
      BinaryImage image = BinaryImage::new_w_h(w, h);
      for (std::size_t i = 0; i < w * h; ++i) image.set_pixel_index(i, rng() % density != 0);
      Points expected;
      BinaryImage expected_image = BinaryImage::new_w_h(w, h);
      // Returns false outside the image, so pixels on the image edge always count as boundary; the
      // 64-bit arguments let x - 1 and y - 1 go below zero.
      const auto at = [&](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < static_cast<std::int64_t>(w) &&
               y < static_cast<std::int64_t>(h) && image.get_pixel(x, y);
      };
      for (std::int32_t y = 0; y < static_cast<std::int32_t>(h); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(w); ++x) {
          if (!at(x, y)) continue;
          if (at(x - 1, y) && at(x + 1, y) && at(x, y - 1) && at(x, y + 1)) continue;
          expected.push_back({x, y});
          expected_image.set_pixel(x, y, true);
        }
      }
      SCOPED_TRACE(image.to_string());
      EXPECT_EQ(Shape::image_boundary_list(image), expected);
      const auto [boundary, position, count] = Shape::image_boundary_and_position_length(image);
      EXPECT_EQ(boundary, expected_image);
      EXPECT_EQ(count, expected.size());
      // The position is the first boundary pixel in row order, or absent when there are no
      // boundary pixels.
      EXPECT_EQ(position, expected.empty() ? std::nullopt : std::optional(expected.front()));
      Points columns;
      // With x in the outer loop the points come column by column, which is the order the
      // transposed list must give.
      for (std::int32_t x = 0; x < static_cast<std::int32_t>(w); ++x) {
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(h); ++y) {
          if (expected_image.get_pixel(x, y)) columns.push_back({x, y});
        }
      }
      EXPECT_EQ(Shape::image_boundary_list_transpose(image, true), columns);
    }
  }
}

}  // namespace
}  // namespace huemesh
