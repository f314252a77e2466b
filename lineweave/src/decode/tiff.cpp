// TIFF through libtiff, first page. Grey, RGB, CMYK and CIE L*a*b* pictures of 8 or 16 bits a
// sample, with their samples side by side or in separate planes, grey and RGB ones with extra
// samples beyond an alpha too, are converted here (16-bit samples keep their high byte; an
// unassociated alpha and the colours under it are kept as stored, where libtiff's conversion
// would premultiply them; an associated alpha is divided out of the colours); every other kind
// (palette, bilevel, fewer bits, YCbCr) goes through libtiff's own RGBA conversion. Every picture
// comes out as displayed, turned and mirrored as its Orientation says.

#include <tiffio.h>

#include <algorithm>
#include <array>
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

// What the colour samples of a picture converted here stand for.
enum class Colours : std::uint8_t { Grey, Rgb, Cmyk, Lab };

struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t samples = 0;  // per pixel
  std::uint16_t bits = 0;     // 8 or 16
  Colours kind = Colours::Grey;
  bool alpha = false;         // the sample after the colour ones
  bool associated = false;    // the colours are premultiplied by the alpha
  bool separate = false;      // one plane per sample (else the samples of a pixel side by side)

  std::uint16_t colours() const {
    switch (kind) {
      case Colours::Grey: return 1;
      case Colours::Cmyk: return 4;
      default: return 3;
    }
  }
  // The samples of one pixel in a decoded strip or tile.
  std::size_t chunk_samples() const { return separate ? 1 : samples; }
  // The planes that are read: the colour ones and the alpha one; further extra samples are
  // never looked at.
  std::uint16_t planes() const {
    return separate ? static_cast<std::uint16_t>(colours() + (alpha ? 1 : 0)) : 1;
  }
  // The i-th plane to read: in order, but an associated alpha first, so that the colours can be
  // divided by it as they come.
  std::uint16_t plane_at(std::uint16_t i) const {
    if (!separate || !associated) return i;
    return i == 0 ? colours() : static_cast<std::uint16_t>(i - 1);
  }
};

// Whether a picture of `colours` colour samples and at least two more has an alpha, decided as
// libtiff's own conversion decides it for RGB: the first extra sample is alpha when ExtraSamples
// calls it associated or unassociated alpha, or leaves it unspecified (libtiff lists the samples
// that a file's ExtraSamples leaves out as unspecified ones); with no extra sample listed only
// the colours are shown. Absent where there are more extra samples than samples beyond the
// colour ones.
std::optional<bool> extra_samples_have_alpha(TIFF* tif, std::uint16_t samples,
                                             std::uint16_t colours) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  if (TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1) count = 0;
  if (count > samples - colours) return std::nullopt;
  if (count == 0 || kinds == nullptr) return false;
  return kinds[0] == EXTRASAMPLE_UNSPECIFIED || kinds[0] == EXTRASAMPLE_ASSOCALPHA ||
         kinds[0] == EXTRASAMPLE_UNASSALPHA;
}

// Whether ExtraSamples calls the first extra sample associated alpha (colours premultiplied);
// an unassociated or unspecified one, or none listed, leaves the colours as they are.
bool alpha_is_associated(TIFF* tif) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  return TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) == 1 && count > 0 &&
         kinds != nullptr && kinds[0] == EXTRASAMPLE_ASSOCALPHA;
}

