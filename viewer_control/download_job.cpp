// The download object: the buffer between the transfer and the reader.
#include "viewer_control/download_job.h"

#include "viewer_control/kept_threads.h"

#include <algorithm>
#include <cstring>

namespace viewer {
namespace {

// A wait of the reader is cut into slices so that it notices the patience
// running out even when nothing wakes it.
constexpr auto kWaitSlice = std::chrono::milliseconds(20000);
// Progress is posted at most this often while bytes flow, and always
// before the reader waits.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
// The reader takes a document a few bytes at a time: the clock is read for
// progress only once this many bytes have been read since it last was.
constexpr uint32_t kProgressCheckBytes = 4096;

} // namespace

CDownBack::CDownBack(std::string address, int32_t mode) : requested_(std::move(address)), mode_(mode), kind_(mode)
{
}

CDownBack::~CDownBack()
{
    // Every task holds the download until it has ended: none runs now.
    Cancel();
}

std::string CDownBack::ContentType() const
{
    std::lock_guard lock(mutex_);
    return contentType_;
}

std::string CDownBack::Address() const
{
    std::lock_guard lock(mutex_);
    return address_;
}

void CDownBack::Cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

void CDownBack::Join()
{
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return running_ == 0; });
}

bool CDownBack::StartTask(std::function<void()> body)
{
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    // `body` holds the download, so it lives until its task is told ended;
    // the kept threads' end cancels it, so that it ends without waiting for
    // a slow or silent server.
    const bool started = RunOnKeptThread(
        [this, body = std::move(body)] {
            body();
            {
                std::lock_guard lock(mutex_);
                --running_;
            }
            ended_.notify_all();
        },
        [this] { Cancel(); });
    if (!started) {
        std::lock_guard lock(mutex_);
        --running_;
    }
    return started;
}

bool CDownBack::WaitForDocument()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return decided_ || cancelled_; });
    return !cancelled_ && kind_ == kDownloadKindDocument;
}

bool CDownBack::TakeData(unsigned, const char* data, std::size_t count, const std::string& contentType,
                         const std::string& address)
{
    std::unique_lock lock(mutex_);
    if (contentType_.empty() && address_.empty()) {
        contentType_ = contentType;
        address_ = address;
    }
    if (count == 0)
        return !cancelled_;
    if (count > kMaxDownloadBytes - available_.load())
        return false;
    // Before the decision and for a document the bytes wait for the reader,
    // up to a bound; the transfer waits beyond it.
    changed_.wait(lock, [&] {
        const int32_t kind = kind_.load();
        const bool holding = !decided_ || kind == kDownloadKindDocument;
        return cancelled_ || !holding || buffer_.size() - bufferStart_ < kMaxBufferedBytes;
    });
    if (cancelled_)
        return false;
    if (decided_ && kind_ == kDownloadKindReply) {
        if (replyTooLong_ || buffer_.size() + count >= kMaxReplyBytes) {
            replyTooLong_ = true;
            buffer_.clear();
            buffer_.shrink_to_fit();
        } else {
            buffer_.insert(buffer_.end(), data, data + count);
        }
    } else if (decided_ && kind_ != kDownloadKindDocument) {
        // Refused: nothing is kept.
    } else {
        if (bufferStart_ > 0 && bufferStart_ >= buffer_.size() / 2) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(bufferStart_));
            bufferStart_ = 0;
        }
        buffer_.insert(buffer_.end(), data, data + count);
    }
    available_ += static_cast<uint32_t>(count);
    lock.unlock();
    changed_.notify_all();
    return true;
}

void CDownBack::SetKind(int32_t kind)
{
    {
        std::lock_guard lock(mutex_);
        kind_ = kind;
        decided_ = true;
        if (kind == kDownloadKindReply && buffer_.size() >= kMaxReplyBytes) {
            replyTooLong_ = true;
            buffer_.clear();
        } else if (kind != kDownloadKindReply && kind != kDownloadKindDocument) {
            buffer_.clear();
            bufferStart_ = 0;
        }
    }
    changed_.notify_all();
}

bool CDownBack::TakeReplyText(std::string& text)
{
    std::lock_guard lock(mutex_);
    if (replyTooLong_ || available_ >= kMaxReplyBytes || buffer_.size() - bufferStart_ >= kMaxReplyBytes)
        return false;
    text.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(bufferStart_), buffer_.end());
    return true;
}

int32_t CDownBack::ReadFromDownload(void* buffer, int32_t count, void* context)
{
    return context ? static_cast<CDownBack*>(context)->Read(buffer, count) : 0;
}

int32_t CDownBack::Read(void* buffer, int32_t count)
{
    if (!buffer || count <= 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t placed = 0;
    const std::size_t wanted = static_cast<std::size_t>(count);
    // When the reader last got bytes, read from the clock only once it waits.
    std::chrono::steady_clock::time_point lastChange{};
    bool changeTimed = false;
    std::unique_lock lock(mutex_);
    while (placed < wanted && !cancelled_) {
        const std::size_t held = buffer_.size() - bufferStart_;
        if (held > 0) {
            const std::size_t n = std::min(held, wanted - placed);
            std::memcpy(out + placed, buffer_.data() + bufferStart_, n);
            bufferStart_ += n;
            placed += n;
            consumed_ += static_cast<uint32_t>(n);
            changeTimed = false;
            changed_.notify_all();
            continue;
        }
        if (stopped_)
            break;
        // Tell the window what has been read before waiting for more.
        if (postProgress_) {
            lock.unlock();
            postProgress_();
            lastProgress_ = std::chrono::steady_clock::now();
            lock.lock();
            if (buffer_.size() > bufferStart_ || stopped_ || cancelled_)
                continue;
        }
        if (!changeTimed) {
            lastChange = std::chrono::steady_clock::now();
            changeTimed = true;
        }
        waiting_ = true;
        changed_.wait_for(lock, kWaitSlice,
                          [&] { return cancelled_ || stopped_ || buffer_.size() > bufferStart_; });
        waiting_ = false;
        if (buffer_.size() == bufferStart_ && !stopped_ && !cancelled_
            && std::chrono::steady_clock::now() - lastChange >= readerPatience_) {
            starved_ = true;
            break;
        }
    }
    lock.unlock();
    readSinceProgressCheck_ += static_cast<uint32_t>(placed);
    if (readSinceProgressCheck_ >= kProgressCheckBytes && postProgress_) {
        readSinceProgressCheck_ = 0;
        if (std::chrono::steady_clock::now() - lastProgress_ >= kProgressInterval) {
            lastProgress_ = std::chrono::steady_clock::now();
            postProgress_();
        }
    }
    return static_cast<int32_t>(placed);
}

} // namespace viewer
