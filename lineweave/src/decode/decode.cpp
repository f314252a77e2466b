#include "decode/decode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <new>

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

using namespace std::string_view_literals;

// Leading bytes in the order they are tested; the first match wins.
struct Signature {
  std::string_view prefix;
  Format format;
};

constexpr std::array<Signature, 20> kSignatures{{
    {detail::kPngSignature, Format::Png},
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

// The leading bytes without which the decoder of a format refuses any data: a file that lacks
// them is refused before the rest of it is read. TGA has none; AVIF has no decoder, so no file
// of it is worth reading.
bool head_can_decode(Format format, detail::Bytes head) {
  using detail::starts_with;
  switch (format) {
    case Format::Png: return starts_with(head, detail::kPngSignature);
    case Format::Jpeg: return starts_with(head, "\xff\xd8"sv);
    case Format::Gif: return starts_with(head, "GIF"sv);
    case Format::WebP:
      // A RIFF container, or one of the forms the decoder also takes bare: an extended header or
      // a bitstream chunk without the container, or a bitstream alone (lossless with its
      // signature byte first, lossy with its start code after the frame tag).
      return starts_with(head, "RIFF"sv) || starts_with(head, "VP8X"sv) ||
             starts_with(head, "VP8 "sv) || starts_with(head, "VP8L"sv) ||
             starts_with(head, "\x2f"sv) ||
             (head.size() >= 6 && starts_with(head.subspan(3), "\x9d\x01\x2a"sv));
    case Format::Pnm:
      return head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7';
    case Format::Tiff: return starts_with(head, "II"sv) || starts_with(head, "MM"sv);
    case Format::Tga: return true;
    case Format::Dds: return starts_with(head, "DDS "sv);
    case Format::Bmp: return starts_with(head, "BM"sv);
    case Format::Ico: return starts_with(head, "\x00\x00\x01\x00"sv);
    case Format::Hdr: return starts_with(head, "#?"sv);
    case Format::Farbfeld: return starts_with(head, "farbfeld"sv);
    case Format::Avif: return false;
  }
  return false;
}

// Reads up to data.size() bytes at offset; false when the system refuses or the file ends early.
bool read_at(int fd, std::span<std::uint8_t> data, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pread(fd, data.data() + done, data.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t be32(detail::Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
std::uint32_t le32(detail::Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
         (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint32_t le16(detail::Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8);
}

// Room left after the data a header declares, for what a bound computed from it may have missed
// (a colour map's padding, a footer): small beside any file worth the care.
constexpr std::uint64_t kSlackBytes = 1 << 16;

// A PNG's first chunk is its header; then its chunks follow one another, each a length, a type of
// four letters, the data and a CRC. The walk reads one chunk header at a time, however many
// chunks there are, and ends at the end chunk; the decoder looks at nothing after it. A file
// that ends before its end chunk, or whose chunk headers are already broken (a file of zeros
// after a valid header), no decoder takes.
std::uint64_t png_bytes(int fd, detail::Bytes head, std::uint64_t size) {
  if (head.size() < 24 || !detail::starts_with(head.subspan(12), "IHDR"sv) ||
      !detail::within_pixel_limit(be32(head, 16), be32(head, 20))) {
    return 0;
  }
  std::uint64_t at = 8;
  while (at < size) {
    std::array<std::uint8_t, 8> chunk{};
    if (size - at < chunk.size() || !read_at(fd, chunk, at)) return 0;
    const std::uint64_t length = be32(chunk, 0);
    const bool letters = std::all_of(chunk.begin() + 4, chunk.end(), [](std::uint8_t c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!letters || length + 12 > size - at) return 0;
    at += length + 12;
    if (detail::starts_with(detail::Bytes(chunk).subspan(4), "IEND"sv)) return at;
  }
  return 0;
}

// A TGA holds an 18-byte header, an id, a colour map and the pixels; run-length data takes at
// most a packet byte beside each pixel. Nothing after them is read.
std::uint64_t tga_bytes(detail::Bytes head, std::uint64_t size) {
  if (head.size() < 18) return size;
  const std::uint64_t width = le16(head, 12);
  const std::uint64_t height = le16(head, 14);
  if (!detail::within_pixel_limit(width, height)) return 0;
  const std::uint64_t map = le16(head, 3) + std::uint64_t{le16(head, 5)} * ((head[7] + 7u) / 8);
  const std::uint64_t pixel = (head[16] + 7u) / 8;
  const bool runs = head[2] >= 9;
  return std::min(size, 18 + head[0] + map + width * height * (runs ? pixel + 1 : pixel) +
                            kSlackBytes);
}

// A RIFF container says how long it is; the WebP decoder reads nothing beyond that. A bare
// bitstream (no container) is read whole.
std::uint64_t webp_bytes(detail::Bytes head, std::uint64_t size) {
  if (head.size() < 12 || !detail::starts_with(head, "RIFF"sv)) return size;
  return std::min(size, std::uint64_t{le32(head, 4)} + 8);
}

// An uncompressed BMP's rows end where its header says; compressed ones are read whole (runs can
// take any number of bytes). A picture with no pixels is refused by the decoder anyway.
std::uint64_t bmp_bytes(int fd, std::uint64_t size) {
  constexpr std::uint64_t kFileHeader = 14;
  constexpr std::uint32_t kCoreHeader = 12;  // OS/2's: 16-bit sizes, no compression
  constexpr std::uint32_t kInfoHeader = 40;  // and the longer ones that extend it
  std::array<std::uint8_t, 34> header{};
  if (size < kFileHeader + kCoreHeader) return size;
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(size, header.size()));
  if (!read_at(fd, std::span(header).first(got), 0)) return size;
  const std::uint32_t header_size = le32(header, 14);
  const std::uint64_t data_offset = le32(header, 10);
  std::uint64_t width = 0;
  std::uint64_t rows = 0;
  std::uint64_t bits = 0;
  std::uint64_t table_end = 0;  // where the colour table ends, if the header is followed by one
  if (header_size == kCoreHeader) {
    // Width, height, planes and bits in 16 bits each, rows always bottom up; a colour table of
    // 3-byte entries (blue, green, red) for up to 8 bits a pixel, before the data offset.
    width = le16(header, 18);
    rows = le16(header, 20);
    bits = le16(header, 24);
    if (bits <= 8) table_end = kFileHeader + kCoreHeader + 3 * (std::uint64_t{1} << bits);
  } else if (header_size >= kInfoHeader && got >= header.size()) {
    width = le32(header, 18);
    const auto height = static_cast<std::int32_t>(le32(header, 22));
    rows = height < 0 ? 0 - static_cast<std::uint64_t>(height) : static_cast<std::uint64_t>(height);
    bits = le16(header, 28);
    const std::uint32_t compression = le32(header, 30);
    if (compression != 0 && compression != 3 && compression != 6) return size;
  } else {
    return 0;  // no decoder takes a header of another size
  }
  if (!detail::within_pixel_limit(width, rows)) return 0;
  const std::uint64_t stride = (width * bits + 31) / 32 * 4;
  const std::uint64_t data_start = std::max(data_offset, table_end);
  return std::min(size, data_start + stride * rows + kSlackBytes);
}

// How many bytes of a file of `size` bytes starting with `head` a decoder of the format can use,
// as far as the header shows without reading much: 0 when the declared picture is beyond the
// pixel limit or the file's structure is already broken (the decoder would refuse it), fewer
// than `size` where nothing after the declared data is ever read, else `size`.
std::uint64_t usable_bytes(int fd, Format format, detail::Bytes head, std::uint64_t size) {
  switch (format) {
    case Format::Farbfeld: {
      if (head.size() < 16) return size;
      const std::uint32_t width = be32(head, 8);
      const std::uint32_t height = be32(head, 12);
      if (!detail::within_pixel_limit(width, height)) return 0;
      // 16 header bytes, then 8 bytes a pixel; nothing after them is ever read.
      return std::min(size, 16 + std::uint64_t{width} * height * 8);
    }
    case Format::Png: return png_bytes(fd, head, size);
    case Format::Tga: return tga_bytes(head, size);
    case Format::WebP: return webp_bytes(head, size);
    case Format::Bmp: return bmp_bytes(fd, size);
    default: return size;
  }
}

// The contents of a regular file as far as a decoder of the format can use them; absent when it
// cannot be opened or read, is not a regular file (a FIFO or a device could block or never end),
// or its first bytes or declared picture size already rule it out.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, Format format) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Not blocking, in case the path was replaced by a FIFO since; checked again below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  constexpr std::size_t kHeadBytes = 24;
  std::vector<std::uint8_t> data(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeadBytes)));
  if (!read_at(fd, data, 0) || !head_can_decode(format, data)) return std::nullopt;
  const std::uint64_t usable = usable_bytes(fd, format, data, size);
  if (usable == 0) return std::nullopt;
  if (usable > SIZE_MAX) throw std::bad_alloc();
  const std::size_t head = data.size();
  data.resize(static_cast<std::size_t>(usable));
  if (usable > head && !read_at(fd, std::span(data).subspan(head), head)) return std::nullopt;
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
    if (detail::starts_with(leading, s.prefix)) return s.format;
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
  const std::optional<std::vector<std::uint8_t>> data = read_file(path, *format);
  if (!data) return std::nullopt;
  return decode(*data, *format);
}

}  // namespace lineweave::decode