// The layout when this file converts the picture itself; absent for libtiff's conversion.
std::optional<Layout> direct_layout(TIFF* tif, std::uint32_t width, std::uint32_t height) {
  Layout layout{width, height};
  layout.samples = field_or<std::uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  layout.bits = field_or<std::uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  const auto photometric = field_or<std::uint16_t>(tif, TIFFTAG_PHOTOMETRIC, 0xffff);
  const auto planar = field_or<std::uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const auto format = field_or<std::uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  // Lab's a* and b* are signed whatever SampleFormat says: a file may call its samples signed.
  const bool signed_lab = photometric == PHOTOMETRIC_CIELAB && format == SAMPLEFORMAT_INT;
  if ((planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) ||
      (format != SAMPLEFORMAT_UINT && !signed_lab)) {
    return std::nullopt;
  }
  layout.separate = planar == PLANARCONFIG_SEPARATE;
  if (layout.bits != 8 && layout.bits != 16) return std::nullopt;
  if (photometric == PHOTOMETRIC_MINISBLACK) {
    layout.kind = Colours::Grey;
  } else if (photometric == PHOTOMETRIC_RGB && layout.samples >= 3) {
    layout.kind = Colours::Rgb;
  } else if (photometric == PHOTOMETRIC_SEPARATED && layout.samples >= 4 &&
             field_or<std::uint16_t>(tif, TIFFTAG_INKSET, INKSET_CMYK) == INKSET_CMYK) {
    // Samples after the four inks are never looked at (libtiff's conversion ignored them too).
    layout.kind = Colours::Cmyk;
    return layout;
  } else if (photometric == PHOTOMETRIC_CIELAB && layout.samples == 3) {
    layout.kind = Colours::Lab;
    return layout;
  } else {
    return std::nullopt;
  }
  const std::uint16_t colours = layout.colours();
  if (layout.samples <= colours + 1) {
    // A sample after the colours is alpha whatever ExtraSamples says, as libtiff takes a fourth
    // RGB one too.
    layout.alpha = layout.samples > colours;
  } else {
    const std::optional<bool> alpha = extra_samples_have_alpha(tif, layout.samples, colours);
    if (!alpha) return std::nullopt;
    layout.alpha = *alpha;
  }
  layout.associated = layout.alpha && alpha_is_associated(tif);
  return layout;
}

// A colour sample premultiplied by an associated alpha, the alpha divided out at the samples' own
// precision (`max` 255 or 65535) to the nearest level, at most max (a file may store more than
// its alpha), and its top 8 bits kept, as a 16-bit sample keeps its high byte. With alpha 0
// nothing can be divided out and the sample stays as stored (0 in a well-made file). Wide holds
// 2 × max × max: 32 bits for 8-bit samples, 64 for 16-bit ones.
template <class Wide>
std::uint8_t unpremultiplied(unsigned colour, unsigned alpha, unsigned max, unsigned shift) {
  if (alpha == max || alpha == 0) return static_cast<std::uint8_t>(colour >> shift);
  const Wide nearest = (2 * Wide{colour} * max + alpha) / (2 * Wide{alpha});
  return static_cast<std::uint8_t>(std::min<Wide>(nearest, max) >> shift);
}

// Puts one pixel of a picture with associated alpha, from its samples at p (the whole pixel, or
// with separate planes sample `plane`). The alpha plane comes first (Layout::plane_at): it leaves
// the alpha's high byte in out[3] and its low byte in out[2], where the colour planes find them;
// the last colour plane overwrites out[2].
void put_associated(const Layout& layout, std::uint16_t plane, const std::uint8_t* p,
                    std::uint8_t* out) {
  const bool wide = layout.bits == 16;
  const unsigned max = wide ? 65535 : 255;
  const unsigned shift = wide ? 8 : 0;
  auto unpremultiply = [&](unsigned colour, unsigned alpha) {
    return wide ? unpremultiplied<std::uint64_t>(colour, alpha, max, shift)
                : unpremultiplied<std::uint32_t>(colour, alpha, max, shift);
  };
  auto sample = [&](std::size_t s) -> unsigned {
    if (!wide) return p[s];
    std::uint16_t v = 0;
    std::memcpy(&v, p + s * 2, 2);
    return v;
  };
  const std::uint16_t colours = layout.colours();
  if (!layout.separate) {
    const unsigned alpha = sample(colours);
    for (std::uint16_t c = 0; c < 3; ++c) {
      out[c] = unpremultiply(sample(colours == 1 ? 0 : c), alpha);
    }
    out[3] = static_cast<std::uint8_t>(alpha >> shift);
  } else if (plane == colours) {
    const unsigned alpha = sample(0);
    out[3] = static_cast<std::uint8_t>(alpha >> shift);
    out[2] = static_cast<std::uint8_t>(alpha & 0xff);
  } else {
    const unsigned alpha = wide ? (unsigned{out[3]} << 8 | out[2]) : out[3];
    const std::uint8_t v = unpremultiply(sample(0), alpha);
    if (colours == 1) {
      out[0] = out[1] = out[2] = v;
    } else {
      out[plane] = v;
    }
  }
}

