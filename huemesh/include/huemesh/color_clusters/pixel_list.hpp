#pragma once
// The pixel-index list of a colour cluster. A clustering run makes millions of clusters, most of
// them one or two pixels large when they are made: those two indices live inside the list
// itself, and only a longer list takes heap storage. 12 bytes (the length and either two
// values or an address; a heap block keeps its own capacity), against 24 for a std::vector and
// a heap block besides: with two lists in each, the cluster records are the largest part of a
// run's memory.
//
// A list can also be a read-only view of another list's heap storage: a cluster merged into
// another as a layer of its own keeps its pixels, which are then a contiguous part of the
// other's list, and the view spares a copy of them. Whoever makes a view keeps it pointing at
// the storage while that moves (rebase). Nothing is written through a view: the elements are
// read-only, and every change (values_to_change among them) first copies a view into storage
// of its own; copying one copies the values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

namespace huemesh::color_clusters {

class PixelList {
 public:
  using value_type = std::uint32_t;
  using size_type = std::size_t;
  using iterator = std::uint32_t*;
  using const_iterator = const std::uint32_t*;

  PixelList() noexcept = default;
  PixelList(std::initializer_list<std::uint32_t> values) : PixelList() {
    append(std::span<const std::uint32_t>(values.begin(), values.size()));
  }
  PixelList(const PixelList& other) : PixelList() { append(other.view()); }
  PixelList(PixelList&& other) noexcept : meta_(other.meta_) {
    std::memcpy(store_, other.store_, sizeof store_);
    other.meta_ = 0;
  }
  PixelList& operator=(const PixelList& other) {
    if (this != &other) {
      clear();
      append(other.view());
    }
    return *this;
  }
  PixelList& operator=(PixelList&& other) noexcept {
    if (this != &other) {
      release();
      meta_ = other.meta_;
      std::memcpy(store_, other.store_, sizeof store_);
      other.meta_ = 0;
    }
    return *this;
  }
  ~PixelList() { release(); }

  std::size_t size() const noexcept { return meta_ & ~kElsewhere; }
  bool empty() const noexcept { return size() == 0; }
  // 2 while the values lie inside the list, 0 for a view.
  std::size_t capacity() const noexcept {
    if (!elsewhere()) return kInline;
    const std::uintptr_t a = address();
    return (a & kViewTag) != 0 ? 0 : reinterpret_cast<const std::uint32_t*>(a)[-2];
  }
  const std::uint32_t* data() const noexcept {
    return elsewhere() ? reinterpret_cast<const std::uint32_t*>(address() & ~kViewTag) : store_;
  }
  // Whether the list's values lie in heap storage of its own.
  bool owns_heap() const noexcept { return elsewhere() && (address() & kViewTag) == 0; }
  bool is_view() const noexcept { return elsewhere() && (address() & kViewTag) != 0; }

  // A view of n values at data, which must stay valid (or be rebased) while the view is used.
  // n must be below 2^31.
  static PixelList view_of(const std::uint32_t* values, std::size_t n) noexcept {
    PixelList list;
    list.meta_ = static_cast<std::uint32_t>(n) | kElsewhere;
    list.set_address(reinterpret_cast<std::uintptr_t>(values) | kViewTag);
    return list;
  }
  // For a view into storage that moved from old_base to new_base: the same values there.
  void rebase(const std::uint32_t* old_base, const std::uint32_t* new_base) noexcept {
    const std::uint32_t* at = new_base + (data() - old_base);
    set_address(reinterpret_cast<std::uintptr_t>(at) | kViewTag);
  }
  const std::uint32_t* begin() const noexcept { return data(); }
  const std::uint32_t* end() const noexcept { return data() + size(); }
  std::uint32_t operator[](std::size_t i) const noexcept { return data()[i]; }
  std::uint32_t front() const noexcept { return data()[0]; }
  std::uint32_t back() const noexcept { return data()[size() - 1]; }
  std::span<const std::uint32_t> view() const noexcept { return {data(), size()}; }
  operator std::span<const std::uint32_t>() const noexcept { return view(); }

