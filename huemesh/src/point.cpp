#include "huemesh/point.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/point";
constexpr std::uint32_t kMaxPrecision = 65535;

void append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else {
    out += value < 0 ? "-inf" : "inf";
  }
}

// Shortest round-trip digits laid out positionally. to_chars in scientific form yields the
// shortest digit string (nearest to the exact value among equals); only the layout is ours,
// made in a local buffer and appended once.
void append_shortest(std::string& out, double value) {
  // [-]d[.ddd]e(+|-)dd[d]: at most 17 digits.
  char sci[32];
  const char* const end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
  const char* p = sci;
  // The widest layouts: 5e-324 (326 characters) and 1.7976931348623157e308 (309 digits), with
  // a sign.
  char text[330];
  char* o = text;
  if (*p == '-') *o++ = *p++;
  char digits[17];
  std::size_t nd = 0;
  digits[nd++] = *p++;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p) digits[nd++] = *p;
  }
  ++p;  // 'e'
  const bool negative = *p++ == '-';
  int exponent = 0;
  for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  // digits d0 d1 d2 ... times 10^exponent: the point falls after (exponent + 1) digits.
  const int point = (negative ? -exponent : exponent) + 1;
  if (point <= 0) {
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', static_cast<std::size_t>(-point));
    o += -point;
    std::memcpy(o, digits, nd);
    o += nd;
  } else if (static_cast<std::size_t>(point) >= nd) {
    std::memcpy(o, digits, nd);
    o += nd;
    std::memset(o, '0', static_cast<std::size_t>(point) - nd);
    o += static_cast<std::size_t>(point) - nd;
  } else {
    std::memcpy(o, digits, static_cast<std::size_t>(point));
    o += point;
    *o++ = '.';
    std::memcpy(o, digits + point, nd - static_cast<std::size_t>(point));
    o += nd - static_cast<std::size_t>(point);
  }
  out.append(text, static_cast<std::size_t>(o - text));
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
  if (precision && *precision > kMaxPrecision) {
    fatal("Formatting argument out of range", kFatalErrorFile);
  }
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
