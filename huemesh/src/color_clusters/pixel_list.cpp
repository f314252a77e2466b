#include "huemesh/color_clusters/pixel_list.hpp"

#include <limits>

#include "huemesh/fatal.hpp"

namespace huemesh::color_clusters {
namespace {

// The cluster module's name, whose records hold these lists (see FatalError::file).
constexpr const char* kFatalErrorFile = "src/color_clusters/cluster";

// The length of a list is kept in 31 bits.
constexpr std::size_t kMax = (std::size_t{1} << 31) - 1;

}  // namespace

std::uint32_t* PixelList::allocate(std::size_t front, std::size_t capacity) {
  auto* block = new std::uint32_t[2 + front + capacity];
  std::uint32_t* values = block + 2 + front;
  values[-1] = static_cast<std::uint32_t>(front);
  values[-2] = static_cast<std::uint32_t>(capacity);
  return values;
}

std::uint32_t* PixelList::grow(std::size_t at_least) {
  if (at_least > kMax) fatal("capacity overflow", kFatalErrorFile);
  const std::size_t capacity = std::min(kMax, std::max(at_least, this->capacity() * 2));
  std::uint32_t* fresh = allocate(0, capacity);
  const std::size_t n = size();
  std::memcpy(fresh, data(), n * sizeof(std::uint32_t));
  if (owns_heap()) deallocate(data());
  meta_ = static_cast<std::uint32_t>(n) | kElsewhere;
  set_address(reinterpret_cast<std::uintptr_t>(fresh));
  return fresh;
}

void PixelList::append_taking_elsewhere(PixelList& from) {
  const std::size_t k = size();
  const std::size_t theirs_n = from.size();
  if (!from.owns_heap() || theirs_n <= k || is_view()) {
    append(from.view());
    from.release();
    return;
  }
  const std::size_t n = k + theirs_n;
  if (n > kMax) fatal("capacity overflow", kFatalErrorFile);
  std::uint32_t* theirs = from.owned_data();
  const std::uint32_t room = theirs[-1];
  std::uint32_t* values;
  if (room >= k) {
    // The two words before the values move down with them (read before they are overwritten).
    const std::uint32_t capacity = theirs[-2];
    values = theirs - k;
    values[-1] = static_cast<std::uint32_t>(room - k);
    values[-2] = static_cast<std::uint32_t>(capacity + k);
  } else {
    // A quarter more room in front than the values need, so that taking in again costs only
    // the values taken.
    values = allocate(n / 4 + k, n);
    std::memcpy(values + k, theirs, theirs_n * sizeof(std::uint32_t));
    deallocate(theirs);
  }
  std::memcpy(values, data(), k * sizeof(std::uint32_t));
  release();
  meta_ = static_cast<std::uint32_t>(n) | kElsewhere;
  set_address(reinterpret_cast<std::uintptr_t>(values));
  from.meta_ = 0;
  from.store_[0] = 0;
  from.store_[1] = 0;
}

void PixelList::shrink_to_fit() {
  if (!owns_heap()) return;
  const std::size_t n = size();
  const std::uint32_t* old = data();
  if (n == old[-2]) return;
  if (n <= kInline) {
    std::uint32_t kept[kInline] = {0, 0};
    std::memcpy(kept, old, n * sizeof(std::uint32_t));
    deallocate(old);
    meta_ = static_cast<std::uint32_t>(n);
    std::memcpy(store_, kept, sizeof store_);
    return;
  }
  std::uint32_t* fresh = allocate(0, n);
  std::memcpy(fresh, old, n * sizeof(std::uint32_t));
  deallocate(old);
  set_address(reinterpret_cast<std::uintptr_t>(fresh));
}

}  // namespace huemesh::color_clusters
