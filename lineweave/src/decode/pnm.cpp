// PNM: PBM, PGM and PPM in their text (P1 to P3) and binary (P4 to P6) forms, and PAM (P7).
// Samples of any maxval become 8 bits: maxval 255 as stored, maxval 65535 cut to the high byte,
// every other maxval scaled with rounding.

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "decode/formats.hpp"
#include "huemesh/huge_pages.hpp"

namespace lineweave::decode::detail {
namespace {

bool is_space(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Header values fit in 32 bits; PNM allows no larger number anywhere.
constexpr std::uint64_t kMaxNumber = 0xffffffffu;

class Tokens {
 public:
  explicit Tokens(Bytes bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

  std::size_t position() const { return pos_; }

  // Skips blanks and comments (from '#' to the end of the line).
  void skip_space() {
    while (pos_ < bytes_.size()) {
      if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
      } else if (is_space(bytes_[pos_])) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  std::optional<std::uint64_t> number() {
    skip_space();
    if (pos_ >= bytes_.size() || !is_digit(bytes_[pos_])) return std::nullopt;
    std::uint64_t value = 0;
    while (pos_ < bytes_.size() && is_digit(bytes_[pos_])) {
      value = value * 10 + (bytes_[pos_] - '0');
      if (value > kMaxNumber) return std::nullopt;
      ++pos_;
    }
    return value;
  }

  // One '0' or '1' of a text bitmap, which needs no separators.
  std::optional<std::uint8_t> bit() {
    skip_space();
    if (pos_ >= bytes_.size() || (bytes_[pos_] != '0' && bytes_[pos_] != '1')) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[pos_++] - '0');
  }

  // The header ends with exactly one blank before binary data.
  bool end_header() {
    if (pos_ >= bytes_.size() || !is_space(bytes_[pos_])) return false;
    ++pos_;
    return true;
  }

 private:
  Bytes bytes_;
  std::size_t pos_;
};

struct Header {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t depth = 1;   // samples per pixel
  std::uint64_t maxval = 1;
  bool colour = false;       // depth 3 or 4
  bool alpha = false;        // depth 2 or 4
  bool bitmap = false;       // P1 and P4: 1 is black
};

// A sample of 0..maxval as 8 bits, rounded to the nearest as the Netpbm tools scale; 16-bit
// samples (maxval 65535) keep their high byte instead, like every other 16-bit format here.
std::uint8_t scale(std::uint32_t v, std::uint32_t maxval) {
  if (maxval == 255) return static_cast<std::uint8_t>(v);
  if (maxval == 65535) return static_cast<std::uint8_t>(v >> 8);
  return static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
}

bool set_depth(Header& h) {
  switch (h.depth) {
    case 1: h.colour = false; h.alpha = false; return true;
    case 2: h.colour = false; h.alpha = true; return true;
    case 3: h.colour = true; h.alpha = false; return true;
    case 4: h.colour = true; h.alpha = true; return true;
    default: return false;
  }
}

// Writes one pixel from its samples (already checked against maxval).
void put_pixel(const Header& h, const std::uint32_t* s, std::uint8_t* out) {
  const auto maxval = static_cast<std::uint32_t>(h.maxval);
  if (h.bitmap) {
    const std::uint8_t v = s[0] != 0 ? 0 : 255;
    out[0] = out[1] = out[2] = v;
    out[3] = 255;
  } else if (h.colour) {
    out[0] = scale(s[0], maxval);
    out[1] = scale(s[1], maxval);
    out[2] = scale(s[2], maxval);
    out[3] = h.alpha ? scale(s[3], maxval) : 255;
  } else {
    out[0] = out[1] = out[2] = scale(s[0], maxval);
    out[3] = h.alpha ? scale(s[1], maxval) : 255;
  }
}

std::optional<RgbaImage> read_text(const Header& h, Tokens& tokens, Bytes bytes) {
  const std::uint64_t samples = h.width * h.height * h.depth;
  // Every sample takes a character, and all but bitmap samples a separator too.
  const std::uint64_t least = h.bitmap ? samples : (samples == 0 ? 0 : 2 * samples - 1);
  if (!data_can_hold(least, bytes.size() - tokens.position(), 1)) return std::nullopt;
  std::optional<RgbaImage> image = new_image(h.width, h.height);
  if (!image) return std::nullopt;
  std::uint32_t s[4] = {};
  for (std::size_t i = 0; i < image->width * image->height; ++i) {
    for (std::uint64_t c = 0; c < h.depth; ++c) {
      const std::optional<std::uint64_t> v =
          h.bitmap ? std::optional<std::uint64_t>(tokens.bit()) : tokens.number();
      if (!v || *v > h.maxval) return std::nullopt;
      s[c] = static_cast<std::uint32_t>(*v);
    }
    put_pixel(h, s, image->pixels.data() + i * 4);
  }
  return image;
}

std::optional<RgbaImage> read_binary(const Header& h, Bytes data) {
  if (h.bitmap) {
    const std::uint64_t row = (h.width + 7) / 8;
    if (!data_can_hold(row * h.height, data.size(), 1)) return std::nullopt;
    if (!within_pixel_limit(h.width, h.height)) return std::nullopt;
    // Eight pixels a byte, the most significant bit first; a set bit is black. Whole bytes are
    // expanded through a table of their 32 output bytes, the row's last byte pixel by pixel.
    // The pixels are appended a few kilobytes at a time as they are made, so that the buffer
    // is written once (no clearing first).
    static const std::array<std::array<std::uint8_t, 32>, 256> kExpand = [] {
      std::array<std::array<std::uint8_t, 32>, 256> table{};
      for (std::size_t b = 0; b < 256; ++b) {
        for (std::size_t j = 0; j < 8; ++j) {
          const std::uint8_t v = ((b >> (7 - j)) & 1u) != 0 ? 0 : 255;
          table[b][4 * j] = table[b][4 * j + 1] = table[b][4 * j + 2] = v;
          table[b][4 * j + 3] = 255;
        }
      }
      return table;
    }();
    RgbaImage image;
    image.width = static_cast<std::size_t>(h.width);
    image.height = static_cast<std::size_t>(h.height);
    std::vector<std::uint8_t>& out = image.pixels;
    huemesh::reserve_huge(out, image.width * image.height * 4);
    std::array<std::uint8_t, 4096> chunk;
    std::size_t used = 0;
    const auto put = [&](const std::uint8_t* bytes, std::size_t n) {
      if (used + n > chunk.size()) {
        out.insert(out.end(), chunk.data(), chunk.data() + used);
        used = 0;
      }
      std::memcpy(chunk.data() + used, bytes, n);
      used += n;
    };
    const std::size_t whole = image.width / 8;
    const std::size_t tail = image.width % 8;
    for (std::size_t y = 0; y < image.height; ++y) {
      const std::uint8_t* in = data.data() + y * row;
      for (std::size_t k = 0; k < whole; ++k) put(kExpand[in[k]].data(), 32);
      if (tail != 0) put(kExpand[in[whole]].data(), 4 * tail);
    }
    out.insert(out.end(), chunk.data(), chunk.data() + used);
    return image;
  }
  const std::uint64_t bytes_per_sample = h.maxval > 255 ? 2 : 1;
  const std::uint64_t needed = h.width * h.height * h.depth * bytes_per_sample;
  if (!data_can_hold(needed, data.size(), 1)) return std::nullopt;
  std::optional<RgbaImage> image = new_image(h.width, h.height);
  if (!image) return std::nullopt;
  const std::uint8_t* p = data.data();
  std::uint32_t s[4] = {};
  for (std::size_t i = 0; i < image->width * image->height; ++i) {
    for (std::uint64_t c = 0; c < h.depth; ++c) {
      s[c] = bytes_per_sample == 2 ? (std::uint32_t{p[0]} << 8) | p[1] : p[0];
      p += bytes_per_sample;
      if (s[c] > h.maxval) return std::nullopt;
    }
    put_pixel(h, s, image->pixels.data() + i * 4);
  }
  return image;
}

// One PAM header line: its key and the rest of the line.
bool read_line(Bytes bytes, std::size_t& pos, std::string& line) {
  line.clear();
  while (pos < bytes.size() && bytes[pos] != '\n') {
    line.push_back(static_cast<char>(bytes[pos++]));
    if (line.size() > 1024) return false;
  }
  if (pos >= bytes.size()) return false;
  ++pos;
  return true;
}

// The text without the blanks it starts with.
std::string_view trim_front(std::string_view text) {
  while (!text.empty() && is_space(static_cast<std::uint8_t>(text.front()))) text.remove_prefix(1);
  return text;
}

// The text without the blanks it starts or ends with.
std::string_view trim(std::string_view text) {
  text = trim_front(text);
  while (!text.empty() && is_space(static_cast<std::uint8_t>(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(static_cast<std::uint8_t>(c))) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > kMaxNumber) return std::nullopt;
  }
  return value;
}

std::optional<RgbaImage> decode_pam(Bytes bytes) {
  Header h;
  std::size_t pos = 3;  // "P7\n"
  if (bytes.size() < 3 || bytes[2] != '\n') return std::nullopt;
  bool has_width = false, has_height = false, has_depth = false, has_maxval = false;
  std::string tupltype;
  std::string line;
  for (;;) {
    if (!read_line(bytes, pos, line)) return std::nullopt;
    const std::string_view rest = trim_front(line);
    if (rest.empty() || rest.front() == '#') continue;
    const std::size_t end = rest.find_first_of(" \t\r\v\f");
    const std::string_view key = rest.substr(0, end);
    const std::string_view value = end == std::string_view::npos ? "" : rest.substr(end);
    if (key == "ENDHDR") break;
    if (key == "TUPLTYPE") {
      if (!tupltype.empty()) tupltype += ' ';
      tupltype += trim(value);
      continue;
    }
    const std::optional<std::uint64_t> n = parse_number(value);
    if (!n) return std::nullopt;
    if (key == "WIDTH") { h.width = *n; has_width = true; }
    else if (key == "HEIGHT") { h.height = *n; has_height = true; }
    else if (key == "DEPTH") { h.depth = *n; has_depth = true; }
    else if (key == "MAXVAL") { h.maxval = *n; has_maxval = true; }
    else return std::nullopt;
  }
  if (!has_width || !has_height || !has_depth || !has_maxval) return std::nullopt;
  if (h.maxval == 0 || h.maxval > 65535 || !set_depth(h)) return std::nullopt;
  struct Kind {
    std::string_view name;
    std::uint64_t depth;
  };
  static constexpr Kind kKinds[] = {
      {"BLACKANDWHITE", 1}, {"GRAYSCALE", 1}, {"RGB", 3},
      {"BLACKANDWHITE_ALPHA", 2}, {"GRAYSCALE_ALPHA", 2}, {"RGB_ALPHA", 4},
  };
  for (const Kind& k : kKinds) {
    if (tupltype == k.name && h.depth != k.depth) return std::nullopt;
  }
  return read_binary(h, bytes.subspan(pos));
}

}  // namespace

std::optional<RgbaImage> decode_pnm(Bytes bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '7') return std::nullopt;
  const int kind = bytes[1] - '0';
  if (kind == 7) return decode_pam(bytes);
  Header h;
  h.bitmap = kind == 1 || kind == 4;
  h.depth = (kind == 3 || kind == 6) ? 3 : 1;
  set_depth(h);
  Tokens tokens(bytes, 2);
  if (!tokens.end_header()) return std::nullopt;  // the magic is followed by a blank
  const std::optional<std::uint64_t> width = tokens.number();
  const std::optional<std::uint64_t> height = tokens.number();
  if (!width || !height) return std::nullopt;
  h.width = *width;
  h.height = *height;
  if (!h.bitmap) {
    const std::optional<std::uint64_t> maxval = tokens.number();
    if (!maxval || *maxval == 0 || *maxval > 65535) return std::nullopt;
    h.maxval = *maxval;
  }
  if (!within_pixel_limit(h.width, h.height)) return std::nullopt;
  if (kind <= 3) return read_text(h, tokens, bytes);
  if (!tokens.end_header()) return std::nullopt;
  return read_binary(h, bytes.subspan(tokens.position()));
}

// "P1" to "P7": the two first bytes are all a PNM file has in common.
bool pnm_signature(Bytes leading) {
  return leading.size() >= 2 && leading[0] == 'P' && leading[1] >= '1' && leading[1] <= '7';
}

}  // namespace lineweave::decode::detail
