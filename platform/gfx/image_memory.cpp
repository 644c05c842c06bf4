#include "platform/gfx/image_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform::gfx {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

void* Fresh(size_t capacity)
{
    if (capacity < ImageMemory::kPooledSize)
        return std::aligned_alloc(64, (capacity + 63) / 64 * 64);
    void* buffer = nullptr;
    if (posix_memalign(&buffer, kHugePage, capacity) != 0)
        return nullptr;
    // A hint only: where huge pages are off the buffer works the same.
    madvise(buffer, capacity, MADV_HUGEPAGE);
    return buffer;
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
    if (bytes < kPooledSize) {
        *capacity = bytes;
        return Fresh(bytes);
    }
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
    return Fresh(rounded);
}

void ImageMemory::Release(void* buffer, size_t capacity)
{
    if (!buffer)
        return;
    if (capacity < kPooledSize || capacity > kMaxKeptBytes) {
        std::free(buffer);
        return;
    }
    std::vector<void*> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.push_back({buffer, capacity});
        keptBytes_ += capacity;
        while (kept_.size() > kMaxKeptBuffers || keptBytes_ > kMaxKeptBytes) {
            dropped.push_back(kept_.front().buffer);
            keptBytes_ -= kept_.front().capacity;
            kept_.erase(kept_.begin());
        }
    }
    for (void* old : dropped)
        std::free(old);
}

void ImageMemory::Trim()
{
    std::vector<Kept> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.swap(kept_);
        keptBytes_ = 0;
    }
    for (const Kept& k : all)
        std::free(k.buffer);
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
