// JPEG through libjpeg-turbo. libjpeg reports errors by longjmp, so every object with a
// destructor lives in JpegState, outside the frame that setjmp marks. Running out of data is an
// error here (libjpeg would only warn and fill the rest with grey).

#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <utility>
#include <vector>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {
namespace {

// A Huffman-coded scan spends at least one bit on every 8 x 8 block of the full-resolution
// component, so a picture needs at least one input byte per 512 pixels.
// Arithmetic coding has no such floor: a flat picture of 2^28 pixels takes a few hundred bytes,
// so those pictures are bounded only by the pixel limit.
constexpr std::uint64_t kHuffmanMaxPixelsPerByte = 512;

// Every scan of a progressive file is a pass over all the blocks of its components, however few
// bytes it takes, so a file of tiny scans costs scans x pixels. Ordinary progressive files have
// about ten scans; a file with more than this many is refused as the JPEG library's documentation
// advises for untrusted input.
constexpr int kMaxScans = 100;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) on_error(cinfo);
}

// Called by the library between rows of input, so a scan beyond the limit ends the decoding as
// soon as it starts.
void on_progress(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) on_error(cinfo);
}

struct JpegState {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  jpeg_progress_mgr progress{};
  Bytes bytes;
  std::optional<RgbaImage> image;
  std::vector<std::uint8_t> cmyk_row;

  ~JpegState() { jpeg_destroy_decompress(&cinfo); }
};

// Adobe's CMYK JPEGs store inverted ink; others store ink directly.
void cmyk_to_rgba(const std::uint8_t* cmyk, std::uint8_t* rgba, std::size_t width, bool inverted) {
  for (std::size_t x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
    const unsigned black = inverted ? 255u - cmyk[3] : cmyk[3];
    for (int c = 0; c < 3; ++c) {
      rgba[c] = cmyk_to_rgb_level(inverted ? 255u - cmyk[c] : cmyk[c], black);
    }
    rgba[3] = 255;
  }
}

bool prepare_image(JpegState& state) {
  jpeg_decompress_struct& cinfo = state.cinfo;
  if (!within_pixel_limit(cinfo.image_width, cinfo.image_height)) return false;
  const std::uint64_t pixels = std::uint64_t{cinfo.image_width} * cinfo.image_height;
  if (!cinfo.arith_code && !data_can_hold(pixels, state.bytes.size(), kHuffmanMaxPixelsPerByte)) {
    return false;
  }
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo.out_color_space = JCS_EXT_RGBA;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      state.cmyk_row.resize(static_cast<std::size_t>(cinfo.image_width) * 4);
      break;
    default:
      return false;
  }
  state.image = new_image(cinfo.image_width, cinfo.image_height);
  return state.image.has_value();
}

bool read_jpeg(JpegState& state) {
  jpeg_decompress_struct& cinfo = state.cinfo;
  cinfo.err = jpeg_std_error(&state.errors.base);
  state.errors.base.error_exit = on_error;
  state.errors.base.emit_message = on_message;
  if (setjmp(state.errors.jump)) return false;

  jpeg_create_decompress(&cinfo);
  state.progress.progress_monitor = on_progress;
  cinfo.progress = &state.progress;
  jpeg_mem_src(&cinfo, state.bytes.data(), static_cast<unsigned long>(state.bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!prepare_image(state)) return false;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height) {
    return false;
  }
  const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 4;
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* out = state.image->pixels.data() + cinfo.output_scanline * stride;
    JSAMPROW row = cmyk ? state.cmyk_row.data() : out;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
    if (cmyk) cmyk_to_rgba(state.cmyk_row.data(), out, cinfo.output_width, cinfo.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

std::optional<RgbaImage> decode_jpeg(Bytes bytes) {
  if (bytes.empty()) return std::nullopt;
  JpegState state;
  state.bytes = bytes;
  if (!read_jpeg(state)) return std::nullopt;
  return std::move(state.image);
}

bool jpeg_signature(Bytes leading) { return starts_with(leading, "\xff\xd8\xff"); }

// The start-of-image marker (the signature asks for the first byte of the next marker too).
bool jpeg_head_can_decode(Bytes head) { return starts_with(head, "\xff\xd8"); }

}  // namespace lineweave::decode::detail
