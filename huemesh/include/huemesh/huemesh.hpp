#pragma once
// Everything the tracing core offers.

#include "huemesh/bound.hpp"
#include "huemesh/clusters.hpp"
#include "huemesh/color.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/image/binary_image.hpp"
#include "huemesh/image/bit_vector.hpp"
#include "huemesh/image/color_image.hpp"
#include "huemesh/path/compound.hpp"
#include "huemesh/path/paths.hpp"
#include "huemesh/path/spline.hpp"
#include "huemesh/path/util.hpp"
#include "huemesh/path/walker.hpp"
#include "huemesh/point.hpp"
#include "huemesh/shape/shape.hpp"
#include "huemesh/transform.hpp"
#include "huemesh/wrap.hpp"