// Converts `rows` rows of `cols` pixels of decoded samples (rows `in_stride` bytes apart) into
// the picture at (x0, y0): all samples of each pixel, or with separate planes sample `plane`.
// The samples are put as they are, but for an associated alpha divided out: CMYK's four inks fill
// a pixel's four bytes, and CMYK and Lab are converted by finish_colours once every plane is in.
void put_samples(const Layout& layout, std::uint16_t plane, const std::uint8_t* in,
                 std::size_t in_stride, std::size_t x0, std::size_t y0, std::size_t cols,
                 std::size_t rows, RgbaImage& image) {
  const std::size_t bytes = layout.bits / 8;
  // The high byte of a native-order 16-bit sample.
  const std::size_t high = (bytes == 2 && std::endian::native == std::endian::little) ? 1 : 0;
  const std::size_t step = layout.chunk_samples() * bytes;
  // Each kind of chunk has a loop of its own, every choice made before it.
  auto each_pixel = [&](auto put) {
    for (std::size_t y = 0; y < rows; ++y) {
      const std::uint8_t* p = in + y * in_stride + high;
      std::uint8_t* out = image.pixels.data() + ((y0 + y) * image.width + x0) * 4;
      for (std::size_t x = 0; x < cols; ++x, p += step, out += 4) put(p, out);
    }
  };
  const bool grey = layout.kind == Colours::Grey;
  if (layout.associated) {
    each_pixel([&](const std::uint8_t* p, std::uint8_t* out) {
      put_associated(layout, plane, p - high, out);
    });
  } else if (layout.separate) {
    // Sample `plane` of each pixel; the first plane also sets the alpha of a picture without.
    const bool opaque = plane == 0 && !layout.alpha;
    if (plane >= layout.colours()) {
      each_pixel([](const std::uint8_t* p, std::uint8_t* out) { out[3] = p[0]; });
    } else if (grey) {
      each_pixel([opaque](const std::uint8_t* p, std::uint8_t* out) {
        out[0] = out[1] = out[2] = p[0];
        if (opaque) out[3] = 255;
      });
    } else {
      each_pixel([opaque, plane](const std::uint8_t* p, std::uint8_t* out) {
        if (opaque) out[3] = 255;
        out[plane] = p[0];
      });
    }
  } else if (grey) {
    if (layout.alpha) {
      each_pixel([bytes](const std::uint8_t* p, std::uint8_t* out) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = p[bytes];
      });
    } else {
      each_pixel([](const std::uint8_t* p, std::uint8_t* out) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = 255;
      });
    }
  } else if (layout.alpha || layout.kind == Colours::Cmyk) {
    each_pixel([bytes](const std::uint8_t* p, std::uint8_t* out) {
      out[0] = p[0];
      out[1] = p[bytes];
      out[2] = p[2 * bytes];
      out[3] = p[3 * bytes];
    });
  } else {
    each_pixel([bytes](const std::uint8_t* p, std::uint8_t* out) {
      out[0] = p[0];
      out[1] = p[bytes];
      out[2] = p[2 * bytes];
      out[3] = 255;
    });
  }
}

// sRGB's transfer curve at the middle of every step between levels: level n + 1 is reached where
// a linear value reaches step n. Held as fifth powers of the linear values, so that the curve's
// power of 12/5 takes products alone: every platform finds the same levels (no libm pow, whose
// last bit differs between libraries). Above the straight part (below encoded 0.04045) an
// encoded value e stands for linear ((e + 0.055) / 1.055)^(12/5), whose fifth power is the 12th
// power of the base.
constexpr std::array<double, 255> kSrgbStepsToTheFifth = [] {
  std::array<double, 255> steps{};
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const double encoded = (static_cast<double>(n) + 0.5) / 255.0;
    if (encoded <= 0.04045) {
      const double linear = encoded / 12.92;
      const double squared = linear * linear;
      steps[n] = squared * squared * linear;
    } else {
      const double base = (encoded + 0.055) / 1.055;
      const double squared = base * base;
      const double fourth = squared * squared;
      steps[n] = fourth * fourth * fourth;
    }
  }
  return steps;
}();

