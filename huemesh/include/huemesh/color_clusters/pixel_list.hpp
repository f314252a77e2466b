#pragma once
// The pixel-index list of a colour cluster. A clustering run makes millions of clusters, most of
// them one or two pixels large when they are made: those two indices live inside the list
// itself, and only a longer list takes heap storage. 16 bytes, against 24 for a std::vector
// and a heap block besides.
//
// A list can also be a read-only view of another list's heap storage: a cluster merged into
// another as a layer of its own keeps its pixels, which are then a contiguous part of the
// other's list, and the view spares a copy of them. Whoever makes a view keeps it pointing at
// the storage while that moves (rebase). Changing a view first copies it into storage of its
// own; copying one copies the values.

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
  PixelList(PixelList&& other) noexcept
      : size_(other.size_), capacity_(other.capacity_), storage_(other.storage_) {
    other.size_ = 0;
    other.capacity_ = kInline;
  }
  PixelList& operator=(const PixelList& other) {
    if (this != &other) {
      size_ = 0;
      append(other.view());
    }
    return *this;
  }
  PixelList& operator=(PixelList&& other) noexcept {
    if (this != &other) {
      release();
      size_ = other.size_;
      capacity_ = other.capacity_;
      storage_ = other.storage_;
      other.size_ = 0;
      other.capacity_ = kInline;
    }
    return *this;
  }
  ~PixelList() { release(); }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // 0 for a view.
  std::size_t capacity() const noexcept { return capacity_; }
  std::uint32_t* data() noexcept {
    return capacity_ != kInline ? storage_.heap : storage_.values;
  }
  const std::uint32_t* data() const noexcept {
    return capacity_ != kInline ? storage_.heap : storage_.values;
  }
  // Whether the list's values lie in heap storage of its own.
  bool owns_heap() const noexcept { return capacity_ > kInline; }
  bool is_view() const noexcept { return capacity_ == kView; }

  // A view of n values at data, which must stay valid (or be rebased) while the view is used.
  static PixelList view_of(const std::uint32_t* values, std::size_t n) noexcept {
    PixelList list;
    list.size_ = static_cast<std::uint32_t>(n);
    list.capacity_ = kView;
    list.storage_.heap = const_cast<std::uint32_t*>(values);  // never written through a view
    return list;
  }
  // For a view into storage that moved from old_base to new_base: the same values there.
  void rebase(const std::uint32_t* old_base, const std::uint32_t* new_base) noexcept {
    storage_.heap = const_cast<std::uint32_t*>(new_base + (storage_.heap - old_base));
  }
  std::uint32_t* begin() noexcept { return data(); }
  std::uint32_t* end() noexcept { return data() + size_; }
  const std::uint32_t* begin() const noexcept { return data(); }
  const std::uint32_t* end() const noexcept { return data() + size_; }
  std::uint32_t& operator[](std::size_t i) noexcept { return data()[i]; }
  std::uint32_t operator[](std::size_t i) const noexcept { return data()[i]; }
  std::uint32_t& front() noexcept { return data()[0]; }
  std::uint32_t& back() noexcept { return data()[size_ - 1]; }
  std::uint32_t front() const noexcept { return data()[0]; }
  std::uint32_t back() const noexcept { return data()[size_ - 1]; }
  std::span<const std::uint32_t> view() const noexcept { return {data(), size_}; }
  operator std::span<const std::uint32_t>() const noexcept { return view(); }

  void push_back(std::uint32_t v) {
    // A view (capacity 0) is copied into storage of its own first.
    std::uint32_t* base = size_ >= capacity_ ? grow(std::size_t{size_} + 1) : data();
    base[size_++] = v;
  }
  // Appends values, which must not lie in this list's own storage.
  void append(std::span<const std::uint32_t> values) {
    if (values.empty()) return;
    const std::size_t n = std::size_t{size_} + values.size();
    std::uint32_t* base = n > capacity_ ? grow(n) : data();
    std::memcpy(base + size_, values.data(), values.size() * sizeof(std::uint32_t));
    size_ = static_cast<std::uint32_t>(n);
  }
  // Moves the values of from (which must not be a view of this list) to the end of this one
  // and leaves from empty. When from is the longer list its storage is taken over and this
  // list's values go in front of its own, into room kept there: a short list that takes in
  // long ones again and again moves only its own values.
  void append_taking(PixelList& from);
  // Empties the list and keeps its storage.
  void clear() noexcept { size_ = 0; }
  // Gives back the storage beyond the list's length (a list of two or fewer goes inline).
  void shrink_to_fit();
  // Empties the list and frees its storage (a view frees nothing).
  void release() noexcept {
    if (capacity_ > kInline) deallocate(storage_.heap);
    size_ = 0;
    capacity_ = kInline;
    storage_ = {};
  }

  friend bool operator==(const PixelList& a, const PixelList& b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr std::uint32_t kInline = 2;
  static constexpr std::uint32_t kView = 0;

  // Moves the list to heap storage of at least the given capacity; returns it.
  // Fatal: "capacity overflow" beyond 2^32 - 1 indices.
  std::uint32_t* grow(std::size_t at_least);
  // Heap storage for capacity values with room for front more before them. The word before
  // the values holds the room in front, so that the block can be found again.
  static std::uint32_t* allocate(std::size_t front, std::size_t capacity);
  static void deallocate(std::uint32_t* values) noexcept {
    delete[] (values - 1 - values[-1]);
  }

  union Storage {
    std::uint32_t* heap;
    std::uint32_t values[kInline];
  };

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;
  Storage storage_{};
};

}  // namespace huemesh::color_clusters
