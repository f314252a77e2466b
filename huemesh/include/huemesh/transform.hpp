#pragma once
// Mapping of points from one rectangle onto another.

#include "huemesh/bound.hpp"
#include "huemesh/point.hpp"

namespace huemesh {

struct RectangularTransform {
  BoundingRect source_rect;
  BoundingRect target_rect;

  // The point scaled from the source rectangle onto the target one, in wrapping 32-bit integer
  // arithmetic with division truncating toward zero; unchanged when either rectangle is empty.
  // Fatal: "attempt to divide by zero" (zero source width or height),
  //        "attempt to divide with overflow" (-2^31 / -1).
  PointI32 transform(PointI32 p) const;
  BoundingRect transform_rect(const BoundingRect& rect) const;
};

}  // namespace huemesh
