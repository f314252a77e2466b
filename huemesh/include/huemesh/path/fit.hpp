#pragma once
// Fitting cubic Bezier curves to a run of digitised points, after Schneider's algorithm
// ("An Algorithm for Automatically Fitting Digitized Curves", Graphics Gems, 1990):
// chord-length parameters, unit end tangents from the first two and the last two points,
// least-squares handle lengths along those tangents, Newton-Raphson reparameterisation, and a
// split at the point of largest error when a single curve does not fit.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "huemesh/point.hpp"

namespace huemesh::path {

struct CubicBezier {
  PointF64 start;
  PointF64 control1;
  PointF64 control2;
  PointF64 end;

  friend bool operator==(const CubicBezier&, const CubicBezier&) = default;
};

// Points are fitted in consecutive blocks of this many, each block by itself.
inline constexpr std::size_t kFitBlockSize = 100;

// The curves, in order along the points, that fit points within max_error (the largest distance
// between a point and the curve at the point's parameter, unsquared). Nothing for fewer than two
// points. Each block of kFitBlockSize points is fitted separately; a final block of one point is
// skipped. A range of exactly two points yields a straight curve whose handles lie 0.33 and 0.66
// of the way from its first point to its second. Reparameterisation is tried only when the first
// fit misses by less than four times max_error; otherwise the range is split at once.
// Coincident points and zero-length tangents give finite curves (for finite input), and every
// split makes both halves shorter, so the recursion ends.
std::optional<std::vector<CubicBezier>> fit_curve(std::span<const PointF64> points,
                                                  double max_error);

// The first curve of fit_curve(points, max_error), found without fitting the rest: only the
// first block is read, and a split fits only its first half.
std::optional<CubicBezier> fit_first_curve(std::span<const PointF64> points, double max_error);

}  // namespace huemesh::path
