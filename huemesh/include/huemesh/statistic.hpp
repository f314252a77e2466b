#pragma once
// Summary statistics of signed 32-bit samples collected one at a time: mean, sample standard
// deviation, mode, median and how often it occurs. The skeleton measures stroke widths with it.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace huemesh {

struct SampleStat {
  double mean = 0;       // sum / count; 0 without samples
  double deviation = 0;  // sample standard deviation (divisor count - 1); 0 below two samples
  std::uint32_t count = 0;
  std::int32_t mode = 0;    // most frequent value, the smallest on ties; 0 without samples
  std::int32_t median = 0;  // mean of the two middle samples for an even count, truncated
  std::int32_t median_frequency = 0;
  std::uint32_t distinct_count = 0;

  friend bool operator==(const SampleStat&, const SampleStat&) = default;
};

class SampleStatBuilder {
 public:
  using Histogram = std::unordered_map<std::int32_t, std::int32_t>;

  // An empty builder.
  static SampleStatBuilder new_() { return {}; }

  // Adds one sample. The sum wraps in 32 bits and the square is a 32-bit product, so samples
  // are expected of magnitude at most 46340 and of a total that fits in 32 bits.
  void add(std::int32_t sample);

  // The summary of the samples so far. Sorts the sample list in place; builds the same summary
  // again when called twice.
  SampleStat build();

  // Occurrences of the median value of a sorted sample list: for an even length the mean of
  // the counts of the two middle values, truncated; a value missing from the histogram counts 0.
  static std::int32_t median_frequency(std::span<const std::int32_t> sorted_samples,
                                       const Histogram& histogram);

  const std::vector<std::int32_t>& samples() const noexcept { return samples_; }
  const Histogram& histogram() const noexcept { return histogram_; }
  std::int32_t sum() const noexcept { return sum_; }
  std::uint64_t sum_of_squares() const noexcept { return sum_of_squares_; }
  std::uint32_t count() const noexcept { return count_; }

 private:
  std::vector<std::int32_t> samples_;
  Histogram histogram_;
  std::int32_t sum_ = 0;
  std::uint64_t sum_of_squares_ = 0;
  std::uint32_t count_ = 0;
};

}  // namespace huemesh
