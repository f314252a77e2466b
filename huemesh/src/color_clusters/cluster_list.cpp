/*
 * ClusterList maps each index to a slot that is either kBlank or a record in chunked storage.
 * Records freed by resize go onto free_ for reuse. Copying rebuilds the storage from scratch,
 * keeping records only for slots that have one.
 */
#include "huemesh/color_clusters/cluster_list.hpp"

#include "huemesh/fatal.hpp"

namespace huemesh::color_clusters {
namespace {

constexpr const char* kFatalErrorFile = "src/color_clusters/cluster_list";

}  // namespace

// Default-constructs first so that assignment starts from an empty list.
ClusterList::ClusterList(const ClusterList& other) : ClusterList() { *this = other; }

ClusterList& ClusterList::operator=(const ClusterList& other) {
  // Without this guard, clearing this list's own slots and chunks would destroy the records before
  // they were copied.
  if (this == &other) return *this;
  // Copied index by index: the copy holds records only for clusters with content.
  slots_.assign(other.slots_.size(), kBlank);
  chunks_.clear();
  records_ = 0;
  free_.clear();
  for (std::size_t k = 0; k < other.slots_.size(); ++k) {
    if (other.slots_[k] != kBlank) record_of(k) = other.stored(other.slots_[k]);
  }
  return *this;
}

const Cluster& ClusterList::blank() noexcept {
  static const Cluster none;
  return none;
}

const Cluster& ClusterList::at(std::size_t k) const {
  if (k >= size()) [[unlikely]] fatal_index(k, size(), kFatalErrorFile);
  return (*this)[k];
}

// Each chunk is its own heap block, so growing chunks_ never moves the existing records.
void ClusterList::add_chunk() { chunks_.push_back(std::make_unique<Cluster[]>(kChunk)); }

void ClusterList::resize(std::size_t n) {
  // Each record dropped by shrinking is reset to an empty Cluster and handed to free_. Growing
  // fills new slots with kBlank.
  for (std::size_t k = n; k < slots_.size(); ++k) {
    if (slots_[k] != kBlank) {
      stored(slots_[k]) = Cluster{};
      free_.push_back(slots_[k]);
    }
  }
  slots_.resize(n, kBlank);
}

// A linear search by address. It returns size() when c is not stored in any slot.
std::size_t ClusterList::index_of(const Cluster& c) const noexcept {
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    if (slots_[k] != kBlank && &stored(slots_[k]) == &c) return k;
  }
  return slots_.size();
}

bool operator==(const ClusterList& a, const ClusterList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!(a[k] == b[k])) return false;
  }
  return true;
}

}  // namespace huemesh::color_clusters
