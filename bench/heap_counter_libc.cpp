// The C library's allocations counted into the benchmarks' heap figures
// (heap_counter.h): linked beside heap_counter.cpp where C code such as expat
// is measured next to ours, so its own allocations count as well.
#include "heap_counter.h"

#include <malloc.h>

#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    if (block)
        CountHeapChange(static_cast<std::int64_t>(malloc_usable_size(block)));
    return block;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    if (block)
        CountHeapChange(static_cast<std::int64_t>(malloc_usable_size(block)));
    return block;
}

void* realloc(void* old, std::size_t size)
{
    std::int64_t before = old ? static_cast<std::int64_t>(malloc_usable_size(old)) : 0;
    void* block = __libc_realloc(old, size);
    if (block)
        CountHeapChange(static_cast<std::int64_t>(malloc_usable_size(block)) - before);
    else if (size == 0)
        CountHeapChange(-before);
    return block;
}

void free(void* block)
{
    if (block)
        CountHeapChange(-static_cast<std::int64_t>(malloc_usable_size(block)));
    __libc_free(block);
}

} // extern "C"
