/*
 * Explicitly instantiates Field for 16-bit unsigned values, so its members are compiled here.
 */
#include "huemesh/field.hpp"

namespace huemesh {

template struct Field<std::uint16_t>;

}  // namespace huemesh
