#pragma once
// The SVG document of one conversion: coloured compound paths and the image size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "huemesh/color.hpp"
#include "huemesh/path/compound.hpp"

namespace lineweave {

struct SvgPath {
  huemesh::CompoundPath path;
  huemesh::Color color;
};

struct SvgFile {
  std::vector<SvgPath> paths;
  std::optional<std::uint32_t> path_precision;
  std::size_t width = 0;
  std::size_t height = 0;

  void add_path(huemesh::CompoundPath path, huemesh::Color color);

  // Streams the document text into sink, one piece at a time; stops at the first piece the sink
  // refuses (returns false) and then returns false.
  bool write_to(const std::function<bool(std::string_view)>& sink) const;
  // The whole document as one string.
  std::string to_string() const;
};

}  // namespace lineweave
