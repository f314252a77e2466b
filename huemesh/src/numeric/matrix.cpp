/*
 * Explicitly instantiates the 8x8 Matrix template in this translation unit.
 */
#include "huemesh/numeric/matrix.hpp"

namespace huemesh {

template struct Matrix<8, 8>;

}  // namespace huemesh
