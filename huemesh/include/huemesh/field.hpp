#pragma once
// A fixed-size grid of values addressed by a flat index.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace huemesh {

template <class T>
struct Field {
  std::vector<T> data;
  std::size_t width = 0;
  std::size_t height = 0;

  friend bool operator==(const Field&, const Field&) = default;

  // width * height default values (zeros).
  static Field with_default(std::size_t width, std::size_t height) {
    return {std::vector<T>(width * height, T{}), width, height};
  }

  // The value at index, or absent past the end.
  std::optional<T> get(std::size_t index) const {
    if (index >= data.size()) return std::nullopt;
    return data[index];
  }

  // Stores value at index and returns the value it replaces; past the end changes nothing and
  // returns absent.
  std::optional<T> replace(std::size_t index, T value) {
    if (index >= data.size()) return std::nullopt;
    const T old = data[index];
    data[index] = value;
    return old;
  }
};

using FieldU16 = Field<std::uint16_t>;

extern template struct Field<std::uint16_t>;

}  // namespace huemesh
