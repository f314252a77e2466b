#pragma once
// Live and peak heap bytes of the whole process, counted by a replaced global allocator that
// every benchmark links (bench/support/heap_count.cpp).

#include <cstddef>

namespace bench {

// Bytes allocated through operator new and not yet freed.
std::size_t live_heap_bytes();
// Starts a new peak at the current live bytes.
void reset_heap_peak();
// The most live bytes since the last reset_heap_peak.
std::size_t heap_peak_bytes();

}  // namespace bench
