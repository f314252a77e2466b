/*
 * Turns the caller's options into the values both pipelines use: the speckle area, the trace
 * settings with angles in radians, and the colour shift.
 */
#include "converter/options.hpp"

#include <limits>
#include <numbers>

#include "huemesh/wrap.hpp"

namespace lineweave {

double degrees_to_radians(std::int32_t degrees) noexcept {
  return static_cast<double>(degrees) / 180.0 * std::numbers::pi;
}

DerivedOptions derive_options(const ConvertOptions& options) noexcept {
  DerivedOptions derived;
  const std::size_t speckle = options.filter_speckle;
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // A square overflows exactly when speckle > max / speckle. For example, 4 gives 16, and 0 gives
  // 0 without dividing by zero.
  derived.filter_speckle_area = speckle != 0 && speckle > kMax / speckle ? kMax : speckle * speckle;
  derived.trace = huemesh::trace::TraceSettings{
      .mode = options.mode,
      .corner_threshold = degrees_to_radians(options.corner_threshold),
      .length_threshold = options.length_threshold,
      .max_iterations = options.max_iterations,
      .splice_threshold = degrees_to_radians(options.splice_threshold)};
  // A precision of 6 gives 2.
  derived.is_same_color_a = huemesh::wrapping_sub(8, options.color_precision);
  return derived;
}

}  // namespace lineweave
