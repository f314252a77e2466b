// WebP through libwebp; animations through libwebpdemux, which gives the first frame composed
// on the canvas.

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {
namespace {

struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

struct DemuxDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// The animation decoder allocates its canvases as soon as it is made, so the canvas size is read
// (and checked) through the demuxer first.
bool canvas_within_limit(const WebPData& data) {
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&data));
  if (!demuxer) return false;
  return within_pixel_limit(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH),
                            WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
}

std::optional<RgbaImage> decode_first_frame(Bytes bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  if (!canvas_within_limit(data)) return std::nullopt;
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return std::nullopt;
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return std::nullopt;
  if (!within_pixel_limit(info.canvas_width, info.canvas_height)) return std::nullopt;
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) return std::nullopt;
  std::optional<RgbaImage> image = new_image(info.canvas_width, info.canvas_height);
  if (!image) return std::nullopt;
  std::memcpy(image->pixels.data(), frame, image->pixels.size());
  return image;
}

}  // namespace

std::optional<RgbaImage> decode_webp(Bytes bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (features.has_animation) return decode_first_frame(bytes);
  if (features.width <= 0 || features.height <= 0) return std::nullopt;
  std::optional<RgbaImage> image = new_image(static_cast<std::uint64_t>(features.width),
                                             static_cast<std::uint64_t>(features.height));
  if (!image) return std::nullopt;
  const int stride = features.width * 4;
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), image->pixels.data(), image->pixels.size(),
                         stride) == nullptr) {
    return std::nullopt;
  }
  return image;
}

bool webp_signature(Bytes leading) { return starts_with(leading, "RIFF"); }

// A RIFF container, or one of the forms the decoder also takes bare: an extended header or a
// bitstream chunk without the container, or a bitstream alone (lossless with its signature byte
// first, lossy with its start code after the frame tag).
bool webp_head_can_decode(Bytes head) {
  return starts_with(head, "RIFF") || starts_with(head, "VP8X") || starts_with(head, "VP8 ") ||
         starts_with(head, "VP8L") || starts_with(head, "\x2f") ||
         (head.size() >= 6 && starts_with(head.subspan(3), "\x9d\x01\x2a"));
}

// A RIFF container says how long it is; the decoder reads nothing beyond that. A bare bitstream
// (no container) is read whole.
std::uint64_t webp_usable_bytes(const OpenFile& file) {
  const std::optional<std::uint32_t> length = ByteReader(file.head()).u32le_at(4);
  if (file.head().size() < 12 || !length || !starts_with(file.head(), "RIFF")) return file.size();
  return std::min(file.size(), std::uint64_t{*length} + 8);
}

}  // namespace lineweave::decode::detail
