// Fuzzes whole conversions: a small RGBA picture (from a palette of a few colours, or raw
// pixels) with random options in every mode (colour stacked or cut out, black and white; path
// modes none, polygon and spline; speckle size, colour precision, layer difference, angles,
// length, iterations and path precision, now and then far outside their usual values), then the
// document's text form.
//
// A run ends in a document, in the key-colour failure, or in one of the fatal errors that the
// options make expected: a colour shift of 8 or more, no smoothing passes in spline mode, a path
// precision beyond the number text's range. Anything else aborts: a fatal error on a valid
// picture is a fault too.
//
// Sizes and iterations are bounded so that one input stays fast: at most 40 x 40 pixels, and
// at most 6 smoothing passes when the length threshold lets the point count double each pass.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "converter/convert.hpp"
#include "converter/options.hpp"
#include "converter/random.hpp"
#include "fuzz_input.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/image/color_image.hpp"

namespace {

using lineweave::ColorMode;
using lineweave::ConvertOptions;
using lineweave::HierarchyMode;
using lineweave::fuzz::FuzzInput;

constexpr std::size_t kMaxSide = 40;
constexpr std::string_view kKeyFailure = "unable to find unused color in image to use as key";
constexpr std::string_view kShiftFatal = "assertion failed: is_same_color_a < 8";
constexpr std::string_view kIterationsFatal = "assertion failed: max_iterations > 0";
constexpr std::string_view kPrecisionFatal = "Formatting argument out of range";

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "convert_fuzz: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

double length_threshold(FuzzInput& in) {
  const std::uint8_t b = in.byte();
  switch (b) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    case 3: return 0.0;
    case 4: return -1.0;
    case 5: return 1e-300;
    case 6: return std::numeric_limits<double>::max();
    default: return static_cast<double>(b) / 16.0;
  }
}

ConvertOptions options_from(FuzzInput& in) {
  ConvertOptions o;
  const std::uint8_t modes = in.byte();
  const bool extreme = (modes & 0x40) != 0;
  o.colormode = (modes & 1) != 0 ? ColorMode::Binary : ColorMode::Color;
  o.hierarchical = (modes & 2) != 0 ? HierarchyMode::Cutout : HierarchyMode::Stacked;
  const int mode = (modes >> 2) & 3;
  o.mode = mode == 0 ? huemesh::PathMode::None
                     : mode == 1 ? huemesh::PathMode::Polygon : huemesh::PathMode::Spline;
  if (extreme) {
    const std::uint64_t speckles[] = {0, 1, 65535, 65536, 4294967295ull, 4294967296ull,
                                      std::numeric_limits<std::size_t>::max()};
    o.filter_speckle = speckles[in.byte() % std::size(speckles)];
    o.color_precision = in.i32();
    o.layer_difference = in.i32();
    o.corner_threshold = in.i32();
    o.splice_threshold = in.i32();
  } else {
    o.filter_speckle = in.in_range(0, 8);
    o.color_precision = in.i32_in(1, 9);
    o.layer_difference = in.i32_in(-4, 80);
    o.corner_threshold = in.i32_in(-30, 200);
    o.splice_threshold = in.i32_in(-30, 200);
  }
  o.length_threshold = length_threshold(in);
  // Without a positive length to stop at, every pass may double the points.
  const bool may_double = !(o.length_threshold >= 0.5) && !std::isnan(o.length_threshold);
  o.max_iterations = in.in_range(0, may_double ? 6 : 12);
  if ((modes & 0x20) != 0) {
    o.path_precision = extreme ? in.u32() : static_cast<std::uint32_t>(in.in_range(0, 12));
  }
  return o;
}

