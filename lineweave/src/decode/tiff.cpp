// TIFF through libtiff, first page. Grey and RGB pictures of 8 or 16 bits a sample, with their
// samples side by side or in separate planes, RGB ones with extra samples beyond an alpha too, are
// converted here (16-bit samples keep their high byte, colours and alpha are kept as stored:
// libtiff's conversion would premultiply colours by an unassociated alpha); every other kind goes
// through libtiff's own RGBA conversion.

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {
namespace {

// Deflate's largest ratio of bytes out to bytes in: a match of 258 bytes takes 2 bits at the
// least (a length and a distance code of one bit each).
constexpr std::uint64_t kDeflateMaxRatio = 1032;

struct Source {
  Bytes bytes;
  toff_t pos = 0;
};

tsize_t read_proc(thandle_t handle, tdata_t out, tsize_t size) {
  auto* source = static_cast<Source*>(handle);
  if (size <= 0 || source->pos >= source->bytes.size()) return 0;
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(size), source->bytes.size() - source->pos);
  std::memcpy(out, source->bytes.data() + source->pos, count);
  source->pos += count;
  return static_cast<tsize_t>(count);
}

tsize_t write_proc(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<Source*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = source->pos;
  if (whence == SEEK_END) base = source->bytes.size();
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  source->pos = base + offset;
  return source->pos;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<Source*>(handle)->bytes.size(); }
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

template <class T>
T field_or(TIFF* tif, ttag_t tag, T fallback) {
  T value = fallback;
  return TIFFGetFieldDefaulted(tif, tag, &value) == 1 ? value : fallback;
}

struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t samples = 0;  // per pixel
  std::uint16_t bits = 0;     // 8 or 16
  bool colour = false;        // RGB (else grey)
  bool alpha = false;         // the sample after the colour ones
  bool separate = false;      // one plane per sample (else the samples of a pixel side by side)

  std::uint16_t colours() const { return colour ? 3 : 1; }
  // The samples of one pixel in a decoded strip or tile.
  std::size_t chunk_samples() const { return separate ? 1 : samples; }
  // The planes that are read: the colour ones and the alpha one; further extra samples are
  // never looked at.
  std::uint16_t planes() const {
    return separate ? static_cast<std::uint16_t>(colours() + (alpha ? 1 : 0)) : 1;
  }
};

// Whether an RGB picture of more than four samples has an alpha, decided as libtiff's own
// conversion decides it: the first extra sample is alpha when ExtraSamples calls it associated
// or unassociated alpha, or leaves it unspecified (libtiff lists the samples that a file's
// ExtraSamples leaves out as unspecified ones); with no extra sample listed only the first three
// are shown. Absent where there are more extra samples than samples beyond the colour ones.
std::optional<bool> extra_samples_have_alpha(TIFF* tif, std::uint16_t samples) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  if (TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1) count = 0;
  if (count > samples - 3) return std::nullopt;
  if (count == 0 || kinds == nullptr) return false;
  return kinds[0] == EXTRASAMPLE_UNSPECIFIED || kinds[0] == EXTRASAMPLE_ASSOCALPHA ||
         kinds[0] == EXTRASAMPLE_UNASSALPHA;
}

