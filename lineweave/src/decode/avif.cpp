// AVIF: recognised by its leading bytes, but there is no decoder (its row in kFormats has none).

#include "decode/formats.hpp"

namespace lineweave::decode::detail {

bool avif_signature(Bytes leading) {
  using namespace std::string_view_literals;
  // An ISO media file's first box, 32 bytes long, of type "ftyp" with the brand "avif".
  return starts_with(leading, "\x00\x00\x00\x20" "ftypavif"sv);
}

}  // namespace lineweave::decode::detail
