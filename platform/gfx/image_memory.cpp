/*
 * Hands out pixel buffers: small ones from aligned_alloc, large ones from anonymous mappings
 * aligned to 2 MiB and rounded up to whole 2 MiB units. Released large buffers go into a
 * mutex-guarded list, oldest first, which Allocate searches for a close fit before mapping new
 * memory. The list is capped in both count and bytes. The capacity that Allocate reports is what
 * Release must be given, since Free chooses between free and munmap, and the munmap length, from
 * it alone.
 */
#include "platform/gfx/image_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform::gfx {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

void* Fresh(size_t capacity)
{
    // aligned_alloc needs a size that is a multiple of the alignment, so 100 bytes become 128.
    if (capacity < ImageMemory::kPooledSize)
        return std::aligned_alloc(64, (capacity + 63) / 64 * 64);
    // Mapped directly, so that freeing always hands the pages back: the
    // allocator would keep a large block it took from its heap.
    const size_t mapped = capacity + kHugePage;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(start);
    // Mapping one extra huge page leaves room to slide the start up to a 2 MiB boundary. For
    // example, a mapping at 3 MiB is aligned to 4 MiB: the 1 MiB head is unmapped, and so is the 1
    // MiB left past the capacity.
    const uintptr_t aligned = (at + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > at)
        munmap(start, aligned - at);
    if (const uintptr_t end = at + mapped; end > aligned + capacity)
        munmap(reinterpret_cast<void*>(aligned + capacity), end - (aligned + capacity));
    void* buffer = reinterpret_cast<void*>(aligned);
    // A hint only: where huge pages are off the buffer works the same.
    madvise(buffer, capacity, MADV_HUGEPAGE);
    return buffer;
}

void Free(void* buffer, size_t capacity)
{
    // Capacity decides how the buffer goes back, matching the choice Fresh made for the same size.
    if (capacity < ImageMemory::kPooledSize)
        std::free(buffer);
    else
        munmap(buffer, capacity);
}

} // namespace

ImageMemory& ImageMemory::Shared()
{
    static ImageMemory* pool = new ImageMemory; // never destroyed: images may outlive static destruction
    return *pool;
}

ImageMemory::~ImageMemory() { Trim(); }

void* ImageMemory::Allocate(size_t bytes, size_t* capacity)
{
    // Small requests keep their exact size as capacity and never touch the pool.
    if (bytes < kPooledSize) {
        *capacity = bytes;
        return Fresh(bytes);
    }
    // For example, 5 MiB rounds to 6 MiB. A kept 8 MiB buffer wastes 2 MiB, within the 3 MiB
    // allowed, and is taken; a kept 10 MiB buffer is not.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The smallest kept buffer that holds the image without wasting more
        // than half again its size.
        size_t best = kept_.size();
        for (size_t i = 0; i < kept_.size(); ++i)
            if (kept_[i].capacity >= rounded && kept_[i].capacity - rounded <= rounded / 2 &&
                (best == kept_.size() || kept_[i].capacity < kept_[best].capacity))
                best = i;
        if (best < kept_.size()) {
            Kept found = kept_[best];
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
            keptBytes_ -= found.capacity;
            *capacity = found.capacity;
            return found.buffer;
        }
    }
    *capacity = rounded;
    // Null when the mapping fails, with the capacity still set.
    return Fresh(rounded);
}

void ImageMemory::Release(void* buffer, size_t capacity)
{
    if (!buffer)
        return;
    // A buffer larger than the whole byte cap is freed at once rather than emptying the pool for
    // it.
    if (capacity < kPooledSize || capacity > kMaxKeptBytes) {
        Free(buffer, capacity);
        return;
    }
    std::vector<Kept> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.push_back({buffer, capacity});
        keptBytes_ += capacity;
        // The oldest buffers leave first. They are freed only after the lock is released, so
        // unmapping does not hold up other threads.
        while (kept_.size() > kMaxKeptBuffers || keptBytes_ > kMaxKeptBytes) {
            dropped.push_back(kept_.front());
            keptBytes_ -= kept_.front().capacity;
            kept_.erase(kept_.begin());
        }
    }
    for (const Kept& old : dropped)
        Free(old.buffer, old.capacity);
}

void ImageMemory::Trim()
{
    std::vector<Kept> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is taken under the lock and freed outside it.
        all.swap(kept_);
        keptBytes_ = 0;
    }
    for (const Kept& k : all)
        Free(k.buffer, k.capacity);
}

size_t ImageMemory::KeptBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return keptBytes_;
}

size_t ImageMemory::KeptBuffers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}

} // namespace platform::gfx