// The layout when this file converts the picture itself; absent for libtiff's conversion.
std::optional<Layout> direct_layout(TIFF* tif, std::uint32_t width, std::uint32_t height) {
  Layout layout{width, height};
  layout.samples = field_or<std::uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  layout.bits = field_or<std::uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  const auto photometric = field_or<std::uint16_t>(tif, TIFFTAG_PHOTOMETRIC, 0xffff);
  const auto planar = field_or<std::uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const auto format = field_or<std::uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  if ((planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) ||
      format != SAMPLEFORMAT_UINT) {
    return std::nullopt;
  }
  layout.separate = planar == PLANARCONFIG_SEPARATE;
  if (layout.bits != 8 && layout.bits != 16) return std::nullopt;
  if (photometric == PHOTOMETRIC_MINISBLACK && layout.samples >= 1 && layout.samples <= 2) {
    layout.colour = false;
    layout.alpha = layout.samples >= 2;
  } else if (photometric == PHOTOMETRIC_RGB && layout.samples >= 3 && layout.samples <= 4) {
    // A fourth sample is alpha whatever ExtraSamples says, as libtiff takes it too.
    layout.colour = true;
    layout.alpha = layout.samples >= 4;
  } else if (photometric == PHOTOMETRIC_RGB && layout.samples > 4) {
    const std::optional<bool> alpha = extra_samples_have_alpha(tif, layout.samples);
    if (!alpha) return std::nullopt;
    layout.colour = true;
    layout.alpha = *alpha;
  } else {
    return std::nullopt;
  }
  return layout;
}

// Converts `rows` rows of `cols` pixels of decoded samples (rows `in_stride` bytes apart) into
// the picture at (x0, y0): all samples of each pixel, or with separate planes sample `plane`.
void put_samples(const Layout& layout, std::uint16_t plane, const std::uint8_t* in,
                 std::size_t in_stride, std::size_t x0, std::size_t y0, std::size_t cols,
                 std::size_t rows, RgbaImage& image) {
  const std::size_t bytes = layout.bits / 8;
  // The high byte of a native-order 16-bit sample.
  const std::size_t high = (bytes == 2 && std::endian::native == std::endian::little) ? 1 : 0;
  const std::size_t step = layout.chunk_samples() * bytes;
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* p = in + y * in_stride;
    std::uint8_t* out = image.pixels.data() + ((y0 + y) * image.width + x0) * 4;
    for (std::size_t x = 0; x < cols; ++x, p += step, out += 4) {
      auto sample = [&](std::size_t s) { return p[s * bytes + high]; };
      if (layout.separate) {
        // Sample `plane` of the pixel; the first plane also sets the alpha of a picture without.
        const std::uint8_t v = sample(0);
        if (plane >= layout.colours()) {
          out[3] = v;
        } else if (layout.colour) {
          out[plane] = v;
        } else {
          out[0] = out[1] = out[2] = v;
        }
        if (plane == 0 && !layout.alpha) out[3] = 255;
      } else if (layout.colour) {
        out[0] = sample(0);
        out[1] = sample(1);
        out[2] = sample(2);
        out[3] = layout.alpha ? sample(3) : 255;
      } else {
        out[0] = out[1] = out[2] = sample(0);
        out[3] = layout.alpha ? sample(1) : 255;
      }
    }
  }
}

// Tiles may reach past the picture, but not by more than the usual padding or a modest fixed
// size: a tile of the declared size is allocated whole before it is read.
bool tiles_fit(TIFF* tif, std::uint32_t width, std::uint32_t height) {
  std::uint32_t tile_w = 0;
  std::uint32_t tile_h = 0;
  if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_w) != 1 ||
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_h) != 1 || tile_w == 0 || tile_h == 0) {
    return false;
  }
  const auto limit = [](std::uint32_t side) {
    return std::max<std::uint64_t>((std::uint64_t{side} + 15) / 16 * 16, 512);
  };
  return tile_w <= limit(width) && tile_h <= limit(height);
}

// The least data that can describe a picture: `units` of output at most `units_per_byte` a byte.
struct DataFloor {
  std::uint64_t units;
  std::uint64_t units_per_byte;
};

