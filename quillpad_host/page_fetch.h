// Reading a web page for the container on a thread of its own, so that its
// window answers (and closes) while a slow server takes its time: bounded by
// an overall deadline besides the transfer's own time-outs, ended at once
// when the window goes, and telling the bytes received as they come.
#pragma once

#include "platform/http/http_get.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace quillpad_host {

// However the server sends it, a page that has not arrived whole by then is
// not shown.
inline constexpr std::chrono::seconds kPageDeadline{30};

struct PageFetchOptions {
    std::chrono::milliseconds deadline = kPageDeadline;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds stallTimeout{15000};
    std::string userAgent;
    // A PEM file of trust anchors in place of the system's (tests).
    std::string trustAnchors;
};

struct PageFetchResult {
    bool read = false;
    std::string page;
    // Why the page was not read, in words for the user; empty when it was.
    std::string failure;
};

class PageFetch {
public:
    // Both run on the fetch's thread: `progress` with the bytes received so
    // far, at most a few times a second; `done` once, last, unless the fetch
    // was cancelled first.
    using Progress = std::function<void(std::size_t bytes)>;
    using Done = std::function<void(PageFetchResult result)>;

    PageFetch(std::string address, PageFetchOptions options, Progress progress, Done done);
    // Cancels and waits for the thread, which notices within about a second.
    ~PageFetch();
    PageFetch(const PageFetch&) = delete;
    PageFetch& operator=(const PageFetch&) = delete;

    void Cancel() { cancelled_ = true; }

private:
    void Run();

    const std::string address_;
    const PageFetchOptions options_;
    const Progress progress_;
    const Done done_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

// The words for a transfer that did not give the page.
std::string PageFailureText(const platform::HttpOutcome& outcome, bool deadlinePassed,
                            std::chrono::milliseconds deadline);

} // namespace quillpad_host
