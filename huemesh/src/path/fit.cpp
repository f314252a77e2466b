#include "huemesh/path/fit.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "huemesh/path/util.hpp"

namespace huemesh::path {
namespace {

// Newton-Raphson passes tried on a fit that misses by less than four times the error.
constexpr int kMaxReparameterisations = 4;

double dot(PointF64 a, PointF64 b) noexcept { return a.x * b.x + a.y * b.y; }

bool is_finite(PointF64 p) noexcept { return std::isfinite(p.x) && std::isfinite(p.y); }

// The unit vector of v, or the zero vector when v has no direction; a zero tangent makes the
// handle placement fall back to handles on the end points instead of producing not-a-number.
PointF64 unit_or_zero(PointF64 v) noexcept {
  if (v.x == 0.0 && v.y == 0.0) return {};
  const PointF64 u = normalize(v);
  return is_finite(u) ? u : PointF64{};
}

PointF64 bezier_at(const CubicBezier& c, double t) noexcept {
  const double mt = 1.0 - t;
  const double b0 = mt * mt * mt;
  const double b1 = 3.0 * t * mt * mt;
  const double b2 = 3.0 * t * t * mt;
  const double b3 = t * t * t;
  return c.start * b0 + c.control1 * b1 + c.control2 * b2 + c.end * b3;
}

PointF64 bezier_first_derivative_at(const CubicBezier& c, double t) noexcept {
  const double mt = 1.0 - t;
  return ((c.control1 - c.start) * (mt * mt) + (c.control2 - c.control1) * (2.0 * mt * t) +
          (c.end - c.control2) * (t * t)) *
         3.0;
}

PointF64 bezier_second_derivative_at(const CubicBezier& c, double t) noexcept {
  const double mt = 1.0 - t;
  const PointF64 first = c.control2 - c.control1 * 2.0 + c.start;
  const PointF64 second = c.end - c.control2 * 2.0 + c.control1;
  return (first * mt + second * t) * 6.0;
}

CubicBezier straight_curve(PointF64 p0, PointF64 p1) noexcept {
  // 0.33 and 0.66 rather than thirds, in this form: the last bits of the traced coordinates
  // depend on it.
  return {p0, p0 + (p1 - p0) * 0.33, p0 + (p1 - p0) * 0.66, p1};
}

// Fits one block of at most kFitBlockSize points, depth first, so that curves come out in
// order along the points. Parameters live in a fixed array indexed by position in the block:
// a range only ever rewrites its own entries, and a split range no longer needs them.
class BlockFitter {
 public:
  // Every curve goes into all; without it only the first curve is fitted, into first().
  BlockFitter(std::span<const PointF64> block, double max_error,
              std::vector<CubicBezier>* all) noexcept
      : points_(block), max_error_(max_error), all_(all) {}

  void fit_block() {
    const std::size_t last = points_.size() - 1;
    fit(0, last, left_tangent(), right_tangent());
  }

  const std::optional<CubicBezier>& first() const noexcept { return first_; }

 private:
  void emit(const CubicBezier& curve) {
    if (all_ != nullptr) {
      all_->push_back(curve);
    } else {
      first_ = curve;
    }
  }
  bool done() const noexcept { return all_ == nullptr && first_.has_value(); }

  // Towards the first point that differs from the start, from the start.
  PointF64 left_tangent() const noexcept {
    for (std::size_t k = 1; k < points_.size(); ++k) {
      const PointF64 v = points_[k] - points_[0];
      if (v.x != 0.0 || v.y != 0.0) return unit_or_zero(v);
    }
    return {};
  }

  // Towards the last point that differs from the end, from the end.
  PointF64 right_tangent() const noexcept {
    const std::size_t last = points_.size() - 1;
    for (std::size_t k = last; k-- > 0;) {
      const PointF64 v = points_[k] - points_[last];
      if (v.x != 0.0 || v.y != 0.0) return unit_or_zero(v);
    }
    return {};
  }

  // Backward tangent at an interior split point: from its successor towards its predecessor,
  // or along one of its two segments when the neighbours coincide.
  PointF64 center_tangent(std::size_t split) const noexcept {
    const PointF64 before = points_[split - 1];
    const PointF64 at = points_[split];
    const PointF64 after = points_[split + 1];
    for (const PointF64 v : {before - after, before - at, at - after}) {
      if (v.x != 0.0 || v.y != 0.0) return unit_or_zero(v);
    }
    return {};
  }

  void fit(std::size_t first, std::size_t last, PointF64 tangent1, PointF64 tangent2) {
    if (last - first == 1) {
      emit(straight_curve(points_[first], points_[last]));
      return;
    }
    if (!chord_length_parameters(first, last)) {
      // Every point of the range coincides (or the input is not finite): nothing to bend.
      emit(straight_curve(points_[first], points_[last]));
      return;
    }

    CubicBezier curve = generate(first, last, tangent1, tangent2);
    std::size_t split = 0;
    double error = max_distance(first, last, curve, split);
    if (error < max_error_) {
      emit(curve);
      return;
    }
    if (error < max_error_ * 4.0) {
      for (int pass = 0; pass < kMaxReparameterisations; ++pass) {
        reparameterise(first, last, curve);
        curve = generate(first, last, tangent1, tangent2);
        error = max_distance(first, last, curve, split);
        if (error < max_error_) {
          emit(curve);
          return;
        }
      }
    }

    // split lies strictly inside the range, so both halves are shorter and the recursion ends.
    const PointF64 center = center_tangent(split);
    fit(first, split, tangent1, center);
    if (done()) return;
    fit(split, last, PointF64{} - center, tangent2);
  }

