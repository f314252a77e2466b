/*
 * Tests SampleStatBuilder, which collects int32 samples with add, keeping a running sum, sum of
 * squares and count, and turns them into a SampleStat with build. Each expected SampleStat lists,
 * in order, mean, deviation, count, mode, median, median frequency and distinct count.
 */
#include "huemesh/statistic.hpp"

#include <cmath>
#include <vector>

#include "test_support.hpp"

namespace huemesh {
namespace {

SampleStat stat_of(const std::vector<std::int32_t>& samples) {
  SampleStatBuilder b = SampleStatBuilder::new_();
  for (const std::int32_t s : samples) b.add(s);
  return b.build();
}

TEST(SampleStat, Summaries) {
  struct Case {
    std::vector<std::int32_t> samples;
    SampleStat want;
  };
  // The deviation divides by n - 1, as in {2, 4}: (20 - 3 * 6) / 1 = 2, giving sqrt 2. In {5, 5,
  // 9, 9, 9, 1} the middle values 5 and 9 give a median of 7, and their frequencies 2 and 3 give a
  // median frequency of (2 + 3) / 2 = 2.
  const Case cases[] = {
      {{}, {0, 0, 0, 0, 0, 0, 0}},
      {{7}, {7, 0, 1, 7, 7, 1, 1}},
      {{2, 4}, {3, std::sqrt(2.0), 2, 2, 3, 1, 2}},
      {{3, 2, 3, 1, 2}, {2.2, std::sqrt((27.0 - (11.0 / 5.0) * 11.0) / 4.0), 5, 2, 2, 2, 3}},
      {{1, 2, 3, 4}, {2.5, std::sqrt(5.0 / 3.0), 4, 1, 2, 1, 4}},
      // The even median truncates toward zero; the mode is the smallest most frequent value.
      {{-3, -2}, {-2.5, std::sqrt(0.5), 2, -3, -2, 1, 2}},
      {{5, 5, 9, 9, 9, 1}, {38.0 / 6.0, std::sqrt((294.0 - (38.0 / 6.0) * 38.0) / 5.0), 6, 9, 7, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.samples));
    const SampleStat got = stat_of(c.samples);
    EXPECT_EQ(got.mean, c.want.mean);
    EXPECT_EQ(got.deviation, c.want.deviation);
    EXPECT_EQ(got.count, c.want.count);
    EXPECT_EQ(got.mode, c.want.mode);
    EXPECT_EQ(got.median, c.want.median);
    EXPECT_EQ(got.median_frequency, c.want.median_frequency);
    EXPECT_EQ(got.distinct_count, c.want.distinct_count);
  }
}

// build sorts the builder's own samples, and a second call gives the same result.
TEST(SampleStat, BuildSortsInPlaceAndRepeats) {
  SampleStatBuilder b = SampleStatBuilder::new_();
  for (const std::int32_t s : {3, 2, 3, 1, 2}) b.add(s);
  // 3 + 2 + 3 + 1 + 2 = 11, and 9 + 4 + 9 + 1 + 4 = 27.
  EXPECT_EQ(b.sum(), 11);
  EXPECT_EQ(b.sum_of_squares(), 27u);
  EXPECT_EQ(b.count(), 5u);
  const SampleStat first = b.build();
  EXPECT_EQ(b.samples(), (std::vector<std::int32_t>{1, 2, 2, 3, 3}));
  EXPECT_EQ(b.histogram().at(2), 2);
  EXPECT_EQ(b.build(), first);
}

TEST(SampleStat, SquaresAreSignedProductsSignExtended) {
  SampleStatBuilder b = SampleStatBuilder::new_();
  b.add(-46340);
  // 46340 squared is 2147395600, which still fits in int32.
  EXPECT_EQ(b.sum_of_squares(), 46340u * 46340u);
  // 46341 squared leaves 32 bits and wraps to a negative product, which sign-extends.
  SampleStatBuilder c = SampleStatBuilder::new_();
  c.add(46341);
  // 46341 squared is 2147488281; less 2^32 this is -2147479015, which is then stored as 64 bits.
  EXPECT_EQ(c.sum_of_squares(), static_cast<std::uint64_t>(std::int64_t{-2147479015}));
}

// With an even number of values the result is the average of the two middle values' frequencies,
// truncated, so {1, 3} gives (4 + 2) / 2 = 3; a value missing from the histogram counts as 0, so
// {1, 7} gives 2; an empty list gives 0.
TEST(SampleStat, MedianFrequencyOfGivenLists) {
  const SampleStatBuilder::Histogram h = {{1, 4}, {2, 1}, {3, 2}};
  const std::vector<std::int32_t> odd = {1, 2, 3};
  const std::vector<std::int32_t> even = {1, 3};
  const std::vector<std::int32_t> missing = {1, 7};
  EXPECT_EQ(SampleStatBuilder::median_frequency({}, h), 0);
  EXPECT_EQ(SampleStatBuilder::median_frequency(odd, h), 1);
  EXPECT_EQ(SampleStatBuilder::median_frequency(even, h), 3);
  EXPECT_EQ(SampleStatBuilder::median_frequency(missing, h), 2);
}

}  // namespace
}  // namespace huemesh