// The least data that can describe a width x height picture of `bits` a sample (`samples` a
// pixel) stored with the compression, for the compressions that bound it; absent for the others
// (CCITT fax, JPEG, LZMA, Zstandard, ...), where a few bytes can legitimately stand for a whole
// picture and only the pixel limit applies. `coded_width` is the width of a row as the
// compression codes it: the tile width in a tiled picture.
std::optional<DataFloor> data_floor(std::uint16_t compression, std::uint64_t width,
                                    std::uint64_t height, std::uint64_t bits,
                                    std::uint64_t samples, std::uint64_t coded_width) {
  // At least one sample a pixel comes out of a decompression whatever the layout (even a
  // subsampled YCbCr picture has all of its luma).
  const std::uint64_t one_sample_bytes = (width * bits + 7) / 8 * height;
  switch (compression) {
    case COMPRESSION_NONE: return DataFloor{(width * samples * bits + 7) / 8 * height, 1};
    // A two-byte run stands for 128 bytes.
    case COMPRESSION_PACKBITS: return DataFloor{one_sample_bytes, 64};
    // A code of 9 bits or more stands for at most 4096 bytes.
    case COMPRESSION_LZW: return DataFloor{one_sample_bytes, 4096};
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return DataFloor{one_sample_bytes, kDeflateMaxRatio};
    // PixarLog deflates every sample as a 16-bit word, whatever the bits a sample of the file:
    // 2 bytes of deflated data a sample, at least one sample a pixel, so a byte stands for at
    // most 1032 / 2 = 516 pixels.
    case COMPRESSION_PIXARLOG: return DataFloor{width * height, kDeflateMaxRatio / 2};
    // NeXT codes each row on its own, starting with a byte of its own: a run byte stands for at
    // most 63 pixels, and a literal span of no bytes (5 bytes: code, offset, length) leaves a
    // row of any width white. Each row takes at least the fewer of 5 bytes and one byte per 63
    // pixels: a byte stands for at most 63 pixels of a row up to 315 pixels wide, and for a fifth
    // of a row beyond, so the bound is in rows, not in a fixed number of pixels a byte.
    case COMPRESSION_NEXT: {
      constexpr std::uint64_t kEmptySpanBytes = 5;
      constexpr std::uint64_t kRunPixels = 63;
      const std::uint64_t runs = (coded_width + kRunPixels - 1) / kRunPixels;
      return DataFloor{height * std::min(kEmptySpanBytes, runs), 1};
    }
    default: return std::nullopt;
  }
}

bool read_direct(TIFF* tif, const Layout& layout, RgbaImage& image) {
  const std::size_t pixel_bytes = layout.chunk_samples() * layout.bits / 8;
  if (TIFFIsTiled(tif)) {
    std::uint32_t tile_w = 0;
    std::uint32_t tile_h = 0;
    if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_w) != 1 ||
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_h) != 1 || tile_w == 0 || tile_h == 0) {
      return false;
    }
    const tmsize_t tile_size = TIFFTileSize(tif);
    const std::size_t stride = static_cast<std::size_t>(tile_w) * pixel_bytes;
    if (tile_size <= 0 || static_cast<std::uint64_t>(tile_size) < stride * tile_h) return false;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_size));
    for (std::uint16_t plane = 0; plane < layout.planes(); ++plane) {
      for (std::uint32_t y = 0; y < layout.height; y += tile_h) {
        for (std::uint32_t x = 0; x < layout.width; x += tile_w) {
          const ttile_t index = TIFFComputeTile(tif, x, y, 0, plane);
          if (TIFFReadEncodedTile(tif, index, tile.data(), tile_size) < 0) return false;
          const std::size_t cols = std::min(tile_w, layout.width - x);
          const std::size_t rows = std::min(tile_h, layout.height - y);
          put_samples(layout, plane, tile.data(), stride, x, y, cols, rows, image);
        }
      }
    }
    return true;
  }
  const std::uint32_t rows_per_strip =
      std::min(field_or<std::uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, layout.height), layout.height);
  if (rows_per_strip == 0) return false;
  const std::size_t stride = static_cast<std::size_t>(layout.width) * pixel_bytes;
  if (static_cast<std::uint64_t>(TIFFScanlineSize64(tif)) != stride) return false;
  std::vector<std::uint8_t> strip(stride * rows_per_strip);
  for (std::uint16_t plane = 0; plane < layout.planes(); ++plane) {
    for (std::uint32_t y = 0; y < layout.height; y += rows_per_strip) {
      const std::size_t rows = std::min(rows_per_strip, layout.height - y);
      const tstrip_t index = TIFFComputeStrip(tif, y, plane);
      const tmsize_t got = TIFFReadEncodedStrip(tif, index, strip.data(),
                                                static_cast<tmsize_t>(stride * rows));
      if (got < 0 || static_cast<std::size_t>(got) < stride * rows) return false;
      put_samples(layout, plane, strip.data(), stride, 0, y, layout.width, rows, image);
    }
  }
  return true;
}

