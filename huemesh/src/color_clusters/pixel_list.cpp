#include "huemesh/color_clusters/pixel_list.hpp"

#include <limits>

#include "huemesh/fatal.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kSource = "src/color_clusters/cluster";

}  // namespace

std::uint32_t* PixelList::grow(std::size_t at_least) {
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (at_least > kMax) fatal("capacity overflow", kSource);
  const std::size_t capacity = std::min(kMax, std::max(at_least, std::size_t{capacity_} * 2));
  auto* fresh = new std::uint32_t[capacity];
  std::memcpy(fresh, data(), std::size_t{size_} * sizeof(std::uint32_t));
  if (capacity_ > kInline) delete[] storage_.heap;
  storage_.heap = fresh;
  capacity_ = static_cast<std::uint32_t>(capacity);
  return fresh;
}

void PixelList::shrink_to_fit() {
  if (capacity_ <= kInline || size_ == capacity_) return;
  std::uint32_t* old = storage_.heap;
  if (size_ <= kInline) {
    storage_ = {};
    std::memcpy(storage_.values, old, std::size_t{size_} * sizeof(std::uint32_t));
    capacity_ = kInline;
  } else {
    auto* fresh = new std::uint32_t[size_];
    std::memcpy(fresh, old, std::size_t{size_} * sizeof(std::uint32_t));
    storage_.heap = fresh;
    capacity_ = size_;
  }
  delete[] old;
}

}  // namespace huemesh::color_clusters
