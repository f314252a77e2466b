// Formats whose decoders are still to come: they decode nothing yet.
#include "decode/formats.hpp"

namespace lineweave::decode::detail {

// The bytes go unnamed and unread: every call returns std::nullopt, the same empty result the
// other decoders give for data they refuse, so a caller cannot tell these formats from broken
// files.
std::optional<RgbaImage> decode_jpeg(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_gif(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_webp(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_pnm(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_tiff(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_tga(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_dds(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_bmp(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_ico(Bytes) { return std::nullopt; }
std::optional<RgbaImage> decode_hdr(Bytes) { return std::nullopt; }
// Farbfeld likewise ends in std::nullopt whatever its bytes hold, empty input included.
std::optional<RgbaImage> decode_farbfeld(Bytes) { return std::nullopt; }

}  // namespace lineweave::decode::detail
