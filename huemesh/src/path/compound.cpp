/*
 * Writes a compound path of integer polylines, float polylines and splines as SVG path text. Every
 * element is moved by one shift that places the first point of the first element at the origin.
 * The returned point is the caller's offset plus that origin, so the text can be positioned where
 * it came from. append concatenates elements; remove_holes keeps only the first.
 */
#include "huemesh/path/compound.hpp"

#include <iterator>
#include <type_traits>
#include <variant>

#include "huemesh/fatal.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/path/compound";

// "M" and the first point, "L" and each following one, every command followed by a blank. When
// closing, the last point (the repeat of the first) gives way to "Z".
template <class T, class AppendPoint>
void append_polyline(std::string& out, const std::vector<Point2<T>>& points, bool close,
                     AppendPoint&& append_point) {
  const std::size_t n = points.size();
  if (n >= 1) {
    out += 'M';
    append_point(points[0]);
    out += ' ';
  }
  // With close, points [a, b, c, a] give "Ma Lb Lc Z "; an empty list still gets "Z " and a single
  // point gives "Ma Z ".
  const std::size_t end = close ? (n >= 1 ? n - 1 : 0) : n;
  for (std::size_t i = 1; i < end; ++i) {
    out += 'L';
    append_point(points[i]);
    out += ' ';
  }
  if (close) out += "Z ";
}

PointF64 first_point(const CompoundPathElement& element) {
  return std::visit(
      [](const auto& e) -> PointF64 {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Spline>) {
          // An element with no points stops with a fatal bounds error.
          return checked_at(e.points, 0, kFatalErrorFile);
        } else {
          return to_point_f64(checked_at(e.path, 0, kFatalErrorFile));
        }
      },
      element);
}

}  // namespace

void CompoundPath::append(CompoundPath other) {
  elements.insert(elements.end(), std::make_move_iterator(other.elements.begin()),
                  std::make_move_iterator(other.elements.end()));
}

void CompoundPath::remove_holes() {
  // Keeps only the first element; every later one is dropped.
  if (elements.size() > 1) elements.erase(elements.begin() + 1, elements.end());
}

std::pair<std::string, PointF64> CompoundPath::to_svg_string(
    bool close, PointF64 offset, std::optional<std::uint32_t> precision) const {
  std::string out;
  const PointF64 at = append_svg_string(out, close, offset, precision);
  return {std::move(out), at};
}

PointF64 CompoundPath::append_svg_string(std::string& out, bool close, PointF64 offset,
                                         std::optional<std::uint32_t> precision) const {
  // An empty path uses origin (0, 0).
  const PointF64 origin = elements.empty() ? PointF64{0, 0} : first_point(elements.front());
  // 0.0 - v gives +0.0 rather than -0.0 when a coordinate is zero.
  const PointF64 shift{0.0 - origin.x, 0.0 - origin.y};
  // Integer elements move by the shift truncated to integers (exact for an integer origin).
  const PointI32 shift_i32{saturating_cast<std::int32_t>(shift.x),
                           saturating_cast<std::int32_t>(shift.y)};
  for (const CompoundPathElement& element : elements) {
    if (const auto* p = std::get_if<PathI32>(&element)) {
      append_polyline(out, p->path, close, [&](PointI32 q) { huemesh::append_svg_string(out, q + shift_i32); });
    } else if (const auto* f = std::get_if<PathF64>(&element)) {
      append_polyline(out, f->path, close,
                      [&](PointF64 q) { huemesh::append_svg_string(out, q + shift, precision); });
    } else {
      // Splines receive the floating-point shift directly.
      std::get<Spline>(element).append_svg_string(out, close, shift, precision);
    }
  }
  // Equals offset plus origin: origin (3, 4) with offset (10, 0) returns (13, 4).
  return {offset.x - shift.x, offset.y - shift.y};
}

}  // namespace huemesh