huemesh::ColorImage picture_from(FuzzInput& in) {
  const std::uint8_t kind = in.byte();
  const std::size_t w = in.in_range(0, kMaxSide);
  const std::size_t h = in.in_range(0, kMaxSide);
  huemesh::ColorImage image = huemesh::ColorImage::new_w_h(w, h);
  if ((kind & 1) != 0) {
    for (std::uint8_t& b : image.pixels) b = in.byte();
    return image;
  }
  // A few colours make regions worth clustering; a short input repeats the last one it read.
  const std::size_t count = 1 + (kind >> 1) % 8;
  std::vector<huemesh::Color> palette(count);
  for (huemesh::Color& c : palette) c = {in.byte(), in.byte(), in.byte(), in.byte()};
  for (std::size_t i = 0; i < w * h; ++i) {
    const huemesh::Color c = palette[in.byte() % count];
    std::uint8_t* p = image.pixels.data() + i * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
  return image;
}

void check_document(const lineweave::SvgFile& file, const ConvertOptions& options,
                    std::size_t w, std::size_t h, std::size_t refuse_after) {
  if (file.width != w || file.height != h) fail("size", "document size differs from picture");
  if (options.colormode == ColorMode::Binary) {
    for (const lineweave::SvgPath& p : file.paths) {
      if (!(p.color == huemesh::Color{0, 0, 0, 255})) fail("colour", "a shape is not black");
    }
  }
  std::string text;
  try {
    text = file.to_string();
  } catch (const huemesh::FatalError& e) {
    const bool expected = options.path_precision && *options.path_precision > 65535 &&
                          std::string_view(e.what()) == kPrecisionFatal;
    if (!expected) fail("fatal error in the text form", e.what());
    return;
  }
  constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (text.rfind(kHead, 0) != 0) fail("text", "no XML declaration");
  if (text.size() < 7 || text.compare(text.size() - 7, 7, "</svg>\n") != 0) fail("text", "no end tag");
  std::size_t paths = 0;
  for (std::size_t at = text.find("<path "); at != std::string::npos; at = text.find("<path ", at + 1)) {
    ++paths;
  }
  if (paths != file.paths.size()) fail("text", "path elements differ from paths");

  // A sink that refuses one piece: nothing reaches it after the refusal, and what reached it
  // is the start of the whole text.
  std::string partial;
  std::size_t pieces = 0;
  bool refused = false;
  const bool ok = file.write_to([&](std::string_view piece) {
    if (refused) fail("sink", "written to after a refusal");
    if (pieces++ == refuse_after) {
      refused = true;
      return false;
    }
    partial += piece;
    return true;
  });
  if (ok == refused) fail("sink", "result does not tell the refusal");
  if (text.compare(0, partial.size(), partial) != 0) fail("sink", "pieces differ from the text");
  if (ok && partial != text) fail("sink", "pieces differ from the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const ConvertOptions options = options_from(in);
  const std::size_t refuse_after = in.byte();
  // Keying may draw on the thread's generator: the input decides its state.
  lineweave::seed_thread_random(in.u32());
  huemesh::ColorImage image = picture_from(in);
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  const lineweave::DerivedOptions derived = lineweave::derive_options(options);

  std::variant<lineweave::SvgFile, lineweave::ConvertFailure> result;
  try {
    result = lineweave::convert(std::move(image), options);
  } catch (const huemesh::FatalError& e) {
    const std::string_view message = e.what();
    const bool color = options.colormode == ColorMode::Color;
    if (message == kShiftFatal && color && derived.is_same_color_a >= 8) return 0;
    if (message == kIterationsFatal && options.mode == huemesh::PathMode::Spline &&
        options.max_iterations == 0) {
      return 0;
    }
    fail("unexpected fatal error", message);
  }
  if (const auto* failure = std::get_if<lineweave::ConvertFailure>(&result)) {
    if (options.colormode != ColorMode::Color || failure->message != kKeyFailure) {
      fail("unexpected failure", failure->message);
    }
    return 0;
  }
  check_document(std::get<lineweave::SvgFile>(result), options, w, h, refuse_after);
  return 0;
}