  // Cumulative chord lengths scaled to [0, 1]; false when the range has no length.
  bool chord_length_parameters(std::size_t first, std::size_t last) noexcept {
    u_[first] = 0.0;
    for (std::size_t i = first + 1; i <= last; ++i) {
      u_[i] = u_[i - 1] + norm(points_[i] - points_[i - 1]);
    }
    const double total = u_[last];
    if (!(total > 0.0) || !std::isfinite(total)) return false;
    for (std::size_t i = first + 1; i <= last; ++i) u_[i] = u_[i] / total;
    return true;
  }

  // Least-squares handle lengths along the two tangents, with the end points fixed. When the
  // system is singular or a length comes out too short (or not finite), both handles get a
  // third of the chord instead.
  CubicBezier generate(std::size_t first, std::size_t last, PointF64 tangent1,
                       PointF64 tangent2) const noexcept {
    const PointF64 p0 = points_[first];
    const PointF64 p3 = points_[last];
    double c00 = 0.0;
    double c01 = 0.0;
    double c11 = 0.0;
    double x0 = 0.0;
    double x1 = 0.0;
    for (std::size_t i = first; i <= last; ++i) {
      const double t = u_[i];
      const double mt = 1.0 - t;
      const double b0 = mt * mt * mt;
      const double b1 = 3.0 * t * mt * mt;
      const double b2 = 3.0 * t * t * mt;
      const double b3 = t * t * t;
      const PointF64 a1 = tangent1 * b1;
      const PointF64 a2 = tangent2 * b2;
      c00 += dot(a1, a1);
      c01 += dot(a1, a2);
      c11 += dot(a2, a2);
      const PointF64 rest = points_[i] - (p0 * (b0 + b1) + p3 * (b2 + b3));
      x0 += dot(a1, rest);
      x1 += dot(a2, rest);
    }
    const double det = c00 * c11 - c01 * c01;
    double alpha1 = 0.0;
    double alpha2 = 0.0;
    if (det != 0.0) {
      alpha1 = (x0 * c11 - x1 * c01) / det;
      alpha2 = (c00 * x1 - c01 * x0) / det;
    }
    const double chord = norm(p3 - p0);
    const double epsilon = 1.0e-6 * chord;
    const bool usable = alpha1 >= epsilon && alpha2 >= epsilon && std::isfinite(alpha1) &&
                        std::isfinite(alpha2);
    if (!usable) {
      alpha1 = chord / 3.0;
      alpha2 = alpha1;
    }
    CubicBezier curve{p0, p0 + tangent1 * alpha1, p3 + tangent2 * alpha2, p3};
    if (!is_finite(curve.control1) || !is_finite(curve.control2)) {
      curve.control1 = p0;
      curve.control2 = p3;
    }
    return curve;
  }

  // The largest distance of an interior point from the curve at its parameter, and where it
  // is (the middle of the range when no point is farther than 0).
  double max_distance(std::size_t first, std::size_t last, const CubicBezier& curve,
                      std::size_t& split) const noexcept {
    split = first + (last - first + 1) / 2;
    double max = 0.0;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double distance = norm(bezier_at(curve, u_[i]) - points_[i]);
      if (distance >= max) {
        max = distance;
        split = i;
      }
    }
    return max;
  }

  // One Newton-Raphson step towards the parameter of each point's nearest curve point; a step
  // that cannot be taken (flat derivative, or a result that is not finite) keeps the old one.
  void reparameterise(std::size_t first, std::size_t last, const CubicBezier& curve) noexcept {
    for (std::size_t i = first; i <= last; ++i) {
      const double t = u_[i];
      const PointF64 offset = bezier_at(curve, t) - points_[i];
      const PointF64 d1 = bezier_first_derivative_at(curve, t);
      const PointF64 d2 = bezier_second_derivative_at(curve, t);
      const double numerator = dot(offset, d1);
      const double denominator = dot(d1, d1) + dot(offset, d2);
      if (denominator == 0.0) continue;
      const double next = t - numerator / denominator;
      if (std::isfinite(next)) u_[i] = next;
    }
  }

  std::span<const PointF64> points_;
  double max_error_;
  std::vector<CubicBezier>* all_;
  std::optional<CubicBezier> first_;
  std::array<double, kFitBlockSize> u_{};
};

}  // namespace

std::optional<std::vector<CubicBezier>> fit_curve(std::span<const PointF64> points,
                                                  double max_error) {
  if (points.size() < 2) return std::nullopt;
  std::vector<CubicBezier> curves;
  for (std::size_t start = 0; start < points.size(); start += kFitBlockSize) {
    const std::size_t count = std::min(kFitBlockSize, points.size() - start);
    if (count < 2) continue;
    BlockFitter(points.subspan(start, count), max_error, &curves).fit_block();
  }
  return curves;
}

std::optional<CubicBezier> fit_first_curve(std::span<const PointF64> points, double max_error) {
  if (points.size() < 2) return std::nullopt;
  BlockFitter fitter(points.first(std::min(kFitBlockSize, points.size())), max_error, nullptr);
  fitter.fit_block();
  return fitter.first();
}

}  // namespace huemesh::path
