// One download of the viewer control: the transfer that receives the data,
// the buffer between it and the reader, and the reader that runs the core's
// reading while the document is still arriving, each a task on a kept
// thread. It is shared (std::shared_ptr) between the control and its tasks;
// the control cancels it and waits for its tasks before it lets go of it.
#pragma once

#include "viewer_control/browser_services.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace viewer {

// Text replies are read in one piece and only below this size.
inline constexpr uint32_t kMaxReplyBytes = 60000;
// Bytes received but not yet read are held up to this much; the transfer
// waits for the reader beyond it.
inline constexpr uint32_t kMaxBufferedBytes = 16u << 20;
// No document is read past this size (positions are 32-bit).
inline constexpr uint32_t kMaxDownloadBytes = 1u << 30;

class CDownBack {
public:
    CDownBack(std::string address, int32_t mode);
    ~CDownBack();
    CDownBack(const CDownBack&) = delete;
    CDownBack& operator=(const CDownBack&) = delete;

    // ---- The reader, on the worker thread ----

    // The score engine's read callback; `context` is the CDownBack. Blocks
    // until `count` bytes are there or the download has ended (finished,
    // failed, cancelled or stalled past its time-outs); answers the bytes
    // placed, 0 at the end.
    static int32_t ReadFromDownload(void* buffer, int32_t count, void* context);
    int32_t Read(void* buffer, int32_t count);

    // Bytes received so far, and bytes the reader has taken.
    uint32_t Available() const { return available_.load(); }
    uint32_t Consumed() const { return consumed_.load(); }
    // The transfer has ended (all data in, or failed, or cancelled).
    bool Stopped() const { return stopped_.load(); }
    bool Cancelled() const { return cancelled_.load(); }
    // The transfer ended with an error (not a cancellation).
    bool Failed() const { return failed_.load(); }
    // The reader is waiting for data.
    bool Waiting() const { return waiting_.load(); }
    // The reader gave up waiting: no byte came for its whole patience.
    bool Starved() const { return starved_.load(); }
    // The mode at the start; after the first data 0, 4 or 5.
    int32_t Kind() const { return kind_.load(); }
    int32_t Mode() const { return mode_; }

    // Known from the first data on: the content type, lower case without
    // parameters, and the address after redirects.
    std::string ContentType() const;
    std::string Address() const;
    // The address the download was started with.
    const std::string& RequestedAddress() const { return requested_; }

    // ---- The control's side (download_service.cpp) ----

    // Ends the transfer and any wait of the reader; safe from any thread.
    void Cancel();
    // Waits for the transfer and reader tasks. Never from either of them.
    void Join();

private:
    friend class CDownloadService;
    class Receiver;

    // Transfer thread: takes the data of one notification.
    bool TakeData(unsigned flags, const char* data, std::size_t count, const std::string& contentType,
                  const std::string& address);
    // Control thread, after the content decision.
    void SetKind(int32_t kind);
    // Reader task: waits for the content decision; true for a document.
    bool WaitForDocument();
    // Starts `body` as one of the download's tasks; false when it cannot.
    bool StartTask(std::function<void()> body);
    // The text reply, or nothing when it reached the limit.
    bool TakeReplyText(std::string& text);

    const std::string requested_;
    const int32_t mode_;
    std::atomic<int32_t> kind_;
    std::atomic<bool> decided_{false};
    std::atomic<uint32_t> available_{0};
    std::atomic<uint32_t> consumed_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> waiting_{false};
    std::atomic<bool> starved_{false};
    std::atomic<bool> failureReported_{false};
    // A reader with no new byte for this long gives up, whatever the
    // transfer does (it has time-outs of its own that end it sooner).
    std::chrono::milliseconds readerPatience_{std::chrono::minutes(3)};
    // Worker only: when progress was last posted, and bytes read since the
    // clock was last looked at for it.
    std::chrono::steady_clock::time_point lastProgress_{};
    uint32_t readSinceProgressCheck_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string contentType_;
    std::string address_;
    std::vector<char> buffer_;   // received; bytes before bufferStart_ are read
    std::size_t bufferStart_ = 0;
    bool replyTooLong_ = false;
    // Posts VM_PROGRESS 1 (worker); set by the service.
    std::function<void()> postProgress_;

    // Tasks started and not yet ended (under mutex_), told through ended_.
    int running_ = 0;
    std::condition_variable ended_;
};

} // namespace viewer
