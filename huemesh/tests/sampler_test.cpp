#include "huemesh/sampler.hpp"

#include "test_support.hpp"

namespace huemesh {
namespace {

BinaryImage img(const char* text) { return BinaryImage::from_string(text); }

TEST(Sampler, NewCentresTheShorterSide) {
  const Sampler s = Sampler::new_(img("****\n-*--\n"));
  EXPECT_EQ(s.image.to_string(), "----\n****\n-*--\n----\n");
  // A tall image is padded left and right instead; an odd margin goes after.
  EXPECT_EQ(Sampler::new_(img("*\n-\n*\n")).image.to_string(), "-*-\n---\n-*-\n");
  EXPECT_EQ(Sampler::new_(img("-*\n*-\n**\n")).image.to_string(), "-*-\n*--\n**-\n");
}

TEST(Sampler, NewWithSizeScales) {
  const BinaryImage two = img("*-\n-*\n");
  EXPECT_EQ(Sampler::new_with_size(two, 4).image.to_string(), "**--\n**--\n--**\n--**\n");
  EXPECT_EQ(Sampler::new_with_size(two, 1).image.to_string(), "*\n");
  EXPECT_EQ(Sampler::new_with_size(img("-*\n-*\n"), 1).image.to_string(), "-\n");
  EXPECT_EQ(Sampler::new_with_size(two, 0).image, BinaryImage::new_w_h(0, 0));
  // A square image at its own size is copied unchanged, extra bits included.
  const BinaryImage negative = BinaryImage::new_w_h(3, 3).negative();
  EXPECT_EQ(Sampler::new_with_size(negative, 3).image, negative);
  EXPECT_EQ(Sampler::new_(BinaryImage::new_w_h(0, 0)).image, BinaryImage::new_w_h(0, 0));
}

TEST(Sampler, NewWithSizeCrop) {
  const BinaryImage image = img("*---\n-*-*\n--*-\n*--*\n");
  EXPECT_EQ(Sampler::new_with_size_crop(image, 2, {1, 1, 3, 3}).image.to_string(), "*-\n-*\n");
  // Another size resamples the crop.
  EXPECT_EQ(Sampler::new_with_size_crop(image, 4, {1, 1, 3, 3}).image.to_string(),
            "**--\n**--\n--**\n--**\n");
  // A crop reaching past the image samples unset pixels there.
  EXPECT_EQ(Sampler::new_with_size_crop(image, 6, {2, 2, 5, 5}).image.to_string(),
            "**----\n**----\n--**--\n--**--\n------\n------\n");
  // At the crop's own size it is cut out, which must lie inside the image.
  EXPECT_FATAL(Sampler::new_with_size_crop(image, 3, {2, 2, 5, 5}),
               "attempt to read an absent value");
  EXPECT_FATAL(Sampler::new_with_size_crop(image, 2, {1, 1, 3, 4}),
               "assertion `left == right` failed\n  left: 2\n right: 3");
}

TEST(Sampler, ResampleSquareImageOfWideCrop) {
  // The square grows below the crop (an odd margin goes after) and reads the image there.
  const BinaryImage image = img("-**-\n-*--\n");
  EXPECT_EQ(Sampler::resample_square_image(image, {1, 0, 3, 1}, 2).to_string(), "**\n*-\n");
  EXPECT_EQ(Sampler::resample_square_image(image, {1, 1, 3, 2}, 2).to_string(), "*-\n--\n");
}

TEST(Sampler, ResampleImageStretches) {
  const BinaryImage two = img("*-\n-*\n");
  EXPECT_EQ(Sampler::resample_image(two, 4, 2).to_string(), "**--\n--**\n");
  EXPECT_EQ(Sampler::resample_image(two, 1, 1).to_string(), "*\n");
  EXPECT_EQ(Sampler::resample_image(two, 0, 3), BinaryImage::new_w_h(0, 3));
  EXPECT_EQ(Sampler::resample_image_with_crop(img("---\n-**\n"), {1, 1, 3, 2}, 2, 2).to_string(),
            "**\n**\n");
}

TEST(Sampler, ResampleLargeExtentsKeepsEveryColumn) {
  // 50000 x 50000 passes 2^31: the positions must not wrap.
  BinaryImage row = BinaryImage::new_w_h(50000, 1);
  row.set_pixel(49999, 0, true);
  row.set_pixel(30000, 0, true);
  EXPECT_EQ(Sampler::resample_image(row, 50000, 1), row);
}

TEST(Sampler, ResampleIntoImage) {
  const BinaryImage source = img("*-\n-*\n");
  BinaryImage dest = img("****\n****\n****\n");
  // Overlay false writes the whole rectangle; positions outside the source become unset.
  Sampler::resample_image_with_crop_to_image(source, {0, 0, 3, 2}, dest, {1, 0, 4, 2});
  EXPECT_EQ(dest.to_string(), "**--\n*-*-\n****\n");

  BinaryImage overlay = img("---\n--*\n");
  Sampler::resample_image_with_crop_to_image_overlay(source, {0, -1, 2, 1}, overlay, {0, 0, 3, 2},
                                                     true);
  // Row 0 samples above the source and is skipped; (2, 1) stays set over an unset source pixel.
  EXPECT_EQ(overlay.to_string(), "---\n***\n");

  BinaryImage unchanged = img("*-\n-*\n");
  Sampler::resample_image_with_crop_to_image(source, {}, unchanged, {1, 0, 1, 2});
  Sampler::resample_image_with_crop_to_image(source, {}, unchanged, {0, 1, 2, 1});
  Sampler::resample_image_with_crop_to_image(source, {}, unchanged, {2, 0, 1, 2});
  EXPECT_EQ(unchanged.to_string(), "*-\n-*\n");

  BinaryImage small = BinaryImage::new_w_h(2, 2);
  EXPECT_FATAL(Sampler::resample_image_with_crop_to_image(source, {}, small, {0, 1, 2, 3}),
               "index out of bounds: 4 >= 4");
}

TEST(Sampler, BoundingRectAndSample) {
  Sampler s{BinaryImage::new_w_h(4, 4)};
  EXPECT_EQ(s.bounding_rect(), (BoundingRect{0, 0, 0, 0}));
  s.image.set_pixel(2, 1, true);
  EXPECT_EQ(s.bounding_rect(), (BoundingRect{2, 1, 3, 2}));
  s.image = img("**--\n*--*\n-***\n****\n");
  EXPECT_EQ(s.sample(0, 0, 4, 4), 11u);
  EXPECT_EQ(s.sample(1, 1, 3, 3), 2u);
  EXPECT_EQ(s.sample(2, 2, 2, 5), 0u);
  EXPECT_EQ(s.sample(3, 1, 2, 2), 0u);
  EXPECT_FATAL(s.sample(0, 3, 1, 5), "attempt to read an absent value");
}

}  // namespace
}  // namespace huemesh
