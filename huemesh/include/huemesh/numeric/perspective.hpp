#pragma once
// The projective mapping that carries four points onto four others, found as the least-squares
// solution of the eight point equations: (x, y) goes to
//   X = (h0 x + h1 y + h2) / (h6 x + h7 y + 1),  Y = (h3 x + h4 y + h5) / (h6 x + h7 y + 1).
// Nothing here applies the coefficients to a point.

#include <array>
#include <string>

#include "huemesh/point.hpp"

namespace huemesh {

using Quad = std::array<PointF64, 4>;
using Coefficients = std::array<double, 8>;

struct PerspectiveTransform {
  Coefficients coeffs{};      // from-points onto to-points
  Coefficients coeffs_inv{};  // to-points onto from-points

  friend bool operator==(const PerspectiveTransform&, const PerspectiveTransform&) = default;

  // Both directions, each rounded to ten decimals; a singular direction falls back on the
  // identity 1, 0, 0, 0, 1, 0, 0, 0 on its own.
  static PerspectiveTransform new_(const Quad& from, const Quad& to);
  static PerspectiveTransform from_point_f64(Quad from, Quad to) { return new_(from, to); }
  // All sixteen coefficients 0 (not the identity).
  static constexpr PerspectiveTransform default_() noexcept { return {}; }

  // The coefficients that map from onto to, or to onto from when reverse is true: h =
  // ((A^T A)^-1 A^T) b, each multiplied by 1e10, rounded half away from zero and divided by
  // 1e10; the unrounded identity when A^T A has no inverse.
  static Coefficients get_normalization_coefficients(const Quad& from, const Quad& to, bool reverse);

  // "[h0, h1, ..., h7]" of coeffs, each as a float's debug text (1.0, 0.25, -0.0, 5e-5, 1e16).
  std::string print_coeffs() const;
};

// The debug text of a float: the shortest round-trip digits, positional with at least one
// decimal for zero and magnitudes from 1e-4 below 1e16, otherwise scientific ("1.23e-5",
// "2.5e16"); "NaN", "inf", "-inf".
std::string float_debug_string(double value);

}  // namespace huemesh
