// Pixel memory for large images. Fresh memory costs a page fault per 4 KiB
// when first touched, which at 400 % zoom (a 44 MB page image, too large for
// the allocator to keep) costs far more than drawing the page. Large buffers
// are therefore kept for the next image of a similar size, and new ones are
// asked for in huge pages.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace platform::gfx {

class ImageMemory {
public:
    // Buffers below this size come from the ordinary allocator and are not kept.
    static constexpr size_t kPooledSize = size_t{1} << 20;
    // What the pool may hold while no image uses it.
    static constexpr size_t kMaxKeptBytes = size_t{160} << 20;
    static constexpr size_t kMaxKeptBuffers = 4;

    // The one pool of the process; safe on every thread.
    static ImageMemory& Shared();

    // At least `bytes` bytes, 64-byte aligned, contents undefined; null when
    // memory is short. `*capacity` receives the size to hand back to Release.
    void* Allocate(size_t bytes, size_t* capacity);
    void Release(void* buffer, size_t capacity);

    // Frees every kept buffer.
    void Trim();
    size_t KeptBytes() const;
    size_t KeptBuffers() const;

    ImageMemory() = default;
    ~ImageMemory();
    ImageMemory(const ImageMemory&) = delete;
    ImageMemory& operator=(const ImageMemory&) = delete;

private:
    struct Kept {
        void* buffer;
        size_t capacity;
    };
    mutable std::mutex mutex_;
    std::vector<Kept> kept_; // oldest first
    size_t keptBytes_ = 0;
};

} // namespace platform::gfx