  // The values to change in place. Nothing is written through a view: it is first copied into
  // storage of its own.
  std::span<std::uint32_t> values_to_change() {
    if (is_view()) {
      if (empty()) {
        release();
      } else {
        grow(size());
      }
    }
    return {owned_data(), size()};
  }

  void push_back(std::uint32_t v) {
    // A view (capacity 0) is copied into storage of its own first.
    const std::size_t n = size();
    std::uint32_t* base = n >= capacity() ? grow(n + 1) : owned_data();
    base[n] = v;
    meta_ += 1;
  }
  // Appends values, which must not lie in this list's own storage.
  void append(std::span<const std::uint32_t> values) {
    if (values.empty()) return;
    const std::size_t old = size();
    const std::size_t n = old + values.size();
    std::uint32_t* base = n > capacity() ? grow(n) : owned_data();
    std::memcpy(base + old, values.data(), values.size() * sizeof(std::uint32_t));
    meta_ = (meta_ & kElsewhere) | static_cast<std::uint32_t>(n);
  }
  // Moves the values of from (which must not be a view of this list) to the end of this one
  // and leaves from empty. When from is the longer list its storage is taken over and this
  // list's values go in front of its own, into room kept there: a short list that takes in
  // long ones again and again moves only its own values.
  void append_taking(PixelList& from) {
    if (from.elsewhere()) {
      append_taking_elsewhere(from);
      return;
    }
    // Most merges of the pixel pass move a cluster of one or two pixels, whose values lie
    // inside from: copied here as append copies them, without a call.
    const std::size_t n = from.size();
    if (n != 0) {
      const std::size_t old = size();
      std::uint32_t* base = old + n > capacity() ? grow(old + n) : owned_data();
      base[old] = from.store_[0];
      if (n == kInline) base[old + 1] = from.store_[1];
      meta_ = (meta_ & kElsewhere) | static_cast<std::uint32_t>(old + n);
    }
    from.release();
  }
  // Empties the list and keeps its storage.
  void clear() noexcept { meta_ &= kElsewhere; }
  // Gives back the storage beyond the list's length (a list of two or fewer goes inline).
  void shrink_to_fit();
  // Empties the list and frees its storage (a view frees nothing).
  void release() noexcept {
    if (owns_heap()) deallocate(data());
    meta_ = 0;
    store_[0] = 0;
    store_[1] = 0;
  }

  friend bool operator==(const PixelList& a, const PixelList& b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr std::uint32_t kInline = 2;
  // In meta_: the values lie elsewhere (heap or view); the rest is the length, below 2^31.
  static constexpr std::uint32_t kElsewhere = std::uint32_t{1} << 31;
  // In the address: a view. Values are 4-byte aligned, so the low bit is free.
  static constexpr std::uintptr_t kViewTag = 1;

  bool elsewhere() const noexcept { return (meta_ & kElsewhere) != 0; }
  std::uintptr_t address() const noexcept {
    std::uintptr_t a;
    std::memcpy(&a, store_, sizeof a);
    return a;
  }
  void set_address(std::uintptr_t a) noexcept { std::memcpy(store_, &a, sizeof a); }
  // The values where the list may write them: inside it or in its heap storage; never a view's.
  std::uint32_t* owned_data() noexcept {
    return elsewhere() ? reinterpret_cast<std::uint32_t*>(address()) : store_;
  }

  // append_taking for a from whose values lie elsewhere (heap storage or a view).
  void append_taking_elsewhere(PixelList& from);
  // Moves the list to heap storage of at least the given capacity; returns it.
  // Fatal: "capacity overflow" at 2^31 indices or more.
  std::uint32_t* grow(std::size_t at_least);
  // Heap storage for capacity values with room for front more before them. The two words
  // before the values hold the capacity and the room in front, so that the block can be found
  // again.
  static std::uint32_t* allocate(std::size_t front, std::size_t capacity);
  static void deallocate(const std::uint32_t* values) noexcept {
    delete[] (values - 2 - values[-1]);
  }

  std::uint32_t meta_ = 0;
  std::uint32_t store_[2] = {0, 0};
};

static_assert(sizeof(std::uintptr_t) == 8);

}  // namespace huemesh::color_clusters
