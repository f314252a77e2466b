#pragma once
// The tracing options of one conversion call.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "huemesh/path/paths.hpp"
#include "huemesh/trace.hpp"

namespace lineweave {

enum class ColorMode : std::uint8_t { Color = 0, Binary = 1 };
enum class HierarchyMode : std::uint8_t { Stacked = 0, Cutout = 1 };

// Built by the caller, only read by convert. Angles are whole degrees.
struct ConvertOptions {
  ColorMode colormode = ColorMode::Color;
  HierarchyMode hierarchical = HierarchyMode::Stacked;
  huemesh::PathMode mode = huemesh::PathMode::Spline;
  std::size_t filter_speckle = 4;
  std::int32_t color_precision = 6;
  std::int32_t layer_difference = 16;
  std::int32_t corner_threshold = 60;
  double length_threshold = 4.0;
  std::size_t max_iterations = 10;
  std::int32_t splice_threshold = 45;
  std::optional<std::uint32_t> path_precision;
};

// What convert derives from the options before any tracing, for both pipelines.
struct DerivedOptions {
  // filter_speckle squared; saturates at the largest size when the square does not fit, so that
  // no shape can reach it.
  std::size_t filter_speckle_area = 0;
  // The five tracing settings of both pipelines, the thresholds in radians.
  huemesh::trace::TraceSettings trace;
  // The colour shift of the same-colour test: 8 - color_precision, wrapping in 32 bits.
  std::int32_t is_same_color_a = 0;
};

// Whole degrees in radians: divided by 180.0 first, then multiplied by pi. The order is part of
// the result (13 degrees gives 0.22689280275926282, not ...85).
double degrees_to_radians(std::int32_t degrees) noexcept;

DerivedOptions derive_options(const ConvertOptions& options) noexcept;

}  // namespace lineweave
