// The PNG intake against its floor: a 2.5-megapixel RGB photo (large_chelsea_4x.png tiled up to
// size), written here with libpng at zlib's highest level and adaptive row filters, then timed in
// one run as
//   inflate_alone    zlib's inflate of the concatenated IDAT data alone into one buffer: no
//                    chunk parsing, no CRC, no unfiltering, the least any decoder on zlib does,
//   inflate_by_rows  the same, one inflate call per filtered row as libpng makes them,
//   inflate_unfilter inflate_alone, then the row filters undone in plain scalar C++ (checked
//                    against libpng's rows), to weigh libpng's own unfiltering,
//   intake           lineweave's decode of the PNG bytes to RGBA (libpng behind it),
//   libpng_*         the intake's libpng calls with one piece of work left out, to see what each
//                    piece costs (none of them is a way the intake may take),
//   spng*            libspng's decode of the same bytes (when libspng-dev is installed),
//   stb_image        stb_image's PNG decoder, which has an inflate of its own,
//   trace_binary     a black-and-white conversion of the decoded picture with the default
//                    options, for scale.
// Before timing, libspng's and stb_image's pixels are compared with the intake's on every PNG of
// the test pictures (testdata/) and of the intake's test fixtures, and the result is printed. At the
// end a Markdown table gives the median of each over the repetitions, per megapixel and against
// inflate_alone. Other work on the machine shows less when the runs are interleaved:
//   png_intake_bench --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>
#ifdef LINEWEAVE_BENCH_SPNG
#include <spng.h>
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_THREAD_LOCALS
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "converter/convert.hpp"
#include "decode/decode.hpp"
#include "support/conversion.hpp"
#include "support/pictures.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lineweave::decode::Format;
using lineweave::decode::RgbaImage;

constexpr double kMegapixels = 2.5;

// --- The test picture -------------------------------------------------------------------------

