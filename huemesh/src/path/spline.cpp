/*
 * Holds a spline as a chain of cubic Bezier curves in one list of 1 + 3n points, each curve's end
 * being the next curve's start, and turns it into groups of four control points or into an SVG
 * path string.
 */
#include "huemesh/path/spline.hpp"

#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/path/spline";

}  // namespace

std::vector<std::span<const PointF64>> Spline::get_control_points() const {
  std::vector<std::span<const PointF64>> windows;
  const std::span<const PointF64> all(points);
  // Windows of four step by three and share their end points: 7 points give [0..3] and [3..6], and
  // leftover points that fill no window are skipped.
  for (std::size_t i = 0; i + 4 <= all.size(); i += 3) windows.push_back(all.subspan(i, 4));
  return windows;
}

std::string Spline::to_svg_string(bool close, PointF64 offset,
                                  std::optional<std::uint32_t> precision) const {
  std::string out;
  append_svg_string(out, close, offset, precision);
  return out;
}

void Spline::append_svg_string(std::string& out, bool close, PointF64 offset,
                               std::optional<std::uint32_t> precision) const {
  const std::size_t n = points.size();
  // Under four points there is no whole curve, so nothing is written.
  if (n < 4) return;
  if ((n - 1) % 3 != 0) fatal("Invalid spline! Length must be 1+3n.", kFatalErrorFile);
  // Every coordinate stands alone, followed by a blank.
  const auto coordinates = [&](PointF64 p) {
    append_number(out, p.x + offset.x, precision);
    out += ' ';
    append_number(out, p.y + offset.y, precision);
    out += ' ';
  };
  out += 'M';
  coordinates(points[0]);
  // Each curve adds one C with its two handles and its end point; four points give M x0 y0 C x1 y1
  // x2 y2 x3 y3 with a trailing blank.
  for (std::size_t i = 1; i < n; i += 3) {
    out += 'C';
    coordinates(points[i]);
    coordinates(points[i + 1]);
    coordinates(points[i + 2]);
  }
  if (close) out += "Z ";
}

}  // namespace huemesh
