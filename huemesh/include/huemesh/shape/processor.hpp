#pragma once
// A shape halfway between two one-bit shapes of the same size: the pixels both share, grown one
// ring of 4-neighbours per step into the pixels either covers, for half the steps that the full
// growth takes.

#include <cstdint>
#include <optional>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

// Calling order: init (or init_circle_square), tick until it returns true, result.
struct AverageShape {
  BinaryImage inner;                 // pixels set in both shapes
  BinaryImage outer;                 // pixels set in either shape; the growth never leaves it
  BinaryImage current;               // the growing shape
  std::vector<PointI32> frontier;    // the pixels the next step grows from
  std::uint32_t ticks = 0;           // steps since the last reset
  std::uint32_t target_ticks = 0;    // step count that ends a run; 0: only an empty step does

  // Takes over both shapes: inner = intersect, outer = union, then reset. Returns whether the
  // two have the same number of 4-connected clusters; the averager is initialised either way.
  // Fatal: the size assertions of the set operations for shapes of different sizes.
  bool init(BinaryImage a, BinaryImage b);
  // init with a disc of radius 50 about (64, 64) inside the 100 x 100 square from (14, 14), in
  // 128 x 128 images; returns true.
  bool init_circle_square();
  // current = inner, frontier = its boundary pixels in row order, ticks = 0.
  void reset();
  // One step: every frontier pixel adds its neighbours up, right, down and left that lie inside
  // outer and are not yet in current; a pixel that adds none stays in the frontier. Returns true
  // when ticks reaches target_ticks or the step added nothing.
  bool tick();
  // After a completed run: target_ticks = ticks / 2, a new run from reset to its end, and
  // current moved out (left as an empty 0 x 0 image).
  BinaryImage result();

  // The halfway shape, or absent when the intersection and union of the shapes have different
  // cluster counts.
  // Fatal: the size assertions of the set operations.
  static std::optional<BinaryImage> average_shape_between(BinaryImage a, BinaryImage b);
};

}  // namespace huemesh