// The nearest sRGB level of a linear value (0 below 0, 255 above 1).
std::uint8_t srgb_level(double linear) {
  const double squared = linear * linear;
  const double fifth = squared * squared * linear;
  return static_cast<std::uint8_t>(
      std::upper_bound(kSrgbStepsToTheFifth.begin(), kSrgbStepsToTheFifth.end(), fifth) -
      kSrgbStepsToTheFifth.begin());
}

// CIE's inverse of f, from f(t) back to t = X / Xw (or Y / Yw, Z / Zw): the cube above 6/29, the
// straight line below.
double lab_f_inverse(double f) {
  return f > 6.0 / 29.0 ? f * f * f : (f - 4.0 / 29.0) * (108.0 / 841.0);
}

// From XYZ relative to D50's white (1, 1, 1 for white) to linear sRGB: sRGB's matrix (its
// primaries and D65 white) after a Bradford adaptation from D50 (ICC's 0.9642, 1, 0.8249) to
// D65, its columns scaled by D50's white. Each row adds up to 1, so a channel is written as Y plus
// the row's weights of X - Y and Z - Y: white comes out 1, 1, 1 and a grey (X = Y = Z) exactly
// grey, whatever the rounding of the weights.
struct LinearSrgbRow {
  double x_minus_y;
  double z_minus_y;
};
constexpr LinearSrgbRow kRelativeXyzToLinearSrgb[3] = {
    {3.021982492397141, -0.40477353339886607},
    {-0.9437093077406675, 0.027579210967080322},
    {0.0693876191869263, 1.159606254266277},
};

// A pixel of TIFF's CIE L*a*b* (L* from 0 to 100 as 0 to 255, a* and b* as signed bytes; D50 its
// white, as Adobe's notes on TIFF say and libtiff assumes) in place as sRGB, alpha 255. The CIE
// formulas in plain double arithmetic in a fixed order (built without contraction): the same
// levels on every platform.
void lab_to_srgb(std::uint8_t* pixel) {
  const double l = static_cast<double>(pixel[0]) * 100.0 / 255.0;
  const double a = static_cast<std::int8_t>(pixel[1]);
  const double b = static_cast<std::int8_t>(pixel[2]);
  const double fy = (l + 16.0) / 116.0;
  const double y = lab_f_inverse(fy);
  const double x = lab_f_inverse(fy + a / 500.0);
  const double z = lab_f_inverse(fy - b / 200.0);
  for (int c = 0; c < 3; ++c) {
    const LinearSrgbRow& row = kRelativeXyzToLinearSrgb[c];
    pixel[c] = srgb_level(y + row.x_minus_y * (x - y) + row.z_minus_y * (z - y));
  }
  pixel[3] = 255;
}

// Turns the samples put_samples left into RGBA where they are not RGBA yet: CMYK's inks and Lab.
// Kept out of decode_tiff: inlined there, GCC 12 took the loop for a cold one and divided by 255
// with a division instruction, most of the loop's time.
[[gnu::noinline]] void finish_colours(const Layout& layout, RgbaImage& image) {
  std::uint8_t* const end = image.pixels.data() + image.pixels.size();
  if (layout.kind == Colours::Cmyk) {
    for (std::uint8_t* p = image.pixels.data(); p != end; p += 4) {
      const std::uint8_t black = p[3];
      p[0] = cmyk_to_rgb_level(p[0], black);
      p[1] = cmyk_to_rgb_level(p[1], black);
      p[2] = cmyk_to_rgb_level(p[2], black);
      p[3] = 255;
    }
  } else if (layout.kind == Colours::Lab) {
    for (std::uint8_t* p = image.pixels.data(); p != end; p += 4) lab_to_srgb(p);
  }
}

