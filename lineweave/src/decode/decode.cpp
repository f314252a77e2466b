#include "decode/decode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

void mirror_rows(RgbaImage& image) {
  const std::size_t w = image.width;
  for (std::size_t y = 0; y < image.height; ++y) {
    std::uint8_t* const row = image.pixels.data() + y * w * 4;
    for (std::size_t x = 0; x < w / 2; ++x) {
      std::swap_ranges(row + x * 4, row + x * 4 + 4, row + (w - 1 - x) * 4);
    }
  }
}

bool OpenFile::read_at(std::span<std::uint8_t> data, std::uint64_t offset) const {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pread(fd_, data.data() + done, data.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool no_signature(Bytes) { return false; }
bool any_head(Bytes) { return true; }
bool no_head(Bytes) { return false; }
std::uint64_t whole_file(const OpenFile& file) { return file.size(); }
std::optional<RgbaImage> no_decoder(Bytes) { return std::nullopt; }

}  // namespace detail

namespace {

using namespace detail;

// One row per format. The order of the rows is the matching priority of the signatures: the
// leading bytes are tested against each row's signature from the first row to the last, and the
// first match wins (a row's own signatures in the order its test lists them). Where a format
// goes among the rows is therefore its priority, not its number: that is Format's order.
constexpr FormatRow kFormats[] = {
    // format, words, signature, head test, header reader for partial reads, decoder
    {Format::Png, "png", png_signature, png_signature, png_usable_bytes, decode_png},
    {Format::Jpeg, "jpg jpeg", jpeg_signature, jpeg_head_can_decode, whole_file, decode_jpeg},
    {Format::Gif, "gif", gif_signature, gif_head_can_decode, whole_file, decode_gif},
    {Format::WebP, "webp", webp_signature, webp_head_can_decode, webp_usable_bytes, decode_webp},
    {Format::Tiff, "tif tiff", tiff_signature, tiff_head_can_decode, whole_file, decode_tiff},
    {Format::Dds, "dds", dds_signature, dds_signature, whole_file, decode_dds},
    {Format::Bmp, "bmp", bmp_signature, bmp_signature, bmp_usable_bytes, decode_bmp},
    {Format::Ico, "ico", ico_signature, ico_signature, whole_file, decode_ico},
    {Format::Hdr, "hdr", hdr_signature, hdr_head_can_decode, whole_file, decode_hdr},
    {Format::Pnm, "pbm pam ppm pgm", pnm_signature, pnm_signature, whole_file, decode_pnm},
    {Format::Farbfeld, "ff farbfeld", farbfeld_signature, farbfeld_signature,
     farbfeld_usable_bytes, decode_farbfeld},
    // Recognised, but there is no decoder, so no file of it is worth reading.
    {Format::Avif, "avif", avif_signature, no_head, whole_file, no_decoder},
    // No signature: decoded only when named by its word.
    {Format::Tga, "tga", no_signature, any_head, tga_usable_bytes, decode_tga},
};

// Every format has exactly one row.
constexpr bool one_row_each() {
  if (std::size(kFormats) != kFormatCount) return false;
  for (std::size_t f = 0; f < kFormatCount; ++f) {
    const auto rows = std::count_if(std::begin(kFormats), std::end(kFormats),
                                    [f](const FormatRow& row) {
                                      return static_cast<std::size_t>(row.format) == f;
                                    });
    if (rows != 1) return false;
  }
  return true;
}
static_assert(one_row_each());

// The row of a format; null for a value that names no format.
const FormatRow* row_of(Format format) {
  const FormatRow* row = std::find_if(std::begin(kFormats), std::end(kFormats),
                                      [format](const FormatRow& r) { return r.format == format; });
  return row == std::end(kFormats) ? nullptr : row;
}

// Calls visit(word) for each word of a row's space-separated list until it returns true; true
// when one did.
template <class Visit>
bool any_word(std::string_view words, Visit visit) {
  while (!words.empty()) {
    const std::size_t space = words.find(' ');
    if (visit(words.substr(0, space))) return true;
    if (space == std::string_view::npos) break;
    words.remove_prefix(space + 1);
  }
  return false;
}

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

// The contents of a regular file as far as a decoder of the format can use them; absent when it
// cannot be opened or read, is not a regular file (a FIFO or a device could block or never end),
// or its first bytes or declared picture size already rule it out.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, const FormatRow& row) {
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
  std::vector<std::uint8_t> data(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, OpenFile::kHeadBytes)));
  // The head is read into `data`, which is then grown to the usable bytes: `file` reads no head
  // after that.
  const OpenFile file(fd, size, data);
  if (!file.read_at(data, 0) || !row.head_can_decode(data)) return std::nullopt;
  const std::uint64_t usable = row.usable_bytes(file);
  if (usable == 0) return std::nullopt;
  if (usable > SIZE_MAX) throw std::bad_alloc();
  const std::size_t head = data.size();
  data.resize(static_cast<std::size_t>(usable));
  if (usable > head && !file.read_at(std::span(data).subspan(head), head)) return std::nullopt;
  return data;
}

}  // namespace

std::string_view format_word(Format format) {
  const FormatRow* row = row_of(format);
  if (row == nullptr) return {};
  return row->words.substr(0, row->words.find(' '));
}

std::optional<Format> format_from_word(std::string_view word) {
  for (const FormatRow& row : kFormats) {
    const bool named = any_word(row.words, [word](std::string_view w) {
      return w.size() == word.size() &&
             std::equal(word.begin(), word.end(), w.begin(), [](char a, char b) {
               const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
               return lower == b;
             });
    });
    if (named) return row.format;
  }
  return std::nullopt;
}

std::optional<Format> format_from_signature(std::span<const std::uint8_t> leading) {
  for (const FormatRow& row : kFormats) {
    if (row.signature(leading)) return row.format;
  }
  return std::nullopt;
}

std::optional<RgbaImage> decode(std::span<const std::uint8_t> bytes, Format format) {
  const FormatRow* row = row_of(format);
  if (row == nullptr) return std::nullopt;
  return row->decode(bytes);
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
  const std::optional<std::vector<std::uint8_t>> data = read_file(path, *row_of(*format));
  if (!data) return std::nullopt;
  return decode(*data, *format);
}

}  // namespace lineweave::decode
