/*
 * Accumulates integer samples into a running sum, sum of squares, count, histogram and sample
 * list. build derives the mean, sample deviation, mode, median and the median's frequency from
 * them. It sorts the stored samples in place before reading the median.
 */
#include "huemesh/statistic.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

std::int32_t occurrences(const SampleStatBuilder::Histogram& histogram, std::int32_t value) {
  const auto it = histogram.find(value);
  return it == histogram.end() ? 0 : it->second;
}

}  // namespace

void SampleStatBuilder::add(std::int32_t sample) {
  sum_ = wrapping_add(sum_, sample);
  // The square is a signed 32-bit product, sign-extended before it joins the 64-bit total.
  const auto square = static_cast<std::int64_t>(wrapping_mul(sample, sample));
  sum_of_squares_ += static_cast<std::uint64_t>(square);
  ++count_;
  ++histogram_[sample];
  samples_.push_back(sample);
}

SampleStat SampleStatBuilder::build() {
  SampleStat stat;
  const double sum = static_cast<double>(sum_);
  const double count = static_cast<double>(count_);
  if (count_ != 0) stat.mean = sum / count;
  if (count_ >= 2) {
    // Sample variance (Σx² − mean·Σx)/(n − 1): samples 3, 1, 3, 2 give (23 − 2.25·9)/3 ≈ 0.917.
    const double v = (static_cast<double>(sum_of_squares_) - (sum / count) * sum) /
                     static_cast<double>(count_ - 1);
    stat.deviation = std::sqrt(v);
  }

  std::sort(samples_.begin(), samples_.end());

  // The smallest of the most frequent values; independent of the histogram's iteration order.
  std::int32_t best_count = 0;
  bool any = false;
  for (const auto& [value, n] : histogram_) {
    if (!any || n > best_count || (n == best_count && value < stat.mode)) {
      stat.mode = value;
      best_count = n;
      any = true;
    }
  }

  const std::size_t n = samples_.size();
  if (n % 2 == 1) {
    stat.median = samples_[n / 2];
  } else if (n != 0) {
    // An even count averages the middle two with integer division toward zero: sorted 1, 2, 3, 3
    // give (2 + 3) / 2 = 2.
    stat.median = wrapping_add(samples_[n / 2 - 1], samples_[n / 2]) / 2;
  }
  stat.median_frequency = median_frequency(samples_, histogram_);
  stat.count = count_;
  stat.distinct_count = static_cast<std::uint32_t>(histogram_.size());
  return stat;
}

std::int32_t SampleStatBuilder::median_frequency(std::span<const std::int32_t> sorted_samples,
                                                 const Histogram& histogram) {
  const std::size_t n = sorted_samples.size();
  if (n == 0) return 0;
  // The median sample's count in the histogram; for 1, 2, 3, 3 the counts 1 and 2 average to 1.
  if (n % 2 == 1) return occurrences(histogram, sorted_samples[n / 2]);
  return wrapping_add(occurrences(histogram, sorted_samples[n / 2 - 1]),
                      occurrences(histogram, sorted_samples[n / 2])) /
         2;
}

}  // namespace huemesh