// The picture as displayed from the picture as stored (row 0 first, column 0 leftmost), as the
// Orientation tag places stored row 0 and column 0: 1 at the top and left (as stored), 2 top and
// right, 3 bottom and right, 4 bottom and left; and with rows and columns swapped, 5 at the left
// and top, 6 right and top, 7 right and bottom, 8 left and bottom. 2 to 4 are mirrored in place;
// 5 to 8 are copied into a new picture of the swapped size, in blocks that keep both pictures'
// rows in the cache.
void orient(std::uint16_t orientation, RgbaImage& image) {
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  std::uint8_t* const pixels = image.pixels.data();
  switch (orientation) {
    case ORIENTATION_TOPRIGHT:
      mirror_rows(image);
      return;
    case ORIENTATION_BOTRIGHT:
      for (std::size_t i = 0; i < w * h / 2; ++i) {
        std::swap_ranges(pixels + i * 4, pixels + i * 4 + 4, pixels + (w * h - 1 - i) * 4);
      }
      return;
    case ORIENTATION_BOTLEFT:
      for (std::size_t y = 0; y < h / 2; ++y) {
        std::swap_ranges(pixels + y * w * 4, pixels + (y + 1) * w * 4,
                         pixels + (h - 1 - y) * w * 4);
      }
      return;
    case ORIENTATION_LEFTTOP:
    case ORIENTATION_RIGHTTOP:
    case ORIENTATION_RIGHTBOT:
    case ORIENTATION_LEFTBOT: {
      // Stored (x, y) goes to displayed (y, x), its coordinates counted from the far side where
      // stored row 0 is at the right (6, 7) or stored column 0 at the bottom (7, 8).
      const bool from_right = orientation == ORIENTATION_RIGHTTOP ||
                              orientation == ORIENTATION_RIGHTBOT;
      const bool from_bottom = orientation == ORIENTATION_RIGHTBOT ||
                               orientation == ORIENTATION_LEFTBOT;
      std::optional<RgbaImage> shown = new_image(h, w);
      if (!shown) return;  // never: the same pixels, within the limit
      std::uint8_t* const to = shown->pixels.data();
      constexpr std::size_t kBlock = 64;
      for (std::size_t y0 = 0; y0 < h; y0 += kBlock) {
        const std::size_t y1 = std::min(y0 + kBlock, h);
        for (std::size_t x0 = 0; x0 < w; x0 += kBlock) {
          const std::size_t x1 = std::min(x0 + kBlock, w);
          for (std::size_t y = y0; y < y1; ++y) {
            const std::size_t shown_x = from_right ? h - 1 - y : y;
            const std::uint8_t* from = pixels + (y * w + x0) * 4;
            for (std::size_t x = x0; x < x1; ++x, from += 4) {
              const std::size_t shown_y = from_bottom ? w - 1 - x : x;
              std::memcpy(to + (shown_y * h + shown_x) * 4, from, 4);
            }
          }
        }
      }
      image = std::move(*shown);
      return;
    }
    default: return;  // 1, as stored
  }
}

