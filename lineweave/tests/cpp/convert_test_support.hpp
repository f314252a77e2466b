#pragma once
// Small pictures drawn as text, and the document frame, for the conversion tests.

#include <gtest/gtest.h>

#include <map>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "converter/convert.hpp"
#include "huemesh/image/color_image.hpp"

namespace lineweave {

// For the messages of failed expectations.
inline void PrintTo(const ConvertFailure& failure, std::ostream* out) {
  *out << "ConvertFailure{\"" << failure.message << "\"}";
}

}  // namespace lineweave

namespace lineweave::testing {

// One character per pixel; every row the same length.
inline huemesh::ColorImage picture(const std::vector<std::string>& rows,
                                   const std::map<char, huemesh::Color>& legend) {
  const std::size_t h = rows.size();
  const std::size_t w = h == 0 ? 0 : rows[0].size();
  huemesh::ColorImage image = huemesh::ColorImage::new_w_h(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    EXPECT_EQ(rows[y].size(), w);
    for (std::size_t x = 0; x < w; ++x) image.set_pixel(x, y, legend.at(rows[y][x]));
  }
  return image;
}

inline std::string svg_open(std::size_t w, std::size_t h) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!-- Generator: huemesh Lineweave 0.6.12 -->\n"
         "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">\n";
}

inline std::string svg_path(const std::string& d, const std::string& fill,
                            const std::string& translate) {
  return "<path d=\"" + d + "\" fill=\"" + fill + "\" transform=\"translate(" + translate +
         ")\"/>\n";
}

// The document of a conversion that must succeed, or the failure text prefixed with "failure: ".
inline std::string convert_to_text(huemesh::ColorImage image, const ConvertOptions& options) {
  auto result = convert(std::move(image), options);
  if (auto* failure = std::get_if<ConvertFailure>(&result)) return "failure: " + failure->message;
  return std::get<SvgFile>(result).to_string();
}

// 64-bit FNV-1a: enough to tell documents apart, no defence against crafted collisions needed.
inline std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace lineweave::testing
