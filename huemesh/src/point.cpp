#include "huemesh/point.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kSource = "src/point";
constexpr std::uint32_t kMaxPrecision = 65535;

void append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else {
    out += value < 0 ? "-inf" : "inf";
  }
}

// Shortest round-trip digits laid out positionally. to_chars in scientific form yields the
// shortest digit string (nearest to the exact value among equals); only the layout is ours.
void append_shortest(std::string& out, double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  const char* e = static_cast<const char*>(std::memchr(p, 'e', static_cast<std::size_t>(res.ptr - p)));
  char digits[32];
  std::size_t nd = 0;
  for (const char* q = p; q < e; ++q) {
    if (*q != '.') digits[nd++] = *q;
  }
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
  // digits d0.d1d2... x 10^exponent: the point falls after (exponent + 1) digits.
  const long point = static_cast<long>(exponent) + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(digits, nd);
  } else if (static_cast<std::size_t>(point) >= nd) {
    out.append(digits, nd);
    out.append(static_cast<std::size_t>(point) - nd, '0');
  } else {
    out.append(digits, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits + point, nd - static_cast<std::size_t>(point));
  }
}

// Exact value rounded to `precision` decimals, ties to even, as to_chars guarantees.
void append_fixed(std::string& out, double value, std::uint32_t precision) {
  // Integer part of at most 309 digits, sign, point and the decimals.
  const std::size_t capacity = 320 + static_cast<std::size_t>(precision);
  const std::size_t start = out.size();
  out.resize(start + capacity);
  const auto res = std::to_chars(out.data() + start, out.data() + out.size(), value,
                                 std::chars_format::fixed, static_cast<int>(precision));
  out.resize(static_cast<std::size_t>(res.ptr - out.data()));
}

}  // namespace

void append_number(std::string& out, double value, std::optional<std::uint32_t> precision) {
  if (precision && *precision > kMaxPrecision) fatal("Formatting argument out of range", kSource);
  if (!std::isfinite(value)) {
    append_non_finite(out, value);
    return;
  }
  if (!precision) {
    append_shortest(out, value);
    return;
  }
  const std::size_t start = out.size();
  append_fixed(out, value, *precision);
  if (*precision == 0) return;
  std::size_t end = out.size();
  while (end > start && out[end - 1] == '0') --end;
  while (end > start && out[end - 1] == '.') --end;
  out.resize(end);
}

void append_number(std::string& out, std::int32_t value) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

std::string number_format(double value, std::optional<std::uint32_t> precision) {
  std::string out;
  append_number(out, value, precision);
  return out;
}

std::string number_format(std::int32_t value, std::optional<std::uint32_t>) {
  std::string out;
  append_number(out, value);
  return out;
}

void append_svg_string(std::string& out, PointF64 p, std::optional<std::uint32_t> precision) {
  append_number(out, p.x, precision);
  out += ',';
  append_number(out, p.y, precision);
}

void append_svg_string(std::string& out, PointI32 p) {
  append_number(out, p.x);
  out += ',';
  append_number(out, p.y);
}

std::string to_svg_string(PointF64 p, std::optional<std::uint32_t> precision) {
  std::string out;
  append_svg_string(out, p, precision);
  return out;
}

std::string to_svg_string(PointI32 p, std::optional<std::uint32_t>) {
  std::string out;
  append_svg_string(out, p);
  return out;
}

std::string debug_string(PointI32 p) {
  return "Point2 { x: " + std::to_string(p.x) + ", y: " + std::to_string(p.y) + " }";
}

std::string debug_string(PointF64 p) {
  return "Point2 { x: " + number_format(p.x, std::nullopt) + ", y: " +
         number_format(p.y, std::nullopt) + " }";
}

}  // namespace huemesh
