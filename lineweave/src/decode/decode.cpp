#include "decode/decode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "decode/formats.hpp"
#include "huemesh/huge_pages.hpp"

namespace lineweave::decode {

namespace detail {

bool within_pixel_limit(std::uint64_t width, std::uint64_t height) {
  // A picture with no pixels is refused too: its other side could still be huge, and every
  // per-row loop would run over it for nothing.
  if (width == 0 || height == 0) return false;
  return width <= kMaxPixels && height <= kMaxPixels / width;
}

bool data_can_hold(std::uint64_t units, std::uint64_t available, std::uint64_t units_per_byte) {
  // available * units_per_byte, saturating: the inputs are file sizes and small ratios.
  if (units_per_byte != 0 && available > UINT64_MAX / units_per_byte) return true;
  return units <= available * units_per_byte;
}

std::optional<RgbaImage> new_image(std::uint64_t width, std::uint64_t height) {
  if (!within_pixel_limit(width, height)) return std::nullopt;
  RgbaImage image;
  image.width = static_cast<std::size_t>(width);
  image.height = static_cast<std::size_t>(height);
  huemesh::reserve_huge(image.pixels, image.width * image.height * 4);
  image.pixels.resize(image.width * image.height * 4);
  return image;
}

}  // namespace detail

namespace {

struct Word {
  std::string_view text;
  Format format;
};

constexpr std::array<Word, 19> kWords{{
    {"png", Format::Png},       {"jpg", Format::Jpeg},      {"jpeg", Format::Jpeg},
    {"gif", Format::Gif},       {"webp", Format::WebP},     {"pbm", Format::Pnm},
    {"pam", Format::Pnm},       {"ppm", Format::Pnm},       {"pgm", Format::Pnm},
    {"tif", Format::Tiff},      {"tiff", Format::Tiff},     {"tga", Format::Tga},
    {"dds", Format::Dds},       {"bmp", Format::Bmp},       {"ico", Format::Ico},
    {"hdr", Format::Hdr},       {"ff", Format::Farbfeld},   {"farbfeld", Format::Farbfeld},
    {"avif", Format::Avif},
}};

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

using namespace std::string_view_literals;

// Leading bytes in the order they are tested; the first match wins.
struct Signature {
  std::string_view prefix;
  Format format;
};

constexpr std::array<Signature, 20> kSignatures{{
    {"\x89PNG\r\n\x1a\n"sv, Format::Png},
    {"\xff\xd8\xff"sv, Format::Jpeg},
    {"GIF89a"sv, Format::Gif},
    {"GIF87a"sv, Format::Gif},
    {"RIFF"sv, Format::WebP},
    {"MM\x00\x2a"sv, Format::Tiff},
    {"II\x2a\x00"sv, Format::Tiff},
    {"DDS "sv, Format::Dds},
    {"BM"sv, Format::Bmp},
    {"\x00\x00\x01\x00"sv, Format::Ico},
    {"#?RADIANCE"sv, Format::Hdr},
    {"P1"sv, Format::Pnm},
    {"P2"sv, Format::Pnm},
    {"P3"sv, Format::Pnm},
    {"P4"sv, Format::Pnm},
    {"P5"sv, Format::Pnm},
    {"P6"sv, Format::Pnm},
    {"P7"sv, Format::Pnm},
    {"farbfeld"sv, Format::Farbfeld},
    {"\x00\x00\x00\x20" "ftypavif"sv, Format::Avif},
}};

// The extension of the last component of path: the text after its last dot, absent when there
// is no dot or the only dot starts the name (".png" is a name, not an extension).
std::optional<std::string_view> extension_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// The whole contents of a regular file; absent when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return data;
}

}  // namespace

std::optional<Format> format_from_word(std::string_view word) {
  for (const Word& w : kWords) {
    if (w.text.size() == word.size() &&
        std::equal(word.begin(), word.end(), w.text.begin(), [](char a, char b) {
          const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
          return lower == b;
        })) {
      return w.format;
    }
  }
  return std::nullopt;
}

std::optional<Format> format_from_signature(std::span<const std::uint8_t> leading) {
  for (const Signature& s : kSignatures) {
    if (starts_with(leading, s.prefix)) return s.format;
  }
  return std::nullopt;
}

std::optional<RgbaImage> decode(std::span<const std::uint8_t> bytes, Format format) {
  switch (format) {
    case Format::Png: return detail::decode_png(bytes);
    case Format::Jpeg: return detail::decode_jpeg(bytes);
    case Format::Gif: return detail::decode_gif(bytes);
    case Format::WebP: return detail::decode_webp(bytes);
    case Format::Pnm: return detail::decode_pnm(bytes);
    case Format::Tiff: return detail::decode_tiff(bytes);
    case Format::Tga: return detail::decode_tga(bytes);
    case Format::Dds: return detail::decode_dds(bytes);
    case Format::Bmp: return detail::decode_bmp(bytes);
    case Format::Ico: return detail::decode_ico(bytes);
    case Format::Hdr: return detail::decode_hdr(bytes);
    case Format::Farbfeld: return detail::decode_farbfeld(bytes);
    case Format::Avif: return std::nullopt;  // recognised, but there is no decoder
  }
  return std::nullopt;
}

std::optional<RgbaImage> decode_bytes(std::span<const std::uint8_t> bytes,
                                      std::optional<std::string_view> word) {
  constexpr std::size_t kSignatureBytes = 16;
  std::optional<Format> format;
  if (word) format = format_from_word(*word);
  if (!format) format = format_from_signature(bytes.first(std::min(bytes.size(), kSignatureBytes)));
  if (!format) return std::nullopt;
  return decode(bytes, *format);
}

std::optional<RgbaImage> decode_file(const std::string& path) {
  // A path with a NUL in it names no file.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  const std::optional<std::string_view> extension = extension_of(path);
  if (!extension) return std::nullopt;
  const std::optional<Format> format = format_from_word(*extension);
  if (!format) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> data = read_file(path);
  if (!data) return std::nullopt;
  return decode(*data, *format);
}

}  // namespace lineweave::decode
