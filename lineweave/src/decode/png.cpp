// PNG through libpng. libpng reports errors by longjmp, so every object with a destructor lives
// in PngState, outside the frame that setjmp marks; that frame holds only C calls.

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {
namespace {

// Deflate expands at most 1032 times; filtered rows that need more input than that cannot
// come from the data at hand.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void read_bytes(png_structp png, png_bytep out, std::size_t n) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (n > source->size - source->pos) png_error(png, "truncated");
  if (n > 0) std::memcpy(out, source->data + source->pos, n);
  source->pos += n;
}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Source source{};
  std::optional<RgbaImage> image;
  std::vector<png_bytep> rows;

  ~PngState() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Allocates the picture and its row table once the header is known; false beyond the limits.
bool prepare_rows(PngState& state, png_uint_32 width, png_uint_32 height, std::size_t rowbytes) {
  const std::uint64_t filtered = static_cast<std::uint64_t>(height) * (rowbytes + 1);
  if (!data_can_hold(filtered, state.source.size, kDeflateMaxRatio)) return false;
  state.image = new_image(width, height);
  if (!state.image) return false;
  state.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    state.rows[y] = state.image->pixels.data() + static_cast<std::size_t>(y) * width * 4;
  }
  return true;
}

bool read_png(PngState& state) {
  png_structp png = state.png;
  png_infop info = state.info;
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_read_fn(png, &state.source, read_bytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!within_pixel_limit(width, height)) return false;
  const std::size_t source_rowbytes = png_get_rowbytes(png, info);

  // To 8-bit RGBA: palettes and low bit depths expanded, tRNS made alpha, 16-bit samples cut to
  // their high byte, grey copied into r, g and b, opaque alpha added where none exists.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 ||
      png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
    return false;
  }
  if (!prepare_rows(state, width, height, source_rowbytes)) return false;
  png_read_image(png, state.rows.data());
  png_read_end(png, nullptr);
  return true;
}

// True when every chunk up to IEND fits in the data (its length, type, data and CRC). libpng
// allocates (and clears) a chunk's declared length before it finds that the data ends early, so a
// chunk claiming two gigabytes in a file of a hundred bytes is refused here first.
bool chunks_fit(Bytes bytes) {
  ByteReader r(bytes);
  if (!r.skip(kPngSignature.size())) return false;
  for (;;) {
    const std::optional<std::uint32_t> length = r.u32be();
    const std::optional<Bytes> type = r.take(4);
    if (!length || !type) return false;
    if (std::uint64_t{*length} + 4 > r.remaining()) return false;
    if (starts_with(*type, "IEND")) return true;
    r.skip(std::size_t{*length} + 4);
  }
}

}  // namespace

std::optional<RgbaImage> decode_png(Bytes bytes) {
  if (!starts_with(bytes, kPngSignature) || !chunks_fit(bytes)) return std::nullopt;
  PngState state;
  state.source = Source{bytes.data(), bytes.size(), 0};
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (state.png == nullptr) throw std::bad_alloc();
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr) throw std::bad_alloc();
  if (!read_png(state)) return std::nullopt;
  return std::move(state.image);
}

bool png_signature(Bytes leading) { return starts_with(leading, kPngSignature); }

// A PNG's first chunk is its header; then its chunks follow one another, each a length, a type of
// four letters, the data and a CRC. The walk reads one chunk header at a time, however many
// chunks there are, and ends at the end chunk; the decoder looks at nothing after it. A file
// that ends before its end chunk, or whose chunk headers are already broken (a file of zeros
// after a valid header), no decoder takes.
std::uint64_t png_usable_bytes(const OpenFile& file) {
  const Bytes head = file.head();
  const ByteReader header(head);
  const std::optional<std::uint32_t> width = header.u32be_at(16);
  const std::optional<std::uint32_t> height = header.u32be_at(20);
  if (!width || !height || !starts_with(head.subspan(12), "IHDR") ||
      !within_pixel_limit(*width, *height)) {
    return 0;
  }
  const std::uint64_t size = file.size();
  std::uint64_t at = kPngSignature.size();
  while (at < size) {
    std::array<std::uint8_t, 8> chunk{};
    if (size - at < chunk.size() || !file.read_at(chunk, at)) return 0;
    ByteReader r(chunk);
    const std::optional<std::uint32_t> length = r.u32be();
    const std::optional<Bytes> type = r.take(4);
    if (!length || !type) return 0;
    const bool letters = std::all_of(type->begin(), type->end(), [](std::uint8_t c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!letters || std::uint64_t{*length} + 12 > size - at) return 0;
    at += std::uint64_t{*length} + 12;
    if (starts_with(*type, "IEND")) return at;
  }
  return 0;
}

}  // namespace lineweave::decode::detail
