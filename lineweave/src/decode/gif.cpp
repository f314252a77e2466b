// GIF through giflib: the first frame, placed on the logical screen. Pixels the frame does not
// cover and pixels of the transparent index are (r, g, b, 0).

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "decode/formats.hpp"

namespace lineweave::decode::detail {
namespace {

// LZW codes are at least 2 bits wide and stand for at most 4096 pixels each.
constexpr std::uint64_t kLzwMaxPixelsPerByte = 4 * 4096;

struct Source {
  Bytes bytes;
  std::size_t pos = 0;
};

int read_bytes(GifFileType* gif, GifByteType* out, int n) {
  auto* source = static_cast<Source*>(gif->UserData);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)),
                                                  source->bytes.size() - source->pos);
  if (count > 0) std::memcpy(out, source->bytes.data() + source->pos, count);
  source->pos += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The transparent index of a graphic control extension, or -1.
int transparent_index(const GifByteType* block) {
  if (block == nullptr || block[0] < 4) return -1;
  return (block[1] & 0x01) != 0 ? block[4] : -1;
}

// Reads the extension blocks after the first, which carry nothing needed here.
bool skip_sub_blocks(GifFileType* gif) {
  GifByteType* block = nullptr;
  do {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  } while (block != nullptr);
  return true;
}

// Reads the frame's colour indices row by row in display order.
bool read_indices(GifFileType* gif, std::vector<GifByteType>& indices) {
  const GifImageDesc& desc = gif->Image;
  const std::size_t width = static_cast<std::size_t>(desc.Width);
  const std::size_t height = static_cast<std::size_t>(desc.Height);
  indices.resize(width * height);
  auto read_row = [&](std::size_t y) {
    return DGifGetLine(gif, indices.data() + y * width, static_cast<int>(width)) == GIF_OK;
  };
  if (desc.Interlace) {
    constexpr std::size_t kStart[] = {0, 4, 2, 1};
    constexpr std::size_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (std::size_t y = kStart[pass]; y < height; y += kStep[pass]) {
        if (!read_row(y)) return false;
      }
    }
    return true;
  }
  for (std::size_t y = 0; y < height; ++y) {
    if (!read_row(y)) return false;
  }
  return true;
}

// The bytes of image data in the sub-blocks at the start of rest (as far as they go).
std::uint64_t image_data_bytes(Bytes rest) {
  std::uint64_t total = 0;
  std::size_t pos = 0;
  while (pos < rest.size() && rest[pos] != 0) {
    const std::size_t n = std::min<std::size_t>(rest[pos], rest.size() - pos - 1);
    total += n;
    pos += 1 + n;
  }
  return total;
}

std::optional<RgbaImage> read_first_frame(GifFileType* gif, int transparent) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
  // The library has read the frame's header and the code size; its compressed indices follow.
  // Only they can describe pixels: comments and other extensions, however long, vouch for no
  // screen size.
  const auto* source = static_cast<const Source*>(gif->UserData);
  const std::uint64_t data_bytes = image_data_bytes(source->bytes.subspan(source->pos));
  const GifImageDesc& desc = gif->Image;
  if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0) return std::nullopt;
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr) return std::nullopt;

  const std::uint64_t left = static_cast<std::uint64_t>(desc.Left);
  const std::uint64_t top = static_cast<std::uint64_t>(desc.Top);
  const std::uint64_t frame_w = static_cast<std::uint64_t>(desc.Width);
  const std::uint64_t frame_h = static_cast<std::uint64_t>(desc.Height);
  // The library reads the screen's sides as 16-bit numbers, never negative.
  const auto screen_w = static_cast<std::uint64_t>(std::max(gif->SWidth, 0));
  const auto screen_h = static_cast<std::uint64_t>(std::max(gif->SHeight, 0));
  const std::uint64_t width = std::max(screen_w, left + frame_w);
  const std::uint64_t height = std::max(screen_h, top + frame_h);
  // The frame's pixels come from its own compressed indices, which bound it. The screen around
  // the frame is background and costs no data: a small first frame on a larger screen is common
  // in animations, so a screen of up to kFreeScreenPixels needs only as much of the file as it
  // always did; a larger one must be vouched for by the frame's image data as well.
  constexpr std::uint64_t kFreeScreenPixels = std::uint64_t{1} << 22;
  const std::uint64_t area = width * height;
  if (!within_pixel_limit(width, height) ||
      !data_can_hold(area, source->bytes.size(), kLzwMaxPixelsPerByte) ||
      !data_can_hold(frame_w * frame_h, data_bytes, kLzwMaxPixelsPerByte) ||
      (area > kFreeScreenPixels && !data_can_hold(area, data_bytes, kLzwMaxPixelsPerByte))) {
    return std::nullopt;
  }
  std::vector<GifByteType> indices;
  if (!read_indices(gif, indices)) return std::nullopt;
  std::optional<RgbaImage> image = new_image(width, height);
  if (!image) return std::nullopt;
  for (std::uint64_t y = 0; y < frame_h; ++y) {
    for (std::uint64_t x = 0; x < frame_w; ++x) {
      const int index = indices[y * frame_w + x];
      std::uint8_t* out = image->pixels.data() + ((top + y) * width + left + x) * 4;
      if (index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        out[0] = c.Red;
        out[1] = c.Green;
        out[2] = c.Blue;
      }
      out[3] = index == transparent ? 0 : 255;
    }
  }
  return image;
}

}  // namespace

std::optional<RgbaImage> decode_gif(Bytes bytes) {
  Source source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, read_bytes, &error));
  if (!gif) return std::nullopt;
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return std::nullopt;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        return read_first_frame(gif.get(), transparent);
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return std::nullopt;
        if (code == GRAPHICS_EXT_FUNC_CODE) transparent = transparent_index(block);
        if (block != nullptr && !skip_sub_blocks(gif.get())) return std::nullopt;
        break;
      }
      default:
        return std::nullopt;  // the trailer (or garbage) before any frame
    }
  }
}

bool gif_signature(Bytes leading) {
  return starts_with(leading, "GIF89a") || starts_with(leading, "GIF87a");
}

// Any version: giflib reads the rest whatever the version says.
bool gif_head_can_decode(Bytes head) { return starts_with(head, "GIF"); }

}  // namespace lineweave::decode::detail
