#include "svg/svg_file.hpp"

#include <charconv>
#include <utility>

#include "huemesh/point.hpp"

namespace lineweave {
namespace {

// The generator line is fixed text of every document, not the package's version: changing it
// changes every output byte.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Generator: huemesh Lineweave 0.6.12 -->\n"
    "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"";
constexpr std::string_view kTail = "</svg>\n";

// Writes the document piece by piece into sink (a callable taking a string_view and returning
// false when it refuses); returns false at the first refusal and writes nothing after it.
// Only the current path's data and fill text exist besides the sink: the path data goes into
// one buffer that every path reuses.
template <class Sink>
bool write_document(const SvgFile& file, Sink&& sink) {
  char number[24];
  const auto size_text = [&number](std::size_t value) {
    const auto res = std::to_chars(number, number + sizeof number, value);
    return std::string_view(number, static_cast<std::size_t>(res.ptr - number));
  };

  if (!sink(kHead)) return false;
  if (!sink(size_text(file.width))) return false;
  if (!sink(std::string_view("\" height=\""))) return false;
  if (!sink(size_text(file.height))) return false;
  if (!sink(std::string_view("\">\n"))) return false;

  std::string d;
  std::string translate;
  for (const SvgPath& entry : file.paths) {
    d.clear();
    // The translation is written in the shortest float form whatever the path precision.
    const huemesh::PointF64 at =
        entry.path.append_svg_string(d, true, huemesh::PointF64{0.0, 0.0}, file.path_precision);
    const std::string fill = entry.color.to_hex_string();
    translate.clear();
    huemesh::append_number(translate, at.x, std::nullopt);
    translate += ',';
    huemesh::append_number(translate, at.y, std::nullopt);

    if (!sink(std::string_view("<path d=\""))) return false;
    if (!sink(std::string_view(d))) return false;
    if (!sink(std::string_view("\" fill=\""))) return false;
    if (!sink(std::string_view(fill))) return false;
    if (!sink(std::string_view("\" transform=\"translate("))) return false;
    if (!sink(std::string_view(translate))) return false;
    if (!sink(std::string_view(")\"/>\n"))) return false;
  }
  return sink(kTail);
}

}  // namespace

void SvgFile::add_path(huemesh::CompoundPath path, huemesh::Color color) {
  paths.push_back(SvgPath{std::move(path), color});
}

bool SvgFile::write_to(const std::function<bool(std::string_view)>& sink) const {
  return write_document(*this, sink);
}

std::string SvgFile::to_string() const {
  std::string out;
  write_document(*this, [&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

}  // namespace lineweave
