/*
 * Encodes a binary image as a quadtree of set-pixel counts, serialises it as a bit or hexadecimal
 * string, decodes the finest level back into an image and scores how far two strings differ.
 * Encoding resamples to a power-of-two square; level l then stores, for each of 4^l cells visited
 * in grid spiral order, the cell's count packed into a fixed width. bits() interleaves the levels'
 * bit planes into one stream whose length is length_from_area of the finest level, and hexstring
 * and the parsers move that stream to and from text.
 */
#include "huemesh/shape/encoding.hpp"

#include <algorithm>
#include <bit>

#include "grid_support.hpp"
#include "huemesh/fatal.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/shape/encoding";

constexpr std::size_t floor_log2(std::size_t v) noexcept {
  return static_cast<std::size_t>(std::bit_width(v)) - 1;  // v >= 1
}

constexpr std::size_t pow4(std::size_t l) noexcept { return std::size_t{1} << (2 * l); }

// Bits per cell and the half-way count of a cell of side g.
struct CellFormat {
  std::size_t width;
  std::size_t half;
};
// For g = 4, m = 2 gives 4 bits and half 8. The 17 counts 0..16 must fit in 16 values, so encoding
// lowers counts above half by one, merging 8 with 9 and sending 16 to 15. Cells of side 0 or 1
// take one bit.
constexpr CellFormat cell_format(std::size_t g) noexcept {
  if (g <= 1) return {1, 1};
  const std::size_t m = floor_log2(g);
  return {2 * m, std::size_t{1} << (2 * m - 1)};
}

[[noreturn]] void invalid_digit() { fatal("invalid digit found in string", kFatalErrorFile); }

// Characters outside 0-9, a-z and A-Z get 36, which no radix up to 36 accepts, so they yield -1.
int digit_value(char c, int radix) noexcept {
  int v = 36;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
  return v < radix ? v : -1;
}

// An unsigned 8-bit number in the given base; one leading "+" is allowed before the digits.
// The groups are short enough that no value overflows.
std::uint8_t parse_byte(std::string_view group, int radix) {
  if (!group.empty() && group.front() == '+') group.remove_prefix(1);
  if (group.empty()) invalid_digit();
  unsigned value = 0;
  for (const char c : group) {
    const int d = digit_value(c, radix);
    if (d < 0) invalid_digit();
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
  }
  return static_cast<std::uint8_t>(value);
}

// Shifts of the distance per level and the charge for levels l and beyond when neither stream
// reaches level l.
constexpr std::size_t kLevels = 9;
constexpr std::size_t kShift[kLevels] = {8, 8, 8, 8, 8, 6, 4, 2, 0};
constexpr std::size_t kMissing[kLevels] = {54656, 54400, 53888, 51840, 43648, 10880, 2688, 640, 128};

std::size_t shift_for_level(std::size_t level) {
  if (level >= kLevels) fatal("impossible", kFatalErrorFile);
  return kShift[level];
}

}  // namespace

std::size_t ShapeEncodingString::diff(const ShapeEncodingString& other) const {
  return ShapeEncoding::shape_encoding_diff(*this, other);
}

std::pair<ShapeEncoding, std::size_t> ShapeEncoding::encode_binary_image_as_shape_encoding_and_size(
    const BinaryImage& image) {
  // side is the smallest power of two not below d, for d of at least 1, found through the area: d
  // = 5 gives a = 25 and k = 2, and 16 is not 25, so side 8; d = 4 gives exactly 16 and side 4.
  const std::size_t d = std::max(image.width, image.height);
  const std::size_t a = d * d;
  const std::size_t k = a < 4 ? 0 : floor_log2(a) / 2;
  const std::size_t side = std::size_t{1} << (a == pow4(k) ? k : k + 1);
  const Sampler sampler = Sampler::new_with_size_crop(image, side, BoundingRect{});
  return {encode_as_shape_encoding(sampler), side};
}

ShapeEncoding ShapeEncoding::encode_as_shape_encoding(const Sampler& sampler) {
  const std::size_t b = sampler.image.width;
  // One level for each halving of the side down to single pixels: b = 8 gives cell sides 8, 4, 2
  // and 1.
  const std::size_t n = b == 0 ? 1 : 1 + floor_log2(b);
  ShapeEncoding out;
  out.levels.reserve(n);
  for (std::size_t l = 0; l < n; ++l) {
    const std::size_t cells = std::size_t{1} << l;
    const std::size_t g = b >> l;
    const CellFormat f = cell_format(g);
    BitVector level = BitVector::from_elem(pow4(l) * f.width, false);
    std::size_t pos = 0;
    for (const PointI32 cell : grid::spiral_order(cells)) {
      const std::size_t x0 = g * static_cast<std::size_t>(cell.x);
      const std::size_t y0 = g * static_cast<std::size_t>(cell.y);
      const std::size_t s = sampler.sample(x0, y0, x0 + g, y0 + g);
      const std::size_t value = s <= f.half ? s : s - 1;
      // Writes the low f.width bits of the value, most significant first; k < 64 keeps the shift
      // defined.
      for (std::size_t k = f.width; k-- > 0;) {
        level.set_unchecked(pos++, k < 64 && ((value >> k) & 1u) != 0);
      }
    }
    out.levels.push_back(std::move(level));
  }
  return out;
}