// libtiff's conversion writes packed ABGR words; in memory on a little-endian machine that is
// r, g, b, a already.
bool read_through_libtiff(TIFF* tif, RgbaImage& image) {
  auto* raster = reinterpret_cast<std::uint32_t*>(image.pixels.data());
  if (!TIFFReadRGBAImageOriented(tif, static_cast<std::uint32_t>(image.width),
                                 static_cast<std::uint32_t>(image.height), raster,
                                 ORIENTATION_TOPLEFT, 1)) {
    return false;
  }
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < image.width * image.height; ++i) {
      const std::uint32_t v = raster[i];
      std::uint8_t* out = image.pixels.data() + i * 4;
      out[0] = TIFFGetR(v);
      out[1] = TIFFGetG(v);
      out[2] = TIFFGetB(v);
      out[3] = TIFFGetA(v);
    }
  }
  return true;
}

}  // namespace

std::optional<RgbaImage> decode_tiff(Bytes bytes) {
  Source source{bytes};
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
  // No single allocation of libtiff's beyond the size of the largest accepted picture.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxPixels * 4));
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "rm", &source, read_proc,
                                                          write_proc, seek_proc, close_proc,
                                                          size_proc, nullptr, nullptr,
                                                          options.get()));
  if (!tif) return std::nullopt;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0) {
    return std::nullopt;
  }
  if (!within_pixel_limit(width, height)) return std::nullopt;
  const auto compression = field_or<std::uint16_t>(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  // A scheme libtiff cannot decode fails only when the first strip is read, long after the
  // picture is allocated.
  if (TIFFIsCODECConfigured(compression) != 1) return std::nullopt;
  const auto samples = field_or<std::uint16_t>(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
  const auto bits = field_or<std::uint16_t>(tif.get(), TIFFTAG_BITSPERSAMPLE, 1);
  if (samples == 0 || samples > 256 || bits == 0 || bits > 64) return std::nullopt;
  std::uint32_t coded_width = width;
  if (TIFFIsTiled(tif.get())) {
    if (!tiles_fit(tif.get(), width, height)) return std::nullopt;
    TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &coded_width);
  }
  if (const std::optional<DataFloor> floor =
          data_floor(compression, width, height, bits, samples, coded_width)) {
    if (!data_can_hold(floor->units, bytes.size(), floor->units_per_byte)) return std::nullopt;
  }
  std::optional<RgbaImage> image = new_image(width, height);
  if (!image) return std::nullopt;
  const std::optional<Layout> layout = direct_layout(tif.get(), width, height);
  const bool ok = layout ? read_direct(tif.get(), *layout, *image) : read_through_libtiff(tif.get(), *image);
  if (!ok) return std::nullopt;
  return image;
}

bool tiff_signature(Bytes leading) {
  using namespace std::string_view_literals;
  return starts_with(leading, "MM\x00\x2a"sv) || starts_with(leading, "II\x2a\x00"sv);
}

// The byte order alone: libtiff reads the rest (BigTIFF's version number too).
bool tiff_head_can_decode(Bytes head) { return starts_with(head, "II") || starts_with(head, "MM"); }

}  // namespace lineweave::decode::detail
