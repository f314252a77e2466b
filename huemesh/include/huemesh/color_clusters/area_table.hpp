#pragma once
// A table keyed by cluster area (a pixel count, never 0, below 2^31 as a pixel list's length is)
// for the merging stage's histogram and queues: open addressing in one array. A picture whose
// merges make a new area at every step (a region growing a pixel at a time) holds one entry per
// area; a node-based map spent some 70 to 100 bytes on each, this table at most twice its slot
// (4 bytes of key and the value).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace huemesh::color_clusters {

template <class V>
class AreaTable {
 public:
  using Key = std::uint32_t;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  // The value at area, or null.
  V* find(std::size_t area) noexcept {
    if (slots_.empty()) return nullptr;
    const auto key = static_cast<Key>(area);
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      if (slots_[i].key == key) return &slots_[i].value;
      if (slots_[i].key == kEmpty) return nullptr;
    }
  }
  const V* find(std::size_t area) const noexcept {
    return const_cast<AreaTable*>(this)->find(area);
  }

  // The value at area, made (value-initialised) if absent; whether it was made.
  std::pair<V*, bool> try_emplace(std::size_t area) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    const auto key = static_cast<Key>(area);
    std::size_t i = home(key);
    for (; slots_[i].key != kEmpty; i = (i + 1) & mask()) {
      if (slots_[i].key == key) return {&slots_[i].value, false};
    }
    slots_[i].key = key;
    slots_[i].value = V{};
    ++size_;
    return {&slots_[i].value, true};
  }

  // Removes area's entry, if any (the entries after it in its run move up, so that no marker of
  // a removed entry is left to lengthen later searches).
  void erase(std::size_t area) noexcept {
    if (slots_.empty()) return;
    const auto key = static_cast<Key>(area);
    std::size_t i = home(key);
    for (; slots_[i].key != key; i = (i + 1) & mask()) {
      if (slots_[i].key == kEmpty) return;
    }
    for (std::size_t j = (i + 1) & mask();; j = (j + 1) & mask()) {
      if (slots_[j].key == kEmpty) break;
      // An entry may fill the gap at i unless its home lies cyclically in (i, j].
      const std::size_t h = home(slots_[j].key);
      const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (stays) continue;
      slots_[i].key = slots_[j].key;
      slots_[i].value = std::move(slots_[j].value);
      i = j;
    }
    slots_[i].key = kEmpty;
    slots_[i].value = V{};
    --size_;
  }

  void clear() {
    slots_.clear();
    size_ = 0;
  }

  // Calls f(area, value) for every entry, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    for (const Slot& s : slots_) {
      if (s.key != kEmpty) f(s.key, s.value);
    }
  }

 private:
  static constexpr Key kEmpty = 0;
  struct Slot {
    Key key = kEmpty;
    V value{};
  };

  std::size_t mask() const noexcept { return slots_.size() - 1; }
  std::size_t home(Key key) const noexcept {
    // Fibonacci hashing: areas are small consecutive numbers, spread over the table.
    return static_cast<std::size_t>((std::uint64_t{key} * 0x9e3779b97f4a7c15ull) >> 32) & mask();
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(old.empty() ? 16 : old.size() * 2);
    size_ = 0;
    for (Slot& s : old) {
      if (s.key == kEmpty) continue;
      std::size_t i = home(s.key);
      while (slots_[i].key != kEmpty) i = (i + 1) & mask();
      slots_[i].key = s.key;
      slots_[i].value = std::move(s.value);
      ++size_;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace huemesh::color_clusters