std::pair<ShapeEncodingString, std::size_t>
ShapeEncoding::encode_binary_image_as_hex_encoding_string_and_size(const BinaryImage& image) {
  auto [encoding, side] = encode_binary_image_as_shape_encoding_and_size(image);
  return {encoding.hexstring(), side};
}

ShapeEncodingString ShapeEncoding::encode_binary_image(const BinaryImage& image) {
  return encode_binary_image_as_hex_encoding_string_and_size(image).first;
}

BitVector ShapeEncoding::bits() const {
  const std::size_t n = levels.size();
  if (n <= 1) return checked_at(levels, 0, kFatalErrorFile);
  const std::size_t last = n - 1;
  const std::size_t top = pow4(last);
  BitVector out = BitVector::from_elem(length(), false);
  std::size_t pos = 0;
  const auto append = [&](bool bit) {
    if (pos < out.len()) {
      out.set_unchecked(pos, bit);
    } else {
      out.push(bit);
    }
    ++pos;
  };
  // Pass m carries bit log2(m / 2) of the root and bit log2(m / 4^i) of level i's cells while
  // m < 4^(i + 1); the last level takes every pass from 4^last on.
  for (std::size_t m = 2; m <= top; m *= 2) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t cells = pow4(i);
      if (i >= 1 && m < cells) continue;
      if (i != last && m >= pow4(i + 1)) continue;
      const std::size_t p = i == 0 ? floor_log2(m / 2) : floor_log2(m / cells);
      const std::size_t w = levels[i].len() / cells;
      if (p >= w) continue;
      for (std::size_t j = 0; j < cells; ++j) append(levels[i].get_unchecked(j * w + p));
    }
  }
  // pos can differ from the preallocated length, so the stream ends exactly at the last bit
  // written.
  out.truncate(pos);
  return out;
}

std::size_t ShapeEncoding::length() const {
  if (levels.empty()) return 0;
  return length_from_area(pow4(levels.size() - 1));
}

ShapeEncodingString ShapeEncoding::bitstring() const {
  return ShapeEncodingString::bit_string(bits_to_bitstring(bits()));
}

ShapeEncodingString ShapeEncoding::hexstring() const {
  const BitVector stream = bits();
  std::string t = bits_to_hexstring(stream);
  const std::size_t rest = stream.len() % 8;
  // A last byte holding only 1 to 4 stream bits has a low hex digit that is all padding, so that
  // digit is dropped: a 25-bit stream prints 7 digits, which hexstring_to_bits pads back to 32
  // bits and then cuts to 25.
  if (rest >= 1 && rest <= 4) t.pop_back();
  return ShapeEncodingString::hex_string(std::move(t));
}

ShapeEncodingString ShapeEncoding::hexstring_trim() const {
  const BitVector stream = bits();
  std::string t = bits_to_hexstring(stream);
  if (stream.len() % 8 != 0) t.resize(t.size() == 2 ? 1 : t.size() - 2);
  return ShapeEncodingString::hex_string(std::move(t));
}

// Adds each level's cell count plus a quarter of it, going up a level per step until fewer than 5
// cells remain: area 16 gives 16 + 4, then 4 + 1, so 25.
std::size_t ShapeEncoding::length_from_area(std::size_t area) noexcept {
  std::size_t total = 0;
  std::size_t x = area;
  while (true) {
    total += x + x / 4;
    if (x < 5) return total;
    x /= 4;
  }
}

std::size_t ShapeEncoding::length_from_size(std::size_t side) noexcept {
  return length_from_area(side * side);
}

std::string ShapeEncoding::bits_to_bitstring(const BitVector& bits) {
  std::string out;
  out.reserve(bits.len());
  for (const bool bit : bits) out += bit ? '1' : '0';
  return out;
}

