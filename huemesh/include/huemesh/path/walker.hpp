#pragma once
// Walks the outline of a shape along pixel edges, yielding the corners where it turns.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

class PathWalker {
 public:
  // The eight step directions, clockwise from up on screen (y grows downward), as the numbers
  // that dir_vec and side_vecs take. The walk itself moves only along pixel edges, in the four
  // even directions.
  enum Direction : std::uint32_t {
    kUp = 0,
    kUpRight = 1,
    kRight = 2,
    kDownRight = 3,
    kDown = 4,
    kDownLeft = 5,
    kLeft = 6,
    kUpLeft = 7,
  };
  // One past the last direction: no direction found yet.
  static constexpr std::uint32_t kDirectionCount = 8;

  // A walker over image (which must outlive it) that starts and ends at corner start.
  PathWalker(const BinaryImage& image, PointI32 start, bool clockwise);

  // The next turning corner, absent when the walk is over.
  // Fatal (src/path/walker): "no way to go?" when no edge leads on; "STUCK: shape should be
  // broken down first without diagonally connected component" when a turn is reached after more
  // unit moves than step_limit allows (a walk that never returns to its start).
  std::optional<PointI32> next();

  // The unit step of direction. Fatal: "bad dir <n>" for a direction of 8 or more.
  static PointI32 dir_vec(std::uint32_t direction);
  static PointI32 ahead_of(PointI32 point, std::uint32_t direction);
  // The offsets from a corner of the two pixels beside the edge leaving it in direction.
  // Fatal: "bad dir <n>" for any direction but kUp, kRight, kDown or kLeft.
  static std::pair<PointI32, PointI32> side_vecs(std::uint32_t direction);
  // Set pixels up, right, down and left of point.
  std::size_t count_neighbours_for(PointI32 point) const;

  // The most unit moves a walk over image may make: the number of pixel edges of the image
  // (2wh + w + h, which no walk that returns to its start exceeds), but at least 1,000,000.
  static std::uint64_t step_limit(const BinaryImage& image) noexcept;

  PointI32 start;
  PointI32 curr;
  PointI32 prev;
  PointI32 prev_prev;
  const BinaryImage* image;
  // 64 bits wide: the step limit of a large image does not fit in 32.
  std::uint64_t steps = 0;
  bool clockwise;
  bool first = true;
};

}  // namespace huemesh
