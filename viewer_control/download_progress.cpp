// A download's progress, shared by its worker and the window thread.
#include "viewer_control/download_progress.h"

#include "platform/resources.h"

#include <algorithm>
#include <cstdio>

namespace viewer {

namespace {

// The source after EndReading. Any Read of one byte or more then gets 0 and marks the data as
// ended.
int32_t ReadNothing(void*, int32_t, void*)
{
    return 0;
}

} // namespace

void DownloadProgress::BeginReading(score::ReadCallback read, void* context)
{
    readCallback_ = read;
    readContext_ = context;
    dataEnded_ = false;
    reading_ = true;
}

void DownloadProgress::EndReading()
{
    readCallback_ = &ReadNothing;
    readContext_ = nullptr;
    reading_ = false;
}

int32_t DownloadProgress::Read(void* buffer, int32_t count)
{
    int32_t got = readCallback_(buffer, count, readContext_);
    // Any short answer counts as the end. For example, asking 4096 and getting 1000 sets
    // dataEnded_, and it stays set until the next BeginReading.
    if (got < count)
        dataEnded_ = true;
    return got;
}

void DownloadProgress::SetContainerSize(uint32_t containerSize)
{
    // The end lies 8 bytes past the container size, so 1000 gives 1008. Sizes above UINT32_MAX - 8
    // give UINT32_MAX, so the sum cannot wrap.
    documentEnd_ = containerSize > UINT32_MAX - 8 ? UINT32_MAX : containerSize + 8;
}

void DownloadProgress::PassChunk(uint32_t position)
{
    // Uses the same 8-byte offset as the end. The sum is taken in 64 bits and clamped, so a
    // position near UINT32_MAX stays at UINT32_MAX instead of wrapping.
    readPosition_ = std::min<uint64_t>(uint64_t{position} + 8, UINT32_MAX);
}

bool DownloadProgress::EndedShort() const
{
    const uint32_t end = documentEnd_.load();
    // An end of 0 means no size is known yet, so any end of the data counts as short.
    return dataEnded_.load() && (end == 0 || readPosition_.load() < end);
}

void DownloadProgress::PublishPartialFirstPage(const uint8_t* start, int32_t length)
{
    // Checked before the lock: a part no longer than the kept one is skipped. The length is stored
    // after the copy, so DrawPartial never sees a length beyond the vector.
    if (length <= partialLength_.load())
        return;
    std::lock_guard<std::mutex> lock(partialMutex_);
    partialFirstPage_.assign(start, start + length);
    partialLength_.store(length);
}

void DownloadProgress::RestartPosition()
{
    documentEnd_ = 0;
    readPosition_ = 0;
    progressPosition_ = 0;
}

void DownloadProgress::ForgetDocument()
{
    declaredPages_ = 0;
    playable_ = false;
    {
        std::lock_guard<std::mutex> lock(partialMutex_);
        partialFirstPage_.clear();
        partialLength_ = 0;
    }
    partialLengthDrawn_ = 0;
}

bool DownloadProgress::TakeProgress(int32_t* percent)
{
    const uint32_t position = readPosition_.load();
    const uint32_t end = documentEnd_.load();
    // Without a known end there is no percentage. An unmoved position reports nothing, so each
    // position is shown once.
    if (position == progressPosition_ || end == 0)
        return false;
    progressPosition_ = position;
    *percent = static_cast<int32_t>(std::min<uint64_t>(uint64_t{position} * 100 / end, 100));
    return true;
}

std::string DownloadProgress::StatusText(const std::string& title, int32_t percent, int32_t pagesReceived) const
{
    // The format bounds the title, so the text always fits.
    char text[160];
    // The size in K is rounded to nearest: an end of 1536 bytes shows as 2.
    std::snprintf(text, sizeof text, platform::ResourceText(platform::kIdsOpeningStatus).c_str(), title.c_str(),
        static_cast<unsigned>(percent), static_cast<int>((uint64_t{documentEnd_.load()} + 512) / 1024),
        static_cast<int>(pagesReceived), static_cast<int>(declaredPages_.load()));
    return text;
}

bool DownloadProgress::TakeNewPartial()
{
    const int32_t partial = partialLength_.load();
    // partialLengthDrawn_ belongs to the window thread alone. Only the length published by the
    // worker is atomic.
    if (partial <= partialLengthDrawn_)
        return false;
    partialLengthDrawn_ = partial;
    return true;
}

int DownloadProgress::DrawPartial(const std::function<int(const uint8_t* code, size_t size)>& draw) const
{
    std::lock_guard<std::mutex> lock(partialMutex_);
    const int32_t length = partialLength_.load();
    if (length > 0 && static_cast<size_t>(length) <= partialFirstPage_.size())
        return draw(partialFirstPage_.data(), static_cast<size_t>(length));
    return 0;
}

} // namespace viewer