std::string ShapeEncoding::bits_to_hexstring(const BitVector& bits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::vector<std::uint8_t> bytes = bits.to_bytes();
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

BitVector ShapeEncoding::bitstring_to_bits(std::string_view text) {
  std::string padded(text);
  // Zero padding to whole bytes lets each 8-character group parse alone; the result is cut back to
  // the text's length.
  padded.append((8 - padded.size() % 8) % 8, '0');
  std::vector<std::uint8_t> bytes;
  bytes.reserve(padded.size() / 8);
  for (std::size_t i = 0; i < padded.size(); i += 8) {
    bytes.push_back(parse_byte(std::string_view(padded).substr(i, 8), 2));
  }
  BitVector out = BitVector::from_bytes(bytes);
  out.truncate(text.size());
  return out;
}

BitVector ShapeEncoding::hexstring_to_bits(std::string_view text) {
  std::string padded(text);
  if (padded.size() % 2 == 1) padded += '0';
  std::vector<std::uint8_t> bytes;
  bytes.reserve(padded.size() / 2);
  for (std::size_t i = 0; i < padded.size(); i += 2) {
    bytes.push_back(parse_byte(std::string_view(padded).substr(i, 2), 16));
  }
  BitVector out = BitVector::from_bytes(bytes);
  // A single byte with its low seven bits clear, as from the one-level strings "0" or "8", is a
  // 1-bit stream; any other length is looked up.
  if (bytes.size() == 1 && (bytes[0] & 0x7F) == 0) {
    out.truncate(1);
  } else {
    out.truncate(hexstring_to_bits_length(8 * bytes.size()));
  }
  return out;
}

// Each case maps a bit count rounded up to whole bytes to length_from_area(4^k) for k = 1 to 8,
// such as 105 bits rounded to 112; other lengths are fatal.
std::size_t ShapeEncoding::hexstring_to_bits_length(std::size_t n) {
  switch (n) {
    case 8: return 5;
    case 32: return 25;
    case 112: return 105;
    case 432: return 425;
    case 1712: return 1705;
    case 6832: return 6825;
    case 27312: return 27305;
    case 109232: return 109225;
    default: fatal("not implemented: n=" + std::to_string(n), kFatalErrorFile);
  }
}

BinaryImage ShapeEncoding::bits_to_binary_image(const BitVector& bits) {
  return bits_to_binary_image_with_limit(bits, bits.len());
}

BinaryImage ShapeEncoding::bits_to_binary_image_with_limit(const BitVector& bits, std::size_t limit) {
  if (limit == 0 || limit > bits.len()) fatal("index out of bounds", kFatalErrorFile);
  // The finest level is the last side*side bits before limit, where side = 2^(floor(log2 limit) /
  // 2): limit 25 gives side 4 and start 9, limit 5 gives side 2 and start 1. Pixels follow the
  // spiral order used in encoding.
  const std::size_t shift = limit < 2 ? 0 : floor_log2(limit) / 2;
  const std::size_t side = std::size_t{1} << shift;
  const std::size_t start = limit - side * side;
  BinaryImage out = BinaryImage::new_w_h(side, side);
  std::size_t i = start;
  for (const PointI32 p : grid::spiral_order(side)) {
    if (bits.get_unchecked(i++)) {
      out.set_pixel_unchecked(static_cast<std::size_t>(p.x), static_cast<std::size_t>(p.y), true);
    }
  }
  return out;
}

BinaryImage ShapeEncoding::decode_from(const ShapeEncodingString& text) {
  if (text.tag == ShapeEncodingString::Tag::BitString) {
    fatal("decoding a bit string is not supported", kFatalErrorFile);
  }
  const BitVector bits = hexstring_to_bits(text.text);
  return bits_to_binary_image_with_limit(bits, bits.len());
}

std::size_t ShapeEncoding::shape_encoding_diff(const ShapeEncodingString& a,
                                               const ShapeEncodingString& b) {
  // Both strings must use the same tag; each is parsed into its bit stream before comparing.
  if (a.tag != b.tag) fatal("different encoding type", kFatalErrorFile);
  if (a.tag == ShapeEncodingString::Tag::BitString) {
    const BitVector x = bitstring_to_bits(a.text);
    return shape_encoding_diff_bits(x, bitstring_to_bits(b.text));
  }
  const BitVector x = hexstring_to_bits(a.text);
  return shape_encoding_diff_bits(x, hexstring_to_bits(b.text));
}

std::size_t ShapeEncoding::shape_encoding_diff_bits(const BitVector& a, const BitVector& b) {
  const std::size_t longest = std::max(a.len(), b.len());
  std::size_t total = 0;
  for (std::size_t l = 0; l < kLevels; ++l) {
    const std::size_t cells = pow4(l);
    // Level l's bits begin at length_from_area(4^l) - 4^l, which is 0, 1 and 9 for l = 0, 1 and 2;
    // once that start lies beyond both streams, every remaining level is charged at once from
    // kMissing.
    const std::size_t start = length_from_area(cells) - cells;
    if (start >= longest) return total + kMissing[l];
    std::size_t differing = 0;
    for (std::size_t i = start; i < start + cells; ++i) {
      // Past a stream's end a and b read different patterns, so when both are missing, positions
      // with i % 4 of 0 or 1 differ and the rest agree.
      const bool x = i < a.len() ? a.get_unchecked(i) : i % 4 == 0;
      const bool y = i < b.len() ? b.get_unchecked(i) : i % 4 == 1;
      differing += x != y;
    }
    // Mismatches per level are capped at 1 for the root and at cells - 1 elsewhere, then shifted
    // left by the level's kShift entry.
    const std::size_t cap = l == 0 ? 1 : cells - 1;
    total += std::min(differing, cap) << shift_for_level(l);
  }
  return total;
}

}  // namespace huemesh
