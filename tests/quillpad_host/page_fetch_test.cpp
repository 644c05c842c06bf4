// Reading the container's web page in the background: a page arrives whole,
// servers that stall or drip are given up at the deadline, failures are
// said in words, and cancelling ends the read at once without an answer.
#include "quillpad_host/object_tag.h"
#include "quillpad_host/page_fetch.h"
#include "support/loopback_http_server.h"
#include "support/silent_server.h"

#include <gtest/gtest.h>


#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using quillpad_host::PageFetch;
using quillpad_host::PageFetchOptions;
using quillpad_host::PageFetchResult;
using testing_support::LoopbackHttpServer;
using testing_support::LoopbackReply;
using testing_support::SilentServer;

// The answer of one read, waited for with a generous bound.
class Answer {
public:
    // The callback may run on the fetch's own thread, so it stores the result under the mutex and
    // wakes Wait. It captures this, so the Answer must outlive the PageFetch. The tests ensure
    // this by declaring the Answer before the fetch.
    PageFetch::Done Receiver()
    {
        return [this](PageFetchResult result) {
            std::lock_guard lock(mutex_);
            result_ = std::move(result);
            changed_.notify_all();
        };
    }
    std::optional<PageFetchResult> Wait()
    {
        std::unique_lock lock(mutex_);
        // After 60 seconds without an answer, Wait returns an empty optional, so the test fails
        // instead of hanging.
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return result_.has_value(); });
        return result_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<PageFetchResult> result_;
};

PageFetchOptions Deadline(std::chrono::milliseconds deadline)
{
    PageFetchOptions options;
    options.deadline = deadline;
    return options;
}

TEST(PageFetch, APageArrivesWholeAndItsBytesAreCounted)
{
    LoopbackHttpServer server;
    LoopbackReply reply;
    reply.contentType = "text/html";
    // The 50,000-byte body is sent in ten pieces of 5,000 bytes with 30 ms pauses, so the page
    // arrives over several reads.
    reply.body = "<html><title>Shop</title>" + std::string(50000, ' ') + "</html>";
    reply.piece = 5000;
    reply.pause = std::chrono::milliseconds(30);
    server.Serve("/page.html", reply);
    Answer answer;
    std::atomic<std::size_t> counted{0};
    // The byte count arrives from another thread, which is why counted is atomic. It must stay
    // within the body size, so header bytes are not counted.
    PageFetch fetch(server.Address("/page.html"), {}, [&](std::size_t bytes) { counted = bytes; },
                    answer.Receiver());
    auto result = answer.Wait();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->read) << result->failure;
    EXPECT_EQ(result->page, reply.body);
    EXPECT_GT(counted.load(), 0u);
    EXPECT_LE(counted.load(), reply.body.size());
}

TEST(PageFetch, ServersThatStallOrDripAreGivenUpAtTheDeadline)
{
    SilentServer silent;
    ASSERT_TRUE(silent.Ok());
    LoopbackHttpServer server;
    LoopbackReply headerOnly;
    headerOnly.contentType = "text/html";
    headerOnly.body = std::string(1000, 'x');
    // With stallAfter at 0, the server sends the headers and then none of the body.
    headerOnly.stallAfter = 0;
    server.Serve("/header-only.html", headerOnly);
    LoopbackReply drip;
    drip.contentType = "text/html";
    drip.body = std::string(4000, 'x');
    // At 2 bytes every 250 ms, the 4,000 bytes would take 500 seconds. Data keeps arriving, but
    // the fetch must still give up at the 1.5-second deadline.
    drip.piece = 2;
    drip.pause = std::chrono::milliseconds(250);
    server.Serve("/drip.html", drip);

    const std::string addresses[] = {silent.Address("/page.html"), server.Address("/header-only.html"),
                                     server.Address("/drip.html")};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        Answer answer;
        PageFetch fetch(address, Deadline(std::chrono::milliseconds(1500)), {}, answer.Receiver());
        auto result = answer.Wait();
        ASSERT_TRUE(result.has_value()) << "the read never ended";
        EXPECT_FALSE(result->read);
        // The 1500 ms deadline appears in the message as 2 seconds.
        EXPECT_EQ(result->failure, "it did not arrive within 2 seconds");
    }
    server.ReleaseStalls();
}

TEST(PageFetch, FailuresAreSaidInWords)
{
    LoopbackHttpServer server;
    LoopbackReply broken;
    broken.status = 500;
    broken.body = "no";
    server.Serve("/broken.html", broken);
    LoopbackReply huge;
    huge.contentType = "text/html";
    // One byte over kMaxPageBytes.
    huge.body = std::string(quillpad_host::kMaxPageBytes + 1, 'x');
    server.Serve("/huge.html", huge);
    int closedPort = 0;
    {
        // The server is opened only to learn a free port and is closed at the end of the scope, so
        // a later connection to that port is refused.
        SilentServer closed;
        closedPort = closed.Port();
    }
    struct Case {
        std::string address;
        std::string failure;
    };
    const Case cases[] = {
        {server.Address("/broken.html"), "the server answered 500"},
        {server.Address("/missing.html"), "the server answered 404"},
        {server.Address("/huge.html"), "it is larger than a page may be"},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/page.html", "no connection to the server"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.address);
        Answer answer;
        PageFetch fetch(test.address, {}, {}, answer.Receiver());
        auto result = answer.Wait();
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->read);
        // rfind with position 0 tests for a prefix, so a failure message may add detail after
        // these words.
        EXPECT_EQ(result->failure.rfind(test.failure, 0), 0u) << result->failure;
    }
}

// The window's Close: the read ends at once, and no answer comes after it.
TEST(PageFetch, CancellingEndsTheReadWithoutAnAnswer)
{
    SilentServer silent;
    ASSERT_TRUE(silent.Ok());
    std::atomic<bool> answered{false};
    // The silent server never answers, so the read would otherwise last until its deadline.
    // Destroying the PageFetch is the cancel.
    auto fetch = std::make_unique<PageFetch>(silent.Address("/page.html"), PageFetchOptions{}, PageFetch::Progress{},
                                             [&](PageFetchResult) { answered = true; });
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    // Destruction runs on another thread so that the main thread can bound its wait at 30 seconds.
    std::thread closer([&] {
        fetch.reset();
        ended.set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!inTime) {
        // Joining a thread that has not finished would block, so on a timeout the thread is
        // detached before the test fails.
        closer.detach();
        FAIL() << "cancelling did not end the read";
    }
    closer.join();
    // Even though the cancel came before the server ever replied, no result callback may run.
    EXPECT_FALSE(answered.load());
}

} // namespace
