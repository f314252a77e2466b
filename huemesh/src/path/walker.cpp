#include "huemesh/path/walker.hpp"

#include <algorithm>
#include <bit>
#include <string>

#include "image/bit_rows.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/path/paths.hpp"
#include "huemesh/wrap.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/path/walker";

using Direction = PathWalker::Direction;
constexpr Direction kUp = PathWalker::kUp;
constexpr Direction kRight = PathWalker::kRight;
constexpr Direction kDown = PathWalker::kDown;
constexpr Direction kLeft = PathWalker::kLeft;
constexpr std::uint32_t kDirectionCount = PathWalker::kDirectionCount;

// The unit step of each direction, indexed by it.
constexpr PointI32 kDirections[kDirectionCount] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                   {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
// The edge directions in the order a walk tries them.
constexpr std::uint32_t kClockwiseOrder[4] = {kUp, kRight, kDown, kLeft};
constexpr std::uint32_t kCounterClockwiseOrder[4] = {kLeft, kDown, kRight, kUp};
constexpr std::uint64_t kMinStepLimit = 1'000'000;
// The most corners an outline walk reserves room for before it starts.
constexpr std::size_t kReservedCorners = 1 << 16;

[[noreturn]] void bad_dir(std::uint32_t direction) {
  fatal("bad dir " + std::to_string(direction), kFatalErrorFile);
}

// Pixel reads of one walk step: outside the image is unset. When the storage covers the image
// (every image the core makes), reads inside need no check.
class Pixels {
 public:
  explicit Pixels(const BinaryImage& image) noexcept
      : image_(image), extent_(image), covered_(extent_.covered_by(image)) {}

  bool at(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= extent_.w || y >= extent_.h) return false;
    const std::size_t i = static_cast<std::size_t>(y) * image_.width + static_cast<std::size_t>(x);
    if (!covered_ && i >= image_.pixels.len()) [[unlikely]] fatal_absent(kFatalErrorFile);
    return image_.pixels.get_unchecked(i);
  }

  // The four pixels around corner c as corner_pixels gives them; for a corner inside the image
  // of a covered image, as two 2-pixel reads, one from each row.
  unsigned corner(PointI32 c) const;
  // The pixels left and right of column line x in row y, as at gives them: bit 0 for (x - 1, y),
  // bit 1 for (x, y). Inside the image of a covered image, one read.
  unsigned pair(std::int32_t x, std::int32_t y) const {
    if (covered_ && x >= 1 && x < extent_.w && y >= 0 && y < extent_.h) {
      const std::size_t i =
          static_cast<std::size_t>(y) * image_.width + static_cast<std::size_t>(x - 1);
      return bit_rows::load32(image_.pixels.blocks(), i) & 3u;
    }
    return (at(wrapping_sub(x, 1), y) ? 1u : 0u) | (at(x, y) ? 2u : 0u);
  }

  bool covered() const noexcept { return covered_; }
  const bit_rows::Extent& extent() const noexcept { return extent_; }

  // Up to 32 pixels of row y from column x on (bit j is column x + j), n of them, all inside the
  // row; 0 for a row outside the image. Only for covered images.
  std::uint32_t row_bits(std::int32_t y, std::int32_t x, std::int32_t n) const noexcept {
    if (y < 0 || y >= extent_.h) return 0;
    const std::size_t i = static_cast<std::size_t>(y) * image_.width + static_cast<std::size_t>(x);
    return bit_rows::load32(image_.pixels.blocks(), i) & bit_rows::low_mask(static_cast<std::size_t>(n));
  }

 private:
  const BinaryImage& image_;
  bit_rows::Extent extent_;
  bool covered_;
};

// The four pixels around a corner, one bit each.
constexpr unsigned kUpLeftPixel = 1;
constexpr unsigned kUpRightPixel = 2;
constexpr unsigned kDownLeftPixel = 4;
constexpr unsigned kDownRightPixel = 8;

// The four pixels around corner c as bits, set where the pixel is.
unsigned corner_pixels(const Pixels& px, PointI32 c) {
  const std::int32_t left = wrapping_sub(c.x, 1);
  const std::int32_t up = wrapping_sub(c.y, 1);
  return (px.at(left, up) ? kUpLeftPixel : 0u) | (px.at(c.x, up) ? kUpRightPixel : 0u) |
         (px.at(left, c.y) ? kDownLeftPixel : 0u) | (px.at(c.x, c.y) ? kDownRightPixel : 0u);
}

