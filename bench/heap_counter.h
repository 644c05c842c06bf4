// The heap use of a benchmark executable that counts every allocation
// (heap_counter.cpp, linked into it, replaces operator new for this; a
// benchmark that sets C code beside ours also links heap_counter_libc.cpp,
// which counts the C library's allocations into the same figures).
#pragma once

#include <cstdint>

int64_t HeapInUse();
int64_t HeapPeak();
// The peak starts again from what is in use now.
void ResetHeapPeak();
// Adds `bytes` (taken away when negative) to the heap in use.
void CountHeapChange(int64_t bytes);
