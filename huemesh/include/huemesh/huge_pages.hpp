#pragma once
// Large buffers backed by huge pages where the system offers them: the one helper for the core's
// buffers and the decoders' pixel buffers.
//
// The first write to fresh memory costs a page fault for every 4 KB page; for the buffers of a
// picture of many megapixels (a label per pixel, a record per cluster, the decoded pixels) those
// faults took a tenth of a whole conversion, and longer than the decoding itself. Advised before it is first written, a buffer is backed by 2 MB
// pages where the kernel can, and the faults become few. Nothing else changes: the advice may
// be refused, and then the pages stay small.

// Systems without mmap's header (Windows) leave the pages as they are.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

namespace huemesh {

// Reserves room for n elements of v; when that room spans several huge pages, advises the
// whole huge pages inside it that no element occupies yet.
template <class T>
void reserve_huge(std::vector<T>& v, std::size_t n) {
  v.reserve(n);
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const std::size_t bytes = v.capacity() * sizeof(T);
  if (bytes < 4 * kHuge) return;
  const auto used = reinterpret_cast<std::uintptr_t>(v.data() + v.size());
  const std::uintptr_t first = (used + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(v.data()) + bytes) & ~(kHuge - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace huemesh
