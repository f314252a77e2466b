// trace_svg: converts one picture file to an SVG file with chosen options, for the scripts that
// check whole documents (bench/svg_mask_check.py).
//
//   trace_svg INPUT OUTPUT [--binary] [--cutout] [--mode none|polygon|spline] [--speckle N]
//
// Exit status 0 on success, 1 on a failure result or a fatal error, 2 on bad arguments.

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <variant>

#include "converter/convert.hpp"
#include "decode/decode.hpp"
#include "huemesh/fatal.hpp"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: trace_svg INPUT OUTPUT [--binary] [--cutout] "
               "[--mode none|polygon|spline] [--speckle N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  lineweave::ConvertOptions options;
  // Options start after the input and output paths, and a flag that takes a value consumes the
  // next argument by advancing i.
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--binary") {
      options.colormode = lineweave::ColorMode::Binary;
    } else if (arg == "--cutout") {
      options.hierarchical = lineweave::HierarchyMode::Cutout;
    } else if (arg == "--mode" && i + 1 < argc) {
      const std::string mode = argv[++i];
      if (mode == "none") {
        options.mode = huemesh::PathMode::None;
      } else if (mode == "polygon") {
        options.mode = huemesh::PathMode::Polygon;
      } else if (mode == "spline") {
        options.mode = huemesh::PathMode::Spline;
      } else {
        return usage();
      }
    } else if (arg == "--speckle" && i + 1 < argc) {
      options.filter_speckle = std::stoull(argv[++i]);
    } else {
      return usage();
    }
  }

  auto decoded = lineweave::decode::decode_file(argv[1]);
  if (!decoded) {
    std::fprintf(stderr, "trace_svg: cannot decode %s\n", argv[1]);
    return 1;
  }
  huemesh::ColorImage image;
  // The decoded pixels are moved rather than copied, and the image is then moved into convert.
  image.pixels = std::move(decoded->pixels);
  image.width = decoded->width;
  image.height = decoded->height;

  try {
    auto result = lineweave::convert(std::move(image), options);
    if (auto* failure = std::get_if<lineweave::ConvertFailure>(&result)) {
      std::fprintf(stderr, "trace_svg: %s\n", failure->message.c_str());
      return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    // The writer is called with pieces of the document, and the lambda writes each one and reports
    // whether the stream is still good.
    const bool ok = std::get<lineweave::SvgFile>(result).write_to([&out](std::string_view piece) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      return static_cast<bool>(out);
    });
    // Closing first flushes the buffer, so a write error during the flush also shows in the stream
    // state checked next.
    out.close();
    if (!ok || !out) {
      std::fprintf(stderr, "trace_svg: cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const huemesh::FatalError& e) {
    // Only huemesh::FatalError is caught here, and its message is printed with the file it
    // carries.
    std::fprintf(stderr, "trace_svg: fatal (%s): %s\n", e.file(), e.what());
    return 1;
  }
  return 0;
}
