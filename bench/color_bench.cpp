// Colour mode with the default options, stacked and cut-out, on every test picture (testdata/) at
// about 0.25, 1, 4 and 16 megapixels (smaller sizes average boxes of pixels, larger ones tile
// the picture mirrored at its edges). Reports seconds per megapixel and the peak of live heap
// bytes per pixel during one conversion, the input picture's 4 bytes a pixel included.
//
// Names are Color/<mode>/<picture>/<hundredths of a megapixel>, so that one case can be picked
// with --benchmark_filter; bench/compare_builds.py runs the same cases from two builds in turn.
//
// `color_bench --once Color/<mode>/<picture>/<size>` instead converts that case's picture once,
// as the first and only conversion of the process, and prints one JSON line: the conversion's
// wall-clock and processor seconds (user and system apart too), the minor page faults it took,
// its peak of live heap bytes per pixel (the input picture's 4 bytes included) and the peak
// resident set of the process during it; and the seconds taken before it to decode and scale the
// picture. A process that repeats conversions reuses memory that earlier ones faulted in and the
// allocator kept; a script converting one picture pays for every page it touches, and this is
// how it meets the conversion. compare_builds.py --fresh runs it.
//
// The file uses only the bench support that 423f472 has too, so that it can be copied into that
// checkout and built there.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <variant>

#include "converter/convert.hpp"
#include "huemesh/fatal.hpp"
#include "support/conversion.hpp"
#include "support/heap_count.hpp"
#include "support/pictures.hpp"

namespace {

using lineweave::ConvertOptions;
using lineweave::HierarchyMode;

const char* const kPictures[] = {
    "photo_coffee.png",  "gray_camera.png",     "large_chelsea_4x.png", "clipart_policeman.png",
    "graphic_rubik.png", "icon_weather_32.png", "scan_page.png",        "silhouette_horse.png"};
const std::pair<const char*, HierarchyMode> kModes[] = {{"stacked", HierarchyMode::Stacked},
                                                        {"cutout", HierarchyMode::Cutout}};

void BM_Color(benchmark::State& state, std::string picture, HierarchyMode hierarchy) {
  const double megapixels = static_cast<double>(state.range(0)) / 100.0;
  const huemesh::ColorImage& source = bench::cached_picture_at_megapixels(picture, megapixels);
  ConvertOptions options;
  options.hierarchical = hierarchy;
  bench::measure_conversions(state, source, options);
}

void register_all() {
  for (const auto& [mode_name, hierarchy] : kModes) {
    for (const std::string picture : kPictures) {
      const std::string name =
          std::string("Color/") + mode_name + "/" + picture.substr(0, picture.find('.'));
      auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_Color, picture, hierarchy);
      for (const std::int64_t size : {25, 100, 400, 1600}) b->Arg(size);
      b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    }
  }
}

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

rusage usage_now() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// The --once mode: the case named like a benchmark (Color/<mode>/<picture>/<size>, anything
// after the size ignored), converted once. Returns the exit status.
int convert_once(const std::string& name) {
  char mode[32] = {};
  char picture[64] = {};
  int size = 0;
  if (std::sscanf(name.c_str(), "Color/%31[^/]/%63[^/]/%d", mode, picture, &size) != 3 ||
      size <= 0) {
    std::fprintf(stderr, "color_bench: no case %s\n", name.c_str());
    return 2;
  }
  ConvertOptions options;
  bool known = false;
  for (const auto& [mode_name, hierarchy] : kModes) {
    if (std::strcmp(mode, mode_name) == 0) {
      options.hierarchical = hierarchy;
      known = true;
    }
  }
  if (!known) {
    std::fprintf(stderr, "color_bench: no mode %s\n", mode);
    return 2;
  }
  const double setup0 = seconds(CLOCK_MONOTONIC);
  huemesh::ColorImage image;
  try {
    image = bench::picture_at_megapixels(bench::load_picture(std::string(picture) + ".png"),
                                         static_cast<double>(size) / 100.0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "color_bench: %s\n", e.what());
    return 2;
  }
  const double setup = seconds(CLOCK_MONOTONIC) - setup0;
  const double pixels = static_cast<double>(image.width * image.height);
  const std::size_t before = bench::live_heap_bytes() - image.pixels.capacity();
  bench::reset_heap_peak();
  // The peak resident set from here on (Linux: "5" resets it to the current one), so that the
  // source picture, decoded and freed before, does not count. No malloc_trim, unlike
  // bench::reset_peak_rss: the allocator is left as a fresh process has it.
  std::ofstream("/proc/self/clear_refs") << "5";

  const rusage usage0 = usage_now();
  const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double wall0 = seconds(CLOCK_MONOTONIC);
  std::variant<lineweave::SvgFile, lineweave::ConvertFailure> result;
  try {
    result = lineweave::convert(std::move(image), options);
  } catch (const huemesh::FatalError& e) {
    std::fprintf(stderr, "color_bench: fatal error: %s\n", e.what());
    return 1;
  }
  const double wall = seconds(CLOCK_MONOTONIC) - wall0;
  const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  const rusage usage1 = usage_now();
  const std::size_t heap = bench::heap_peak_bytes() - before;
  const std::size_t peak_rss = bench::peak_rss_bytes();

  if (const auto* failure = std::get_if<lineweave::ConvertFailure>(&result)) {
    std::fprintf(stderr, "color_bench: %s\n", failure->message.c_str());
    return 1;
  }
  std::printf(
      "{\"MP\": %.6f, \"wall_s\": %.6f, \"cpu_s\": %.6f, \"user_s\": %.6f, \"sys_s\": %.6f, "
      "\"minflt\": %ld, \"heap_B_per_px\": %.3f, \"peak_rss_B\": %zu, \"paths\": %zu, "
      "\"setup_s\": %.6f}\n",
      pixels / 1e6, wall, cpu, seconds(usage1.ru_utime) - seconds(usage0.ru_utime),
      seconds(usage1.ru_stime) - seconds(usage0.ru_stime), usage1.ru_minflt - usage0.ru_minflt,
      static_cast<double>(heap) / pixels, peak_rss,
      std::get<lineweave::SvgFile>(result).paths.size(), setup);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--once") == 0) return convert_once(argv[2]);
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