unsigned Pixels::corner(PointI32 c) const {
  if (covered_ && c.x >= 1 && c.y >= 1 && c.x < extent_.w && c.y < extent_.h) {
    const std::size_t below = static_cast<std::size_t>(c.y) * image_.width +
                              static_cast<std::size_t>(c.x - 1);
    const std::size_t above = below - image_.width;
    const std::span<const std::uint32_t> blocks = image_.pixels.blocks();
    // Bit 0 of each read is the left pixel, bit 1 the right one: the order of the corner bits.
    return (bit_rows::load32(blocks, above) & 3u) | ((bit_rows::load32(blocks, below) & 3u) << 2);
  }
  return corner_pixels(*this, c);
}

// Whether the edge leaving the corner in an even direction is a boundary edge, its two side
// pixels differing (one set, the other unset or outside): the side-pixel table as bit pairs.
bool is_boundary_edge(unsigned pixels, std::uint32_t direction) noexcept {
  // Indexed by direction; the diagonal ones run along no edge.
  constexpr unsigned kSides[kDirectionCount] = {
      kUpLeftPixel | kUpRightPixel,     0,  // up
      kDownRightPixel | kUpRightPixel,  0,  // right
      kDownLeftPixel | kDownRightPixel, 0,  // down
      kDownLeftPixel | kUpLeftPixel,    0,  // left
  };
  const unsigned sides = pixels & kSides[direction];
  return sides != 0 && sides != kSides[direction];
}

// The direction the walk leaves corner c by: the first of order whose edge is a boundary edge
// of the pixels around c and that does not lead back to prev or prev_prev; kDirectionCount when
// there is none.
std::uint32_t choose_direction(unsigned around, PointI32 c, PointI32 prev, PointI32 prev_prev,
                               const std::uint32_t (&order)[4]) noexcept {
  for (const std::uint32_t d : order) {
    const PointI32 target = c + kDirections[d];
    if (target == prev || target == prev_prev) continue;
    if (is_boundary_edge(around, d)) return d;
  }
  return kDirectionCount;
}

// How many more unit moves a horizontal run takes from corner c, having just arrived at c by a
// move in direction (kRight or kLeft); the walk turns at the corner after them.
//
// Moving right, and moving left clockwise, the walk goes on exactly while the column ahead of the
// corner repeats the pair of pixels (above, below) that the last edge ran between: otherwise a
// turn comes first in the candidate order, or the edge ahead is no boundary. Moving left
// counter-clockwise, left is the first candidate, so the walk goes on while the column ahead
// holds a boundary edge at all. The columns outside the image hold no boundary edge, so each
// run ends inside it.
std::int32_t horizontal_run(const Pixels& px, PointI32 c, std::uint32_t direction, bool clockwise) {
  const std::int32_t w = px.extent().w;
  const std::int32_t above = wrapping_sub(c.y, 1);
  const std::int32_t below = c.y;
  if (direction == kRight) {
    // The last edge ran between the pixels of column c.x - 1.
    const std::uint32_t u0 = px.at(c.x - 1, above) ? ~0u : 0u;
    const std::uint32_t l0 = px.at(c.x - 1, below) ? ~0u : 0u;
    std::int32_t col = c.x;
    while (col < w) {
      const std::int32_t n = std::min<std::int32_t>(32, w - col);
      const std::uint32_t mask = bit_rows::low_mask(static_cast<std::size_t>(n));
      const std::uint32_t diff =
          ((px.row_bits(above, col, n) ^ u0) | (px.row_bits(below, col, n) ^ l0)) & mask;
      if (diff != 0) return col + std::countr_zero(diff) - c.x;
      col += n;
    }
    return w - c.x;
  }
  // Moving left: the last edge ran between the pixels of column c.x; the column ahead is c.x - 1.
  const std::uint32_t u0 = px.at(c.x, above) ? ~0u : 0u;
  const std::uint32_t l0 = px.at(c.x, below) ? ~0u : 0u;
  const std::int32_t first = c.x - 1;
  std::int32_t col = first;
  while (col >= 0) {
    const std::int32_t lo = std::max<std::int32_t>(0, col - 31);
    const std::int32_t n = col - lo + 1;
    const std::uint32_t mask = bit_rows::low_mask(static_cast<std::size_t>(n));
    const std::uint32_t ub = px.row_bits(above, lo, n);
    const std::uint32_t lb = px.row_bits(below, lo, n);
    const std::uint32_t stop = clockwise ? ((ub ^ u0) | (lb ^ l0)) & mask : ~(ub ^ lb) & mask;
    if (stop != 0) return first - (lo + 31 - std::countl_zero(stop));
    col = lo - 1;
  }
  return first + 1;
}

