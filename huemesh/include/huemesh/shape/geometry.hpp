#pragma once
// Shape geometry: the boundary scanners and the figure tests (circle, ellipse, isosceles
// triangle, quadrilateral) with the reference figures they draw. All of them are operations of
// Shape, declared with the type in huemesh/shape/shape.hpp; this header is the module's entry.

#include "huemesh/shape/shape.hpp"
