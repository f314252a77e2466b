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
  std::uint32_t* fresh = allocate(0, capacity);
  std::memcpy(fresh, data(), std::size_t{size_} * sizeof(std::uint32_t));
  if (capacity_ > kInline) deallocate(storage_.heap);
  storage_.heap = fresh;
  capacity_ = static_cast<std::uint32_t>(capacity);
  return fresh;
}

std::uint32_t* PixelList::allocate(std::size_t front, std::size_t capacity) {
  auto* block = new std::uint32_t[1 + front + capacity];
  block[front] = static_cast<std::uint32_t>(front);
  return block + 1 + front;
}

void PixelList::append_taking(PixelList& from) {
  if (!from.owns_heap() || from.size_ <= size_ || is_view()) {
    append(from.view());
    from.release();
    return;
  }
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t k = size_;
  const std::size_t n = std::size_t{k} + from.size_;
  if (n > kMax) fatal("capacity overflow", kSource);
  std::uint32_t* theirs = from.storage_.heap;
  const std::uint32_t room = theirs[-1];
  std::uint32_t* values;
  std::size_t capacity;
  if (room >= k) {
    values = theirs - k;
    values[-1] = room - k;
    capacity = std::size_t{from.capacity_} + k;
  } else {
    // A quarter more room in front than the values need, so that taking in again costs only
    // the values taken.
    capacity = n;
    values = allocate(n / 4 + k, capacity);
    std::memcpy(values + k, theirs, std::size_t{from.size_} * sizeof(std::uint32_t));
    deallocate(theirs);
  }
  std::memcpy(values, data(), std::size_t{k} * sizeof(std::uint32_t));
  release();
  storage_.heap = values;
  capacity_ = static_cast<std::uint32_t>(std::min(capacity, kMax));
  size_ = static_cast<std::uint32_t>(n);
  from.size_ = 0;
  from.capacity_ = kInline;
  from.storage_ = {};
}

void PixelList::shrink_to_fit() {
  if (capacity_ <= kInline || size_ == capacity_) return;
  std::uint32_t* old = storage_.heap;
  if (size_ <= kInline) {
    storage_ = {};
    std::memcpy(storage_.values, old, std::size_t{size_} * sizeof(std::uint32_t));
    capacity_ = kInline;
  } else {
    std::uint32_t* fresh = allocate(0, size_);
    std::memcpy(fresh, old, std::size_t{size_} * sizeof(std::uint32_t));
    storage_.heap = fresh;
    capacity_ = size_;
  }
  deallocate(old);
}

}  // namespace huemesh::color_clusters
