/*
 * Supplies benchmark pictures and memory readings. Test pictures are decoded, resized to a wanted
 * number of megapixels and cached per name and size, and on request written once as PNG files into
 * a temporary folder that lasts until exit. The PNG cache builds on the picture cache, so each
 * picture is resized only once per process. Peak resident memory is read from /proc, with
 * getrusage as the fallback, and is reset by trimming the allocator and writing to clear_refs.
 */
#include "support/pictures.hpp"

#include <malloc.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "decode/decode.hpp"

namespace bench {
namespace {

// Index i of a row or column of n pixels repeated back and forth, so that tiles meet at
// mirrored edges instead of seams.
std::size_t mirror(std::size_t i, std::size_t n) {
  const std::size_t m = i % (2 * n);
  // For n = 3, i = 0..6 gives 0, 1, 2, 2, 1, 0, 0, so each odd pass runs backwards and an edge
  // pixel repeats instead of jumping to the far side.
  return m < n ? m : 2 * n - 1 - m;
}

// The scratch folder, made on first use and removed with what it holds when the process ends.
const std::filesystem::path& scratch_folder() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string name = (std::filesystem::temp_directory_path() / "lineweave-bench-XXXXXX");
      // mkdtemp replaces the trailing XXXXXX in place, which is why a writable string is passed.
      if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + name);
      path = name;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

void write_png(const huemesh::ColorImage& picture, const std::string& path) {
  bool opaque = true;
  // Alpha is every fourth byte from index 3, and the scan stops at the first pixel below 255.
  for (std::size_t i = 3; i < picture.pixels.size() && opaque; i += 4) {
    opaque = picture.pixels[i] == 255;
  }
  std::vector<std::uint8_t> rgb;
  if (opaque) {
    rgb.reserve(picture.pixels.size() / 4 * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
      rgb.insert(rgb.end(), picture.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                 picture.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  const void* pixels = opaque ? static_cast<const void*>(rgb.data()) : picture.pixels.data();
  // A row stride of 0 tells libpng the rows are packed at width times channel count, which holds
  // for both the packed RGB buffer and the RGBA pixels.
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) == 0) {
    throw std::runtime_error("cannot write " + path + ": " + image.message);
  }
}

}  // namespace

huemesh::ColorImage load_picture(const std::string& name) {
  const std::string path = std::string(LINEWEAVE_TESTDATA_DIR) + "/" + name;
  std::optional<lineweave::decode::RgbaImage> decoded = lineweave::decode::decode_file(path);
  if (!decoded) throw std::runtime_error("cannot decode " + path);
  return {std::move(decoded->pixels), decoded->width, decoded->height};
}

huemesh::ColorImage picture_at_megapixels(const huemesh::ColorImage& picture, double megapixels) {
  const double source = static_cast<double>(picture.width * picture.height);
  if (source == 0) throw std::invalid_argument("empty picture");
  // The picture's proportions are kept: a smaller size averages boxes of source pixels, a
  // larger one tiles the picture, mirrored at its edges.
  const double scale = std::sqrt(megapixels * 1e6 / source);
  // Both sides scale by the square root of the area ratio. A 1000 by 500 picture (0.5 MP) asked
  // for 2 MP gets scale 2 and becomes 2000 by 1000.
  const auto w = static_cast<std::size_t>(
      std::max(1.0, std::round(static_cast<double>(picture.width) * scale)));
  const auto h = static_cast<std::size_t>(
      std::max(1.0, std::round(static_cast<double>(picture.height) * scale)));
  huemesh::ColorImage out = huemesh::ColorImage::new_w_h(w, h);
  // The picture is averaged only when neither side grows; if either side grows, the whole output
  // is tiled. A scale of exactly 1 lands here with one-pixel boxes, so the picture is copied.
  if (w <= picture.width && h <= picture.height) {
    for (std::size_t y = 0; y < h; ++y) {
      const std::size_t y0 = y * picture.height / h;
      // Box edges are source rows y*H/h rounded down, and the max keeps every box at least one row
      // tall. For H = 5 and h = 2, the boxes are rows 0..1 and 2..4.
      const std::size_t y1 = std::max(y0 + 1, (y + 1) * picture.height / h);
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t x0 = x * picture.width / w;
        const std::size_t x1 = std::max(x0 + 1, (x + 1) * picture.width / w);
        std::size_t sum[4] = {0, 0, 0, 0};
        for (std::size_t sy = y0; sy < y1; ++sy) {
          for (std::size_t sx = x0; sx < x1; ++sx) {
            const std::uint8_t* p = picture.pixels.data() + (sy * picture.width + sx) * 4;
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
          }
        }
        const std::size_t n = (y1 - y0) * (x1 - x0);
        std::uint8_t* dst = out.pixels.data() + (y * w + x) * 4;
        // Adding n / 2 before dividing rounds the mean to the nearest value instead of down.
        for (int c = 0; c < 4; ++c) dst[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
      }
    }
    return out;
  }
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.pixels.data() + mirror(y, picture.height) * picture.width * 4;
    std::uint8_t* dst = out.pixels.data() + y * w * 4;
    for (std::size_t x = 0; x < w; ++x) {
      std::memcpy(dst + x * 4, row + mirror(x, picture.width) * 4, 4);
    }
  }
  return out;
}

const huemesh::ColorImage& cached_picture_at_megapixels(const std::string& name, double megapixels) {
  // Keys compare the exact double, and std::map nodes never move, so a returned reference stays
  // valid as more sizes are added.
  static std::map<std::pair<std::string, double>, huemesh::ColorImage> cache;
  const auto key = std::make_pair(name, megapixels);
  auto it = cache.find(key);
  if (it == cache.end()) {
    it = cache.emplace(key, picture_at_megapixels(load_picture(name), megapixels)).first;
  }
  return it->second;
}

const std::string& cached_png_at_megapixels(const std::string& name, double megapixels) {
  static std::map<std::pair<std::string, double>, std::string> cache;
  const auto key = std::make_pair(name, megapixels);
  auto it = cache.find(key);
  if (it == cache.end()) {
    // The name is cut at its first dot, and std::to_string writes six decimals, so
    // photo_coffee.png at 0.25 gives photo_coffee-0.250000.png.
    const std::string path = scratch_path(name.substr(0, name.find('.')) + "-" +
                                          std::to_string(megapixels) + ".png");
    write_png(cached_picture_at_megapixels(name, megapixels), path);
    it = cache.emplace(key, path).first;
  }
  return it->second;
}

std::string scratch_path(const std::string& file_name) { return scratch_folder() / file_name; }

std::size_t peak_rss_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmHWM is given in kB; stoull skips the leading spaces and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in kilobytes, hence the factor.
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

void reset_peak_rss() {
  // Memory freed by earlier runs goes back to the system first, so that the next peak counts
  // what that run needs rather than what the allocator kept.
  malloc_trim(0);
  // Linux: "5" resets the peak resident set size to the current one.
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
}

}  // namespace bench
