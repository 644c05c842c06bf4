// Heap accounting for a benchmark executable: every operator new of the
// program is counted, so a benchmark can report the peak bytes held while it ran.
#include "heap_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The C library's own entry points: what operator new takes is counted here
// once, even where heap_counter_libc.cpp counts malloc as well.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
}

namespace {
std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* CountedAllocate(size_t size)
{
    auto* block = static_cast<unsigned char*>(__libc_malloc(size + kHeader));
    if (block == nullptr)
        throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    CountHeapChange(static_cast<int64_t>(size));
    return block + kHeader;
}

void CountedFree(void* pointer)
{
    if (pointer == nullptr)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    heapInUse.fetch_sub(static_cast<int64_t>(*reinterpret_cast<size_t*>(block)));
    __libc_free(block);
}
} // namespace

void CountHeapChange(int64_t bytes)
{
    int64_t now = heapInUse.fetch_add(bytes) + bytes;
    int64_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) { }
}

void* operator new(size_t size)
{
    return CountedAllocate(size);
}
void* operator new[](size_t size)
{
    return CountedAllocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return CountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* pointer) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer) noexcept
{
    CountedFree(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    CountedFree(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    CountedFree(pointer);
}

int64_t HeapInUse()
{
    return heapInUse.load();
}
int64_t HeapPeak()
{
    return heapPeak.load();
}
void ResetHeapPeak()
{
    heapPeak = heapInUse.load();
}
