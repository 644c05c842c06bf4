// The heap use of a benchmark executable that counts every allocation
// (heap_counter.cpp, linked into it, replaces operator new for this).
#pragma once

#include <cstdint>

int64_t HeapInUse();
int64_t HeapPeak();
// The peak starts again from what is in use now.
void ResetHeapPeak();
