// The file pipeline: an image file in, an SVG file out. The output file is created only once the
// whole document text exists: writing the text can still fail (a path precision the number text
// refuses), and a call that fails must leave an existing file exactly as it was.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "converter/convert.hpp"
#include "decode/decode.hpp"
#include "huemesh/fatal.hpp"

namespace lineweave {
namespace {

constexpr const char* kSource = "src/converter/file_pipeline";

// Writes all of text to fd, retrying short writes; false when the system refuses.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<ConvertFailure> convert_image_to_svg(const std::string& input_path,
                                                   const std::string& output_path,
                                                   const ConvertOptions& options) {
  std::optional<decode::RgbaImage> decoded = decode::decode_file(input_path);
  if (!decoded) return ConvertFailure{"No image file found at specified input path"};
  huemesh::ColorImage image{std::move(decoded->pixels), decoded->width, decoded->height};
  decoded.reset();

  std::variant<SvgFile, ConvertFailure> result = convert(std::move(image), options);
  if (auto* failure = std::get_if<ConvertFailure>(&result)) return std::move(*failure);
  const std::string text = std::get<SvgFile>(result).to_string();
  result = ConvertFailure{};  // the paths are no longer needed while the file is written

  // A path with a NUL in it names no file the system can create.
  if (output_path.find('\0') != std::string::npos) {
    return ConvertFailure{"Cannot create output file."};
  }
  const int fd = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ConvertFailure{"Cannot create output file."};
  const bool written = write_all(fd, text);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) huemesh::fatal("failed to write file.", kSource);
  return std::nullopt;
}

}  // namespace lineweave