void append_bytes(png_structp png, png_bytep data, std::size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void flush_nothing(png_structp) {}

// The RGB of picture as a PNG at zlib level 9; libpng picks each row's filter.
Bytes encode_rgb_png(const huemesh::ColorImage& picture) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    throw std::runtime_error("cannot write the test PNG");
  }
  png_set_write_fn(png, &out, append_bytes, flush_nothing);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(picture.width * 3);
  for (std::size_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* p = picture.pixels.data() + y * picture.width * 4;
    for (std::size_t x = 0; x < picture.width; ++x) std::memcpy(&row[x * 3], p + x * 4, 3);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct TestPng {
  Bytes file;
  Bytes idat;  // the zlib stream: every IDAT chunk's data, in order
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t filtered_size = 0;  // height * (1 + 3 * width), what inflate yields
  std::size_t rows_by_filter[5] = {0, 0, 0, 0, 0};  // none, sub, up, average, Paeth
};

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

const TestPng& test_png() {
  static const TestPng png = [] {
    TestPng t;
    const huemesh::ColorImage picture = bench::picture_at_megapixels(
        bench::load_picture("large_chelsea_4x.png"), kMegapixels);
    t.file = encode_rgb_png(picture);
    t.width = picture.width;
    t.height = picture.height;
    t.filtered_size = t.height * (1 + 3 * t.width);
    for (std::size_t pos = 8; pos + 12 <= t.file.size();) {
      const std::size_t length = be32(&t.file[pos]);
      if (std::memcmp(&t.file[pos + 4], "IDAT", 4) == 0) {
        t.idat.insert(t.idat.end(), t.file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                      t.file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
      }
      pos += 12 + length;
    }
    Bytes filtered(t.filtered_size);
    uLongf size = filtered.size();
    if (uncompress(filtered.data(), &size, t.idat.data(), t.idat.size()) != Z_OK) {
      throw std::runtime_error("the test PNG does not inflate");
    }
    for (std::size_t y = 0; y < t.height; ++y) {
      const std::uint8_t filter = filtered[y * (1 + 3 * t.width)];
      if (filter < 5) ++t.rows_by_filter[filter];
    }
    return t;
  }();
  return png;
}

// Time per megapixel is left to the summary table.
void set_counters(benchmark::State& state, std::size_t pixels) {
  state.counters["MP"] = static_cast<double>(pixels) / 1e6;
}

// --- What is timed ----------------------------------------------------------------------------

void BM_Intake(benchmark::State& state) {
  const TestPng& t = test_png();
  for (auto _ : state) {
    std::optional<RgbaImage> image = lineweave::decode::decode(t.file, Format::Png);
    if (!image) {
      state.SkipWithError("the intake refused the test PNG");
      break;
    }
    benchmark::DoNotOptimize(image->pixels.data());
  }
  set_counters(state, t.width * t.height);
}

// Starts z on the test PNG's IDAT data.
void start_inflate(z_stream& z, const TestPng& t) {
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit");
  z.next_in = const_cast<Bytef*>(t.idat.data());
  z.avail_in = static_cast<uInt>(t.idat.size());
}

// Inflates the test PNG's IDAT data into out in one call; false unless it fills out exactly.
bool inflate_all(const TestPng& t, Bytes& out) {
  z_stream z{};
  start_inflate(z, t);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return status == Z_STREAM_END && z.avail_out == 0;
}

void BM_InflateAlone(benchmark::State& state) {
  const TestPng& t = test_png();
  Bytes out(t.filtered_size);
  for (auto _ : state) {
    if (!inflate_all(t, out)) {
      state.SkipWithError("inflate did not yield the filtered rows");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  set_counters(state, t.width * t.height);
}

void BM_InflateByRows(benchmark::State& state) {
  const TestPng& t = test_png();
  Bytes out(t.filtered_size);
  const std::size_t row = 1 + 3 * t.width;
  for (auto _ : state) {
    z_stream z{};
    start_inflate(z, t);
    int status = Z_OK;
    for (std::size_t y = 0; y < t.height && status == Z_OK; ++y) {
      z.next_out = out.data() + y * row;
      z.avail_out = static_cast<uInt>(row);
      status = inflate(&z, Z_SYNC_FLUSH);
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || z.avail_out != 0) {
      state.SkipWithError("inflate did not yield the filtered rows");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  set_counters(state, t.width * t.height);
}

// Undoes the row filters of `height` rows of `rowbytes` bytes, each after its filter byte, in
// place; bpp bytes a pixel. False on an unknown filter.
bool unfilter(std::uint8_t* rows, std::size_t height, std::size_t rowbytes, std::size_t bpp) {
  const std::uint8_t* prev = nullptr;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* line = rows + y * (rowbytes + 1);
    const std::uint8_t type = line[0];
    std::uint8_t* cur = line + 1;
    switch (type) {
      case 0:
        break;
      case 1:
        for (std::size_t i = bpp; i < rowbytes; ++i) {
          cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - bpp]);
        }
        break;
      case 2:
        if (prev != nullptr) {
          for (std::size_t i = 0; i < rowbytes; ++i) {
            cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
          }
        }
        break;
      case 3:
        for (std::size_t i = 0; i < rowbytes; ++i) {
          const unsigned a = i >= bpp ? cur[i - bpp] : 0;
          const unsigned b = prev != nullptr ? prev[i] : 0;
          cur[i] = static_cast<std::uint8_t>(cur[i] + ((a + b) >> 1));
        }
        break;
      case 4:
        for (std::size_t i = 0; i < rowbytes; ++i) {
          const int a = i >= bpp ? cur[i - bpp] : 0;
          const int b = prev != nullptr ? prev[i] : 0;
          const int c = i >= bpp && prev != nullptr ? prev[i - bpp] : 0;
          const int pa = std::abs(b - c);
          const int pb = std::abs(a - c);
          const int pc = std::abs(a + b - 2 * c);
          const int p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          cur[i] = static_cast<std::uint8_t>(cur[i] + p);
        }
        break;
      default:
        return false;
    }
    prev = cur;
  }
  return true;
}

// Inflates the test PNG's rows into filtered (of filtered_size bytes) and undoes their filters
// there; false when either fails.
bool inflate_and_unfilter(const TestPng& t, Bytes& filtered) {
  return inflate_all(t, filtered) && unfilter(filtered.data(), t.height, 3 * t.width, 3);
}

// libpng as the intake calls it, with switches that leave out one piece of work each.
struct LibpngWay {
  bool to_rgba = true;         // the intake's transforms to RGBA; off: the rows as stored (RGB)
  bool check_crc = true;       // off: no chunk CRC computed or checked
  bool check_adler = true;     // off: zlib skips the stream's Adler-32
};

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void read_from(png_structp png, png_bytep out, std::size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

bool read_with_libpng(const Bytes& file, LibpngWay way, Bytes& pixels,
                      std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{file.data(), file.size(), 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, read_from);
  if (!way.check_crc) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  if (!way.check_adler) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (way.to_rgba) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowbytes = png_get_rowbytes(png, info);
  pixels.resize(rowbytes * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowbytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return width > 0;
}

void BM_Libpng(benchmark::State& state, LibpngWay way) {
  const TestPng& t = test_png();
  for (auto _ : state) {
    Bytes pixels;
    std::vector<png_bytep> rows;
    if (!read_with_libpng(t.file, way, pixels, rows)) {
      state.SkipWithError("libpng refused the test PNG");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  set_counters(state, t.width * t.height);
}

void BM_InflateUnfilter(benchmark::State& state) {
  const TestPng& t = test_png();
  Bytes filtered(t.filtered_size);
  {
    Bytes libpng_rows;
    std::vector<png_bytep> rows;
    read_with_libpng(t.file, LibpngWay{.to_rgba = false}, libpng_rows, rows);
    const bool ok = inflate_and_unfilter(t, filtered);
    Bytes packed;
    for (std::size_t y = 0; y < t.height && ok; ++y) {
      const auto begin =
          filtered.begin() + static_cast<std::ptrdiff_t>(y * (1 + 3 * t.width) + 1);
      packed.insert(packed.end(), begin, begin + static_cast<std::ptrdiff_t>(3 * t.width));
    }
    if (packed != libpng_rows) {
      state.SkipWithError("the plain unfilter does not give libpng's rows");
      return;
    }
  }
  for (auto _ : state) {
    if (!inflate_and_unfilter(t, filtered)) {
      state.SkipWithError("inflate or unfilter failed");
      break;
    }
    benchmark::DoNotOptimize(filtered.data());
  }
  set_counters(state, t.width * t.height);
}

#ifdef LINEWEAVE_BENCH_SPNG
// libspng's whole decode to 8-bit RGBA, tRNS made alpha (or to the rows as stored, fmt
// SPNG_FMT_PNG); absent when it refuses the data.
std::optional<RgbaImage> decode_with_spng(const std::uint8_t* data, std::size_t size,
                                          int ctx_flags = 0, int fmt = SPNG_FMT_RGBA8) {
  spng_ctx* ctx = spng_ctx_new(ctx_flags);
  if (ctx == nullptr) throw std::bad_alloc();
  std::optional<RgbaImage> image;
  spng_ihdr ihdr{};
  std::size_t bytes = 0;
  if (spng_set_png_buffer(ctx, data, size) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      spng_decoded_image_size(ctx, fmt, &bytes) == 0) {
    RgbaImage out;
    out.width = ihdr.width;
    out.height = ihdr.height;
    out.pixels.resize(bytes);
    const int flags = fmt == SPNG_FMT_RGBA8 ? SPNG_DECODE_TRNS : 0;
    if (spng_decode_image(ctx, out.pixels.data(), bytes, fmt, flags) == 0) {
      image = std::move(out);
    }
  }
  spng_ctx_free(ctx);
  return image;
}

void BM_Spng(benchmark::State& state, int ctx_flags, int fmt) {
  const TestPng& t = test_png();
  for (auto _ : state) {
    std::optional<RgbaImage> image =
        decode_with_spng(t.file.data(), t.file.size(), ctx_flags, fmt);
    if (!image) {
      state.SkipWithError("libspng refused the test PNG");
      break;
    }
    benchmark::DoNotOptimize(image->pixels.data());
  }
  set_counters(state, t.width * t.height);
}
#endif

// stb_image's PNG decoder (its own inflate, not zlib) to 8-bit RGBA; absent when it refuses.
std::optional<RgbaImage> decode_with_stb(const std::uint8_t* data, std::size_t size) {
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height,
                                          &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  RgbaImage image;
  image.width = static_cast<std::size_t>(width);
  image.height = static_cast<std::size_t>(height);
  image.pixels.assign(pixels, pixels + image.width * image.height * 4);
  stbi_image_free(pixels);
  return image;
}

void BM_Stb(benchmark::State& state) {
  const TestPng& t = test_png();
  for (auto _ : state) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(t.file.data(), static_cast<int>(t.file.size()),
                                            &width, &height, &channels, 4);
    if (pixels == nullptr) {
      state.SkipWithError("stb_image refused the test PNG");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  set_counters(state, t.width * t.height);
}

void BM_TraceBinary(benchmark::State& state) {
  const TestPng& t = test_png();
  std::optional<RgbaImage> image = lineweave::decode::decode(t.file, Format::Png);
  if (!image) {
    state.SkipWithError("the intake refused the test PNG");
    return;
  }
  const huemesh::ColorImage picture{std::move(image->pixels), image->width, image->height};
  lineweave::ConvertOptions options;
  options.colormode = lineweave::ColorMode::Binary;
  bench::measure_conversions(state, picture, options);
  state.counters.erase("s_per_MP");
  state.counters.erase("heap_B_per_px");
  state.counters.erase("rss_B_per_px");
  set_counters(state, t.width * t.height);
}

// --- libspng against the intake on the test pictures ------------------------------------------

std::vector<std::filesystem::path> png_pictures() {
  std::vector<std::filesystem::path> files;
  for (const char* dir : {LINEWEAVE_TESTDATA_DIR, LINEWEAVE_DECODE_FIXTURES_DIR}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".png") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

using Decoder = std::optional<RgbaImage> (*)(const std::uint8_t*, std::size_t);

// Prints one line per picture; true when the decoder and the intake agree on all of them (the
// same pixels, or both refusing).
bool compare_with_intake(const char* name, Decoder decoder) {
  bool all_same = true;
  std::printf("%s against the intake, pixel for pixel:\n", name);
  for (const auto& path : png_pictures()) {
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<RgbaImage> ours = lineweave::decode::decode(file, Format::Png);
    const std::optional<RgbaImage> theirs = decoder(file.data(), file.size());
    const char* verdict = "identical";
    if (ours.has_value() != theirs.has_value()) {
      verdict = ours ? "it refuses, the intake decodes" : "the intake refuses, it decodes";
    } else if (!ours) {
      verdict = "both refuse";
    } else if (ours->width != theirs->width || ours->height != theirs->height) {
      verdict = "different sizes";
    } else if (ours->pixels != theirs->pixels) {
      verdict = "different pixels";
    }
    const bool same =
        std::strcmp(verdict, "identical") == 0 || std::strcmp(verdict, "both refuse") == 0;
    all_same = all_same && same;
    std::printf("  %-26s %s\n", path.filename().c_str(), verdict);
  }
  std::printf("  => %s\n\n", all_same ? "agrees on every picture" : "DIFFERS");
  return all_same;
}

// --- The summary table ------------------------------------------------------------------------

// Keeps the median of each benchmark's repetitions as the console shows them.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text, so that a saved run reads as it does on the terminal.
  SummaryReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // One row per name, in the order given (the runs may have been interleaved).
  void print_table(const std::vector<std::string>& names, double megapixels) const {
    const auto inflate = medians_.find("png/inflate_alone");
    const double inflate_ms = inflate != medians_.end() ? inflate->second : 0.0;
    std::printf("\n| step | ms | ms/MP | x inflate alone |\n| --- | ---: | ---: | ---: |\n");
    for (const std::string& name : names) {
      const auto it = medians_.find(name);
      if (it == medians_.end()) continue;
      std::printf("| %s | %.1f | %.1f | %.2f |\n", name.c_str(), it->second,
                  it->second / megapixels, inflate_ms > 0 ? it->second / inflate_ms : 0.0);
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const TestPng& t = test_png();
  std::printf("test PNG: %zu x %zu RGB (%.2f MP), %zu bytes, zlib stream %zu bytes, filtered "
              "rows %zu bytes;\nrows by filter: none %zu, sub %zu, up %zu, average %zu, "
              "Paeth %zu\n\n",
              t.width, t.height, static_cast<double>(t.width * t.height) / 1e6, t.file.size(),
              t.idat.size(), t.filtered_size, t.rows_by_filter[0], t.rows_by_filter[1],
              t.rows_by_filter[2], t.rows_by_filter[3], t.rows_by_filter[4]);
#ifdef LINEWEAVE_BENCH_SPNG
  compare_with_intake("libspng", [](const std::uint8_t* data, std::size_t size) {
    return decode_with_spng(data, size);
  });
#endif
  compare_with_intake("stb_image", decode_with_stb);

  std::vector<std::string> names;
  auto add = [&names](const char* name, auto function, auto... args) {
    names.emplace_back(name);
    benchmark::RegisterBenchmark(name, function, args...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(15)
        ->MinTime(0.2)
        ->ReportAggregatesOnly();
  };
  add("png/inflate_alone", BM_InflateAlone);
  add("png/inflate_by_rows", BM_InflateByRows);
  add("png/inflate_unfilter", BM_InflateUnfilter);
  add("png/intake", BM_Intake);
  add("png/libpng_rows_as_stored", BM_Libpng, LibpngWay{.to_rgba = false});
  add("png/libpng_no_crc", BM_Libpng, LibpngWay{.check_crc = false});
  add("png/libpng_no_adler32", BM_Libpng, LibpngWay{.check_adler = false});
#ifdef LINEWEAVE_BENCH_SPNG
  add("png/spng", BM_Spng, 0, static_cast<int>(SPNG_FMT_RGBA8));
  add("png/spng_rows_as_stored", BM_Spng, 0, static_cast<int>(SPNG_FMT_PNG));
  add("png/spng_no_adler32", BM_Spng, static_cast<int>(SPNG_CTX_IGNORE_ADLER32),
      static_cast<int>(SPNG_FMT_RGBA8));
#endif
  add("png/stb_image", BM_Stb);
  add("png/trace_binary", BM_TraceBinary);

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_table(names, static_cast<double>(t.width * t.height) / 1e6);
  benchmark::Shutdown();
  return 0;
}
