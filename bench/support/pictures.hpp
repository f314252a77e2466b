#pragma once
// Real pictures for the benchmarks, made larger by tiling or scaling, and peak memory.

#include <cstddef>
#include <string>

#include "huemesh/image/color_image.hpp"

namespace bench {

// A picture of the test data (testdata/), by file name ("photo_coffee.png"), decoded to RGBA.
huemesh::ColorImage load_picture(const std::string& name);

// The picture resized to about `megapixels` million pixels, its proportions kept: scaled down
// by averaging boxes of pixels, or tiled (mirrored at the edges) when larger. Deterministic.
huemesh::ColorImage picture_at_megapixels(const huemesh::ColorImage& picture, double megapixels);

// picture_at_megapixels of the test picture `name`, made on first use and kept for the rest
// of the process.
const huemesh::ColorImage& cached_picture_at_megapixels(const std::string& name, double megapixels);

// cached_picture_at_megapixels written as a PNG file (RGB when every pixel is opaque, else RGBA;
// libpng's default compression) into a folder of the system's temporary folder that is removed
// when the process ends; made on first use. Returns the file's path.
const std::string& cached_png_at_megapixels(const std::string& name, double megapixels);

// A path for a file of that name in the same folder.
std::string scratch_path(const std::string& file_name);

// Peak resident set size of the process so far (since the last reset_peak_rss), in bytes.
std::size_t peak_rss_bytes();
// Starts a new peak at the current resident set size, where the system allows it.
void reset_peak_rss();

}  // namespace bench