// How many more unit moves a vertical run takes from corner c, having just arrived at c by a
// move in direction (kUp or kDown); the walk turns at the corner after them. The same rules
// as for horizontal runs, turned a quarter: moving down, and moving up counter-clockwise, the
// walk goes on exactly while the row ahead of the corner repeats the pair of pixels (left,
// right) that the last edge ran between; moving up clockwise, up is the first candidate, so it
// goes on while the row ahead holds a boundary edge at all. The rows outside the image hold no
// boundary edge, so each run ends at the image's edge at the latest. A row is read two pixels
// at a time.
std::int32_t vertical_run(const Pixels& px, PointI32 c, std::uint32_t direction, bool clockwise) {
  if (direction == kDown) {
    // The last edge ran between the pixels of row c.y - 1.
    const unsigned first = px.pair(c.x, c.y - 1);
    std::int32_t row = c.y;
    while (px.pair(c.x, row) == first) ++row;
    return row - c.y;
  }
  // Moving up: the last edge ran between the pixels of row c.y; the row ahead is c.y - 1.
  const unsigned first = px.pair(c.x, c.y);
  std::int32_t row = c.y - 1;
  if (clockwise) {
    // A boundary edge: one of the two pixels set.
    for (unsigned p = px.pair(c.x, row); p == 1u || p == 2u; p = px.pair(c.x, row)) --row;
  } else {
    while (px.pair(c.x, row) == first) --row;
  }
  return c.y - 1 - row;
}

[[noreturn]] void fail_stuck() {
  fatal("STUCK: shape should be broken down first without diagonally connected component",
        kFatalErrorFile);
}

// One unit move from curr in direction (an edge direction), then, on an image the storage
// covers, the rest of the straight run that the walk would take from there one move at a time.
void move_along(const Pixels& px, std::uint32_t direction, bool clockwise, PointI32& curr,
                PointI32& prev, PointI32& prev_prev, std::uint64_t& steps) {
  const PointI32 step = kDirections[direction];
  prev_prev = prev;
  prev = curr;
  curr = curr + step;
  ++steps;

  // Long horizontal edges are taken a word of pixels at a time, long vertical ones a row at a
  // time without weighing every candidate direction.
  if ((direction == kRight || direction == kLeft) && px.covered()) {
    const std::int32_t more = horizontal_run(px, curr, direction, clockwise);
    if (more > 0) {
      curr.x = wrapping_add(curr.x, wrapping_mul(step.x, more));
      prev = {wrapping_sub(curr.x, step.x), curr.y};
      prev_prev = {wrapping_sub(prev.x, step.x), curr.y};
      steps += static_cast<std::uint64_t>(more);
    }
  } else if ((direction == kUp || direction == kDown) && px.covered()) {
    const std::int32_t more = vertical_run(px, curr, direction, clockwise);
    if (more > 0) {
      curr.y = wrapping_add(curr.y, wrapping_mul(step.y, more));
      prev = {curr.x, wrapping_sub(curr.y, step.y)};
      prev_prev = {curr.x, wrapping_sub(prev.y, step.y)};
      steps += static_cast<std::uint64_t>(more);
    }
  }
}

