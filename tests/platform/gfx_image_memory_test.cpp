// Large image buffers are kept for the next image of a similar size, within
// the pool's limits, so a page image at high zoom does not fault in fresh
// memory every time.
#include "platform/gfx/image_memory.h"
#include "platform/gfx/surface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

namespace {

using platform::gfx::ImageMemory;
using platform::gfx::Surface;

constexpr size_t kMiB = size_t{1} << 20;

TEST(ImageMemoryTest, ALargeBufferIsKeptAndHandedToTheNextSimilarRequest)
{
    ImageMemory pool;
    size_t capacity = 0;
    void* first = pool.Allocate(40 * kMiB + 5, &capacity);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(capacity, 40 * kMiB + 5);
    pool.Release(first, capacity);
    EXPECT_EQ(pool.KeptBuffers(), 1u);

    struct Case {
        size_t bytes;
        bool reused;
    };
    // Too large, far smaller (would waste the buffer), then a fit.
    const Case cases[] = {{capacity + 1, false}, {10 * kMiB, false}, {39 * kMiB, true}};
    for (const Case& c : cases) {
        size_t got = 0;
        void* buffer = pool.Allocate(c.bytes, &got);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer == first, c.reused) << c.bytes;
        EXPECT_GE(got, c.bytes);
        pool.Release(buffer, got);
    }
}

// Whether `buffer` is still mapped into the process.
bool Mapped(void* buffer)
{
    return msync(buffer, 4096, MS_ASYNC) == 0 || errno != ENOMEM;
}

// A large buffer let go leaves the process, every time: after a larger one
// was freed (a page zoomed in, then out), the allocator would keep a smaller
// one it took from its heap.
TEST(ImageMemoryTest, FreedLargeBuffersGoBackToTheSystem)
{
    ImageMemory pool;
    for (const size_t bytes : {12 * kMiB, 5 * kMiB + 100, 5 * kMiB + 100}) {
        size_t capacity = 0;
        void* buffer = pool.Allocate(bytes, &capacity);
        ASSERT_NE(buffer, nullptr);
        std::memset(buffer, 0xAB, bytes);
        pool.Release(buffer, capacity);
        EXPECT_TRUE(Mapped(buffer)) << "kept for the next image, " << bytes;
        pool.Trim();
        EXPECT_FALSE(Mapped(buffer)) << bytes;
    }
    // Beyond what the pool keeps: gone at once.
    size_t capacity = 0;
    void* huge = pool.Allocate(ImageMemory::kMaxKeptBytes + kMiB, &capacity);
    ASSERT_NE(huge, nullptr);
    pool.Release(huge, capacity);
    EXPECT_FALSE(Mapped(huge));
}

TEST(ImageMemoryTest, SmallBuffersAreNotKeptAndTheKeptOnesStayWithinTheLimits)
{
    ImageMemory pool;
    size_t capacity = 0;
    void* small = pool.Allocate(4096, &capacity);
    ASSERT_NE(small, nullptr);
    pool.Release(small, capacity);
    EXPECT_EQ(pool.KeptBuffers(), 0u);

    std::vector<std::pair<void*, size_t>> buffers;
    for (int i = 0; i < 7; ++i) {
        void* buffer = pool.Allocate(30 * kMiB, &capacity);
        ASSERT_NE(buffer, nullptr);
        buffers.push_back({buffer, capacity});
    }
    for (auto& [buffer, size] : buffers)
        pool.Release(buffer, size);
    EXPECT_LE(pool.KeptBuffers(), ImageMemory::kMaxKeptBuffers);
    EXPECT_LE(pool.KeptBytes(), ImageMemory::kMaxKeptBytes);
    EXPECT_GT(pool.KeptBuffers(), 0u);
    pool.Trim();
    EXPECT_EQ(pool.KeptBuffers(), 0u);
    EXPECT_EQ(pool.KeptBytes(), 0u);
}

TEST(ImageMemoryTest, ASecondPageImageOfTheSameSizeReusesTheFirstOnesPixels)
{
    ImageMemory::Shared().Trim();
    unsigned char* first = nullptr;
    {
        auto image = Surface::CreateImage(3300, 4200);
        ASSERT_NE(image, nullptr);
        first = cairo_image_surface_get_data(image->Native());
        // Drawn on, then let go.
        cairo_t* cr = cairo_create(image->Native());
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    auto again = Surface::CreateImage(3300, 4200);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(cairo_image_surface_get_data(again->Native()), first);
    // A reused buffer starts as the background asked for, not the old drawing.
    EXPECT_EQ(again->Pixel(0, 0), platform::gfx::kOpaqueWhite);
    EXPECT_EQ(again->Pixel(3299, 4199), platform::gfx::kOpaqueWhite);
}

} // namespace