// Whether every strip or tile of an uncompressed picture holds all the bytes of its rows.
// libtiff reads uncompressed data straight from the file, as many bytes as the rows take whatever
// the strip's byte count says, so a short strip would lend its rows the bytes after it (the next
// strip's, or another plane's).
bool uncompressed_strips_whole(TIFF* tif, std::uint32_t height) {
  if (TIFFIsTiled(tif)) {
    const std::uint64_t need = TIFFTileSize64(tif);
    const std::uint32_t count = TIFFNumberOfTiles(tif);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (TIFFGetStrileByteCount(tif, i) < need) return false;
    }
    return need > 0 && count > 0;
  }
  const std::uint32_t rows_per_strip =
      std::min(field_or<std::uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, height), height);
  if (rows_per_strip == 0) return false;
  // The last strip of each plane may hold fewer rows.
  const std::uint32_t strips_per_plane = (height - 1) / rows_per_strip + 1;
  const std::uint64_t full = TIFFVStripSize64(tif, rows_per_strip);
  const std::uint64_t last = TIFFVStripSize64(tif, height - (strips_per_plane - 1) * rows_per_strip);
  const std::uint32_t count = TIFFNumberOfStrips(tif);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t need = i % strips_per_plane == strips_per_plane - 1 ? last : full;
    if (TIFFGetStrileByteCount(tif, i) < need) return false;
  }
  return full > 0 && last > 0 && count > 0;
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
// picture and only the pixel limit applies. The compression codes `coded_rows` rows of
// `coded_width` pixels: the picture's rows, or in a tiled picture every row of every tile (a row
// of the picture crosses as many tiles as fit across it).
std::optional<DataFloor> data_floor(std::uint16_t compression, std::uint64_t width,
                                    std::uint64_t height, std::uint64_t bits,
                                    std::uint64_t samples, std::uint64_t coded_width,
                                    std::uint64_t coded_rows) {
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
      return DataFloor{coded_rows * std::min(kEmptySpanBytes, runs), 1};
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
    for (std::uint16_t i = 0; i < layout.planes(); ++i) {
      const std::uint16_t plane = layout.plane_at(i);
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
  for (std::uint16_t i = 0; i < layout.planes(); ++i) {
    const std::uint16_t plane = layout.plane_at(i);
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
// r, g, b, a already. Asked for the file's own orientation, it leaves the picture as stored
// (orient turns it): libtiff mirrors where it should turn orientations 5 to 8.
bool read_through_libtiff(TIFF* tif, std::uint16_t orientation, RgbaImage& image) {
  auto* raster = reinterpret_cast<std::uint32_t*>(image.pixels.data());
  if (!TIFFReadRGBAImageOriented(tif, static_cast<std::uint32_t>(image.width),
                                 static_cast<std::uint32_t>(image.height), raster,
                                 orientation, 1)) {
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
  std::uint64_t coded_width = width;
  std::uint64_t coded_rows = height;
  if (TIFFIsTiled(tif.get())) {
    if (!tiles_fit(tif.get(), width, height)) return std::nullopt;
    std::uint32_t tile_w = 0;
    std::uint32_t tile_h = 0;
    TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tile_w);
    TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &tile_h);
    // tiles_fit bounds both sides by the picture's (or 512): no product here overflows.
    coded_width = tile_w;
    coded_rows = (width + tile_w - 1) / tile_w * ((height + tile_h - 1) / tile_h) * tile_h;
  }
  if (const std::optional<DataFloor> floor =
          data_floor(compression, width, height, bits, samples, coded_width, coded_rows)) {
    if (!data_can_hold(floor->units, bytes.size(), floor->units_per_byte)) return std::nullopt;
  }
  if (compression == COMPRESSION_NONE && !uncompressed_strips_whole(tif.get(), height)) {
    return std::nullopt;
  }
  const std::optional<Layout> layout = direct_layout(tif.get(), width, height);
  // libtiff's own conversion puts Lab's D50 white through a matrix for D65 with no adaptation
  // (white comes out #FFFCDE): a Lab picture not converted here is refused.
  if (!layout && field_or<std::uint16_t>(tif.get(), TIFFTAG_PHOTOMETRIC, 0xffff) ==
                     PHOTOMETRIC_CIELAB) {
    return std::nullopt;
  }
  const auto orientation =
      field_or<std::uint16_t>(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  std::optional<RgbaImage> image = new_image(width, height);
  if (!image) return std::nullopt;
  if (layout) {
    if (!read_direct(tif.get(), *layout, *image)) return std::nullopt;
    finish_colours(*layout, *image);
  } else if (!read_through_libtiff(tif.get(), orientation, *image)) {
    return std::nullopt;
  }
  orient(orientation, *image);
  return image;
}

bool tiff_signature(Bytes leading) {
  using namespace std::string_view_literals;
  return starts_with(leading, "MM\x00\x2a"sv) || starts_with(leading, "II\x2a\x00"sv);
}

// The byte order alone: libtiff reads the rest (BigTIFF's version number too).
bool tiff_head_can_decode(Bytes head) { return starts_with(head, "II") || starts_with(head, "MM"); }

}  // namespace lineweave::decode::detail
