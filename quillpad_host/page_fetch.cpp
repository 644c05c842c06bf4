// Reading a web page on a thread of its own.
#include "quillpad_host/page_fetch.h"

#include "quillpad_host/object_tag.h"

namespace quillpad_host {
namespace {

// Progress is told this often at most while bytes flow.
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// Gathers the body. Returning false from OnDataAvailable asks the transfer to stop.
class PageReceiver final : public platform::HttpStreamReceiver {
public:
    explicit PageReceiver(const PageFetch::Progress& progress) : progress_(progress) {}
    bool OnDataAvailable(unsigned, const char* data, std::size_t count, const platform::HttpStreamInfo&) override
    {
        // The check comes before appending, so `text` never grows past kMaxPageBytes. The chunk
        // that would cross the cap is dropped whole.
        if (text.size() + count > kMaxPageBytes) {
            tooLarge = true;
            return false;
        }
        text.append(data, count);
        const auto now = std::chrono::steady_clock::now();
        // `lastProgress_` starts at the clock's zero, so the first chunk with bytes is normally
        // told at once. After that, progress is told at most every 200 ms.
        if (progress_ && count > 0 && now - lastProgress_ >= kProgressInterval) {
            lastProgress_ = now;
            progress_(text.size());
        }
        return true;
    }
    std::string text;
    bool tooLarge = false;

private:
    // A reference to the fetch's own callback. The receiver lives only inside Run, which the
    // destructor waits for.
    const PageFetch::Progress& progress_;
    std::chrono::steady_clock::time_point lastProgress_{};
};

std::string Seconds(std::chrono::milliseconds time)
{
    // Rounds up to whole seconds: 30000 ms gives "30 seconds", 1500 ms gives "2 seconds" and 1000
    // ms gives "1 second".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time + std::chrono::milliseconds(999));
    return std::to_string(seconds.count()) + (seconds.count() == 1 ? " second" : " seconds");
}

} // namespace

std::string PageFailureText(const platform::HttpOutcome& outcome, bool deadlinePassed,
                            std::chrono::milliseconds deadline)
{
    using platform::HttpFailure;
    // A transfer stopped by the deadline has an outcome that describes the stop itself, so the
    // deadline is told first.
    if (deadlinePassed)
        return "it did not arrive within " + Seconds(deadline);
    switch (outcome.failure) {
    case HttpFailure::None:
        // Reached when the transfer ended but did not count as a success, as in "the server
        // answered 404 Not Found".
        return "the server answered " + std::to_string(outcome.status) +
               (outcome.reason.empty() ? "" : " " + outcome.reason);
    case HttpFailure::BadUrl: return "its address is not an http or https address";
    case HttpFailure::Resolve: return "the server's name was not found";
    case HttpFailure::Connect: return "no connection to the server";
    case HttpFailure::TimedOut: return "the server stopped answering";
    case HttpFailure::CertificateUntrusted: return "the server's certificate is not trusted";
    case HttpFailure::CertificateExpired: return "the server's certificate has expired";
    case HttpFailure::CertificateWrongName: return "the server's certificate is for another name";
    case HttpFailure::Tls: return "no secure connection to the server";
    case HttpFailure::Cancelled: return "it was cancelled";
    case HttpFailure::StoppedByReceiver: return "it is larger than a page may be";
    case HttpFailure::Transport: break;
    }
    return outcome.detail.empty() ? "the transfer failed" : "the transfer failed (" + outcome.detail + ")";
}

PageFetch::PageFetch(std::string address, PageFetchOptions options, Progress progress, Done done)
    : address_(std::move(address)), options_(std::move(options)), progress_(std::move(progress)),
      done_(std::move(done))
{
    thread_ = std::thread([this] { Run(); });
}

PageFetch::~PageFetch()
{
    // Set before joining, so the abort callback returns true and Run returns without calling
    // `done_`.
    cancelled_ = true;
    if (thread_.joinable())
        thread_.join();
}

void PageFetch::Run()
{
    platform::HttpGetOptions options;
    options.connectTimeout = options_.connectTimeout;
    options.stallTimeout = options_.stallTimeout;
    options.userAgent = options_.userAgent;
    options.trustAnchors = options_.trustAnchors;
    // The deadline counts from the start of Run, connection time included.
    const auto end = std::chrono::steady_clock::now() + options_.deadline;
    bool deadlinePassed = false;
    PageReceiver receiver(progress_);
    // Asked at least once a second while the transfer waits, so a server
    // that drips or says nothing cannot hold the page past its deadline.
    const platform::HttpOutcome outcome = platform::HttpGet(address_, options, receiver, [&] {
        if (std::chrono::steady_clock::now() >= end)
            deadlinePassed = true;
        return cancelled_.load() || deadlinePassed;
    });
    // A cancelled fetch reports nothing, not even a failure.
    if (cancelled_)
        return;
    PageFetchResult result;
    // A transfer that completes after the deadline was seen is still a failure.
    if (platform::HttpGetSucceeded(outcome) && !deadlinePassed) {
        result.read = true;
        result.page = std::move(receiver.text);
    } else {
        result.failure = PageFailureText(outcome, deadlinePassed, options_.deadline);
    }
    if (done_)
        done_(std::move(result));
}

} // namespace quillpad_host
