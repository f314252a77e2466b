#pragma once
// The tracing options of one conversion call.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "huemesh/path/paths.hpp"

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

}  // namespace lineweave