// The corners PathWalker::next yields one call at a time, from start to the end of the walk, with
// its failures. One call of next picks the direction at the corner it stopped at again; here
// the direction found at a turn starts the next leg, so each corner is weighed once. The image
// must be covered by its storage.
void walk_outline(const Pixels& px, PointI32 start, bool clockwise, std::uint64_t limit,
                  std::vector<PointI32>& out) {
  const auto& order = clockwise ? kClockwiseOrder : kCounterClockwiseOrder;
  PointI32 curr = start;
  PointI32 prev = start;
  PointI32 prev_prev = start;
  std::uint64_t steps = 0;
  // A shape's outline turns about as often as its rectangle has edges on its border, a jagged
  // one more; the guess saves most of the growth steps of a small outline.
  out.reserve(std::min<std::size_t>(kReservedCorners,
                                    2 * (static_cast<std::size_t>(px.extent().w) +
                                         static_cast<std::size_t>(px.extent().h)) + 1));
  out.push_back(start);
  std::uint32_t direction = choose_direction(px.corner(curr), curr, prev, prev_prev, order);
  if (direction == kDirectionCount) fatal("no way to go?", kFatalErrorFile);
  for (;;) {
    const std::uint32_t leg = direction;
    do {
      move_along(px, leg, clockwise, curr, prev, prev_prev, steps);
      direction = choose_direction(px.corner(curr), curr, prev, prev_prev, order);
      if (direction == kDirectionCount) fatal("no way to go?", kFatalErrorFile);
    } while (direction == leg);
    if (steps > limit) fail_stuck();
    out.push_back(curr);
    if (curr == start) return;
  }
}

}  // namespace

PathWalker::PathWalker(const BinaryImage& image_in, PointI32 start_in, bool clockwise_in)
    : start(start_in),
      curr(start_in),
      prev(start_in),
      prev_prev(start_in),
      image(&image_in),
      clockwise(clockwise_in) {}

PointI32 PathWalker::dir_vec(std::uint32_t direction) {
  if (direction >= kDirectionCount) bad_dir(direction);
  return kDirections[direction];
}

PointI32 PathWalker::ahead_of(PointI32 point, std::uint32_t direction) {
  return point + dir_vec(direction);
}

std::pair<PointI32, PointI32> PathWalker::side_vecs(std::uint32_t direction) {
  switch (direction) {
    case kUp:
      return {{-1, -1}, {0, -1}};
    case kRight:
      return {{0, 0}, {0, -1}};
    case kDown:
      return {{-1, 0}, {0, 0}};
    case kLeft:
      return {{-1, 0}, {-1, -1}};
    default:
      bad_dir(direction);
  }
}

std::size_t PathWalker::count_neighbours_for(PointI32 point) const {
  const Pixels px(*image);
  std::size_t count = 0;
  for (const std::uint32_t d : kClockwiseOrder) {
    const PointI32 q = point + kDirections[d];
    if (px.at(q.x, q.y)) ++count;
  }
  return count;
}

std::uint64_t PathWalker::step_limit(const BinaryImage& image) noexcept {
  const std::uint64_t w = image.width;
  const std::uint64_t h = image.height;
  const std::uint64_t edges =
      saturating_add(saturating_add(saturating_mul(2, saturating_mul(w, h)), w), h);
  return std::max(kMinStepLimit, edges);
}

std::optional<PointI32> PathWalker::next() {
  if (first) {
    first = false;
    return start;
  }
  if (curr == start && steps != 0) return std::nullopt;

  const Pixels px(*image);
  const auto& order = clockwise ? kClockwiseOrder : kCounterClockwiseOrder;
  bool moved = false;
  std::uint32_t moved_direction = kUp;
  for (;;) {
    const std::uint32_t direction =
        choose_direction(corner_pixels(px, curr), curr, prev, prev_prev, order);
    if (direction == kDirectionCount) fatal("no way to go?", kFatalErrorFile);

    if (moved && direction != moved_direction) {
      if (steps > step_limit(*image)) fail_stuck();
      return curr;
    }

    move_along(px, direction, clockwise, curr, prev, prev_prev, steps);
    moved = true;
    moved_direction = direction;
  }
}

template <>
PathI32 PathI32::image_to_path_baseline(const BinaryImage& image, bool clockwise) {
  // Only the first boundary pixel is needed, and it is the first set pixel: find it without
  // building the boundary image.
  const bit_rows::Extent extent(image);
  if (!extent.covered_by(image)) fatal_absent(kFatalErrorFile);
  const std::optional<PointI32> first = bit_rows::first_set_pixel(image, extent);
  PathI32 out;
  if (!first) return out;
  walk_outline(Pixels(image), *first, clockwise, PathWalker::step_limit(image), out.path);
  return out;
}

}  // namespace huemesh
