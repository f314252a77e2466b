/*
 * Counts the process's live heap bytes and their peak by replacing the global operator new and
 * delete forms with versions that call malloc or free and record each block's usable size in two
 * atomics. The bench functions only read or reset those atomics.
 */
#include "support/heap_count.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void note_alloc(void* p) noexcept {
  if (p == nullptr) return;
  // The usable size, not the requested one, is counted so that note_free, which has only the
  // pointer, subtracts exactly what was added.
  const std::size_t size = malloc_usable_size(p);
  const std::size_t now = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed compare_exchange reloads peak, so the loop retries until the stored peak is at least
  // now.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void note_free(void* p) noexcept {
  if (p != nullptr) g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

}  // namespace

namespace bench {

std::size_t live_heap_bytes() { return g_live.load(); }
void reset_heap_peak() { g_peak.store(g_live.load()); }
std::size_t heap_peak_bytes() { return g_peak.load(); }

}  // namespace bench

void* operator new(std::size_t size) {
  // A zero-byte request still gets a distinct non-null block.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  note_alloc(p);
  return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* p) noexcept {
  note_free(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
