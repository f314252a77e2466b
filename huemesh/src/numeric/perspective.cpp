/*
 * Computes the eight coefficients of a perspective map between two quads from their four corner
 * pairs. It solves the normal equations of the linear system and rounds each result to ten
 * decimals. new_ stores both the forward and the inverse map, each solved separately with source
 * and target swapped. print_coeffs writes the forward ones through float_debug_string, which gives
 * the shortest round-trip digits: plain decimal for zero and magnitudes in [1e-4, 1e16), exponent
 * form otherwise.
 */
#include "huemesh/numeric/perspective.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "huemesh/numeric/matrix.hpp"

namespace huemesh {
namespace {

// Returned when A^T A has no inverse; it maps every point to itself.
constexpr Coefficients kIdentity = {1, 0, 0, 0, 1, 0, 0, 0};

// Nearest multiple of 1e-10, halves away from zero.
double round_ten_decimals(double v) noexcept { return std::round(v * 1e10) / 1e10; }

}  // namespace

PerspectiveTransform PerspectiveTransform::new_(const Quad& from, const Quad& to) {
  PerspectiveTransform t;
  t.coeffs = get_normalization_coefficients(from, to, false);
  t.coeffs_inv = get_normalization_coefficients(from, to, true);
  return t;
}

Coefficients PerspectiveTransform::get_normalization_coefficients(const Quad& from, const Quad& to,
                                                                  bool reverse) {
  const Quad& src = reverse ? to : from;
  const Quad& dst = reverse ? from : to;
  Matrix8 a;
  std::array<double, 8> b{};
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = src[i].x;
    const double y = src[i].y;
    const double tx = dst[i].x;
    const double ty = dst[i].y;
    // Rows 2i and 2i + 1 encode tx = (h0 x + h1 y + h2) / (h6 x + h7 y + 1) and ty = (h3 x + h4 y
    // + h5) / (h6 x + h7 y + 1), with the denominator multiplied out.
    const std::size_t r = 2 * i;
    a(r, 0) = x;
    a(r, 1) = y;
    a(r, 2) = 1;
    a(r, 6) = x * -tx;
    a(r, 7) = y * -tx;
    b[r] = tx;
    a(r + 1, 3) = x;
    a(r + 1, 4) = y;
    a(r + 1, 5) = 1;
    a(r + 1, 6) = x * -ty;
    a(r + 1, 7) = y * -ty;
    b[r + 1] = ty;
  }
  const Matrix8 at = a.transpose();
  // Least squares h = (A^T A)^-1 A^T b; with four exact pairs, A is 8x8 and this is the exact
  // solution when it exists.
  const std::optional<Matrix8> inverse = at.dot_mm_small(a).inv();
  if (!inverse) return kIdentity;
  const Coefficients h = inverse->dot_mm_small(at).dot_mv(b);
  Coefficients out;
  // Rounding to ten decimals turns 0.99999999999997 into 1.
  for (std::size_t k = 0; k < 8; ++k) out[k] = round_ten_decimals(h[k]);
  return out;
}

std::string PerspectiveTransform::print_coeffs() const {
  std::string out = "[";
  for (std::size_t k = 0; k < 8; ++k) {
    if (k != 0) out += ", ";
    out += float_debug_string(coeffs[k]);
  }
  out += ']';
  return out;
}

std::string float_debug_string(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same double,
  // e.g. 1234.5 becomes 1.2345e+03.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string out;
  const char* p = buf;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  const char* e = static_cast<const char*>(std::memchr(p, 'e', static_cast<std::size_t>(res.ptr - p)));
  std::string digits;
  for (const char* q = p; q < e; ++q) {
    if (*q != '.') digits += *q;
  }
  int exponent = 0;
  // A leading '+' is skipped because from_chars accepts only '-'; "e-05" parses as -5.
  std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
  const double magnitude = std::fabs(value);
  // Zero has digits "0" and exponent 0, so it prints as 0.0 (and -0.0 as -0.0).
  if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
    // d0.d1d2... x 10^exponent, laid out with the point after exponent + 1 digits.
    const long point = static_cast<long>(exponent) + 1;
    // 0.00012 has digits "12" and exponent -4, so point = -3 and the output is "0." + "000" +
    // "12".
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
      out += digits;
      out.append(static_cast<std::size_t>(point) - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
  }
  // 1e20 prints as 1e20, and 1.5e-7 as 1.5e-7.
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += std::to_string(exponent);
  return out;
}

}  // namespace huemesh
