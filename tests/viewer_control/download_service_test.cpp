// Downloads against the loopback server: documents read while they arrive,
// text replies, failures reported once, cancellation and stalls.
#include "platform/http/http_get.h"
#include "support/loopback_http_server.h"
#include "support/temp_environment.h"
#include "download_fakes.h"
#include "viewer_control/kept_threads.h"
#include "resources/string_ids.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

namespace {

using testing_support::LoopbackHttpServer;
using testing_support::LoopbackReply;
using viewer::CDownloadService;
using viewer_testing::FakeDownloadCore;
using viewer_testing::FakeDownloadHost;

// The value of each byte depends on its index, unlike a constant fill, so a lost or misplaced
// piece is likely to make the comparison with the body fail.
std::string PatternBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// A 400 ms stall time-out keeps the tests that hold the server's answer short; connecting gets 2
// s.
platform::HttpGetOptions ShortTimeouts()
{
    platform::HttpGetOptions options;
    options.connectTimeout = std::chrono::milliseconds(2000);
    options.stallTimeout = std::chrono::milliseconds(400);
    return options;
}

// Each test gets its own loopback server, fake host and fake core, with the service attached to
// that core in SetUp and detached in TearDown.
class DownloadServiceTest : public ::testing::Test {
protected:
    void SetUp() override { service.AttachViewer(&core); }
    void TearDown() override { service.DetachViewer(); }

    // Pumps posted work until the core has a done report and the service no longer holds a
    // download.
    bool WaitForDocumentDone() { return host.PumpUntil([&] { return core.DoneCount() > 0 && !service.CurrentDownload(); }); }
    bool WaitForEnd() { return host.PumpUntil([&] { return !service.CurrentDownload(); }); }

    testing_support::TempEnvironment environment;
    LoopbackHttpServer server;
    FakeDownloadHost host;
    FakeDownloadCore core;
    // Declared last, so it is built after the host it takes and destroyed before the host and core
    // it points to.
    CDownloadService service{host, ShortTimeouts()};
};

struct BodyCase {
    const char* name;
    std::string contentType;
    bool chunked;
    std::size_t piece;
    int pauseMs;
};

// Four ways of sending the same 300000 bytes: whole, chunked, in slow pieces, and under a content
// type with capitals and parameters.
TEST_F(DownloadServiceTest, DocumentsArriveWholeHoweverTheyAreSent)
{
    const std::string body = PatternBytes(300000);
    const BodyCase cases[] = {
        {"whole", "application/x-velmora", false, 0, 0},
        {"chunked", "application/x-velmora", true, 7000, 0},
        {"slow", "application/x-velmora", false, 20000, 15},
        {"type with parameters", "Application/X-Velmora; charset=binary; q=1", true, 4096, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a fresh core so the records of earlier cases do not add up.
        FakeDownloadCore caseCore;
        service.AttachViewer(&caseCore);
        LoopbackReply reply;
        reply.contentType = test.contentType;
        reply.body = body;
        reply.chunked = test.chunked;
        reply.piece = test.piece;
        reply.pause = std::chrono::milliseconds(test.pauseMs);
        server.Serve("/score.mtd", reply);

        ASSERT_TRUE(service.StartDownload(server.Address("/score.mtd"), viewer::kDownloadModeDocument));
        ASSERT_TRUE(host.PumpUntil([&] { return caseCore.DoneCount() > 0 && !service.CurrentDownload(); }));

        ASSERT_EQ(caseCore.decisions.size(), 1u);
        // Even the case sent as "Application/X-Velmora; charset=binary; q=1" must reach
        // DecideContent bare and in lower case, or the fake's kinds lookup would fail.
        EXPECT_EQ(caseCore.decisions[0].contentType, "application/x-velmora");
        EXPECT_EQ(caseCore.decisions[0].address, server.Address("/score.mtd"));
        EXPECT_EQ(caseCore.decisions[0].mode, viewer::kDownloadModeDocument);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both 300000-byte strings.
        EXPECT_TRUE(caseCore.Document() == body);
        EXPECT_FALSE(caseCore.done[0].cutOff);
        EXPECT_TRUE(caseCore.failures.empty());
        EXPECT_FALSE(service.HasDownloadFailed());
        ASSERT_FALSE(caseCore.progress.empty());
        // The last progress report must be 0.
        EXPECT_EQ(caseCore.progress.back(), 0);
    }
}

// The server holds everything after the first 30000 bytes, so the reader reaching 30000 with no
// done report shows it works on data still arriving.
TEST_F(DownloadServiceTest, TheFirstPiecesAreReadBeforeTheRestIsSent)
{
    LoopbackReply reply;
    reply.contentType = "application/x-velmora";
    reply.body = PatternBytes(100000);
    reply.stallAfter = 30000;
    server.Serve("/held.mtd", reply);

    ASSERT_TRUE(service.StartDownload(server.Address("/held.mtd"), 1));
    core.readPiece = 10000;
    ASSERT_TRUE(host.PumpUntil([&] { return core.DocumentSize() >= 30000; }));
    EXPECT_EQ(core.DoneCount(), 0u);
    // Lets the server send the held remainder; only then may the download end.
    server.ReleaseStalls();
    ASSERT_TRUE(WaitForDocumentDone());
    EXPECT_TRUE(core.Document() == reply.body);
}

TEST_F(DownloadServiceTest, ARedirectIsFollowedAndTheFinalAddressTold)
{
    LoopbackReply reply;
    reply.contentType = "application/x-velmora";
    reply.body = "RIFF....";
    server.Serve("/final.mtd", reply);
    server.Redirect("/old.mtd", server.Address("/final.mtd"));

    ASSERT_TRUE(service.StartDownload(server.Address("/old.mtd"), 1));
    ASSERT_TRUE(WaitForDocumentDone());
    ASSERT_EQ(core.decisions.size(), 1u);
    // DecideContent gets the address the redirect led to, not the one asked for.
    EXPECT_EQ(core.decisions[0].address, server.Address("/final.mtd"));
    EXPECT_EQ(core.Document(), "RIFF....");
}

// A redirect to itself and one to a file: address both end as a single failure, with no content
// decision.
TEST_F(DownloadServiceTest, RedirectsElsewhereOrWithoutEndAreFailures)
{
    server.Redirect("/loop.mtd", server.Address("/loop.mtd"));
    server.Redirect("/to-file.mtd", "file:///etc/hostname");
    for (const char* path : {"/loop.mtd", "/to-file.mtd"}) {
        SCOPED_TRACE(path);
        core.failures.clear();
        ASSERT_TRUE(service.StartDownload(server.Address(path), 1));
        ASSERT_TRUE(WaitForEnd());
        // Runs what is still queued, so reports posted at the end reach the core before they are
        // counted.
        host.PumpPending();
        EXPECT_TRUE(core.decisions.empty());
        EXPECT_EQ(core.failures.size(), 1u);
    }
    // The loop was left after a few rounds.
    const auto requests = server.Requests();
    // Counts only the requests for the looping path: at most six.
    EXPECT_LE(std::count(requests.begin(), requests.end(), "/loop.mtd"), 6);
}

TEST_F(DownloadServiceTest, AMissingPageIsOneFailureWithTheAddress)
{
    ASSERT_TRUE(service.StartDownload(server.Address("/missing.mtd"), 1));
    ASSERT_TRUE(WaitForEnd());
    host.PumpPending();
    EXPECT_TRUE(core.decisions.empty());
    ASSERT_EQ(core.failures.size(), 1u);
    EXPECT_EQ(core.failures[0], server.Address("/missing.mtd"));
    EXPECT_TRUE(service.HasDownloadFailed());
    EXPECT_EQ(service.FailureState(), 2);
}

// The fake maps image/png to kind 0, so the download is refused: one failure and no done report.
TEST_F(DownloadServiceTest, RefusedContentIsOneFailure)
{
    LoopbackReply reply;
    reply.contentType = "image/png";
    reply.body = PatternBytes(200000);
    reply.piece = 10000;
    reply.pause = std::chrono::milliseconds(5);
    server.Serve("/picture.png", reply);

    ASSERT_TRUE(service.StartDownload(server.Address("/picture.png"), 1));
    ASSERT_TRUE(WaitForEnd());
    host.PumpPending();
    EXPECT_EQ(core.failures.size(), 1u);
    EXPECT_EQ(core.DoneCount(), 0u);
}

// The parser limit lies between 59999 and 60000 bytes: below it the text arrives whole, from it on
// the parser gets null. The body is chunked in 8000-byte pieces, so there is no Content-Length to
// judge the size from in advance.
TEST_F(DownloadServiceTest, RepliesReachTheParserOnlyBelowTheLimit)
{
    struct Case {
        std::size_t size;
        bool text;
    };
    for (const Case test : {Case{10, true}, Case{59999, true}, Case{60000, false}, Case{250000, false}}) {
        SCOPED_TRACE(test.size);
        FakeDownloadCore caseCore;
        service.AttachViewer(&caseCore);
        LoopbackReply reply;
        reply.contentType = "text/plain; charset=us-ascii";
        reply.body = std::string(test.size, 'a');
        reply.chunked = true;
        reply.piece = 8000;
        server.Serve("/reply.asp", reply);
        ASSERT_TRUE(service.StartDownload(server.Address("/reply.asp"), 2));
        ASSERT_TRUE(WaitForEnd());
        ASSERT_EQ(caseCore.replies.size(), 1u);
        EXPECT_EQ(caseCore.replies[0].has_value(), test.text);
        if (test.text) {
            EXPECT_EQ(caseCore.replies[0]->size(), test.size);
        }
        EXPECT_TRUE(caseCore.failures.empty());
    }
}

// A reply the parser declines is kept and announced once with PostShowReply; ShowReplyWindow hands
// it to the host and clears it.
TEST_F(DownloadServiceTest, AReplyTheParserDeclinesIsKeptAndShownOnce)
{
    core.replyTaken = false;
    LoopbackReply reply;
    reply.contentType = "text/plain";
    reply.body = "<html>Thank you</html>";
    server.Serve("/reply.asp", reply);
    ASSERT_TRUE(service.StartDownload(server.Address("/reply.asp"), 2));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(core.showReplies, 1);
    EXPECT_EQ(service.ReplyText(), reply.body);

    service.ShowReplyWindow();
    ASSERT_EQ(host.replyWindows.size(), 1u);
    EXPECT_EQ(host.replyWindows[0], reply.body);
    EXPECT_TRUE(service.ReplyText().empty());
    // Nothing left to show: the message instead.
    service.ShowReplyWindow();
    // The second call has no text left, so the core is asked to show that message instead.
    EXPECT_EQ(core.messages, std::vector<unsigned>{platform::kIdsCouldNotReadReply});
}

// The slow body comes in 2000-byte pieces every 20 ms, so it is still arriving when the second
// download starts.
TEST_F(DownloadServiceTest, ANewDownloadCancelsTheOldMidStream)
{
    LoopbackReply slow;
    slow.contentType = "application/x-velmora";
    slow.body = PatternBytes(400000);
    slow.piece = 2000;
    slow.pause = std::chrono::milliseconds(20);
    server.Serve("/slow.mtd", slow);
    LoopbackReply quick;
    quick.contentType = "application/x-velmora";
    quick.body = "second";
    server.Serve("/quick.mtd", quick);

    ASSERT_TRUE(service.StartDownload(server.Address("/slow.mtd"), 1));
    ASSERT_TRUE(host.PumpUntil([&] { return core.DocumentSize() > 0; }));
    const auto started = std::chrono::steady_clock::now();
    // StartDownload returns only once the old worker has told its end; the next line checks that
    // without pumping.
    ASSERT_TRUE(service.StartDownload(server.Address("/quick.mtd"), 1));
    // The old worker has ended and told its end, cut off.
    ASSERT_EQ(core.DoneCount(), 1u);
    EXPECT_TRUE(core.done[0].cutOff);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(host.PumpUntil([&] { return core.DoneCount() == 2 && !service.CurrentDownload(); }));
    EXPECT_FALSE(core.done[1].cutOff);
    EXPECT_TRUE(core.failures.empty());
    // Less than both bodies together, so the old one was cut short.
    EXPECT_LT(core.DocumentSize(), slow.body.size() + quick.body.size());
}

TEST_F(DownloadServiceTest, StoppingMidStreamEndsTheReaderWithoutAFailure)
{
    LoopbackReply reply;
    reply.contentType = "application/x-velmora";
    reply.body = PatternBytes(100000);
    reply.stallAfter = 5000;
    server.Serve("/held.mtd", reply);
    ASSERT_TRUE(service.StartDownload(server.Address("/held.mtd"), 1));
    ASSERT_TRUE(host.PumpUntil([&] { return core.DocumentSize() >= 5000; }));
    service.StopDownload();
    // StopDownload itself has waited for the done report; nothing is pumped before this check.
    EXPECT_EQ(core.DoneCount(), 1u);
    host.PumpPending();
    EXPECT_TRUE(core.failures.empty());
    EXPECT_FALSE(service.CurrentDownload());
}

// Until every kept thread waits for the next download (bounded).
// Waits for what other threads do while the control's thread runs nothing.
bool WaitWithoutPumping(const std::function<bool()>& done)
{
    // Polls every millisecond for up to 10 s and runs no posted work, so only other threads can
    // make done true.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool KeptThreadsAllWaiting()
{
    // At least kMaxWaitingThreads waiting; KeptThreadsServeDownloadAfterDownload checks afterwards
    // that there are not more.
    return WaitWithoutPumping([] { return viewer::WaitingThreads() >= viewer::kMaxWaitingThreads; });
}

// Downloads run on threads kept from one to the next: whatever way one ends
// (whole, stopped or replaced midway, refused, even once its body is all in,
// a reply), the next starts no thread and its document arrives whole; none
// are left beyond those kept.
TEST_F(DownloadServiceTest, KeptThreadsServeDownloadAfterDownload)
{
    LoopbackReply whole;
    whole.contentType = "application/x-velmora";
    whole.body = PatternBytes(50000);
    whole.piece = 8000;
    server.Serve("/whole.mtd", whole);
    // The same body as whole, but the server holds everything after the first 5000 bytes.
    LoopbackReply held = whole;
    held.stallAfter = 5000;
    server.Serve("/held.mtd", held);
    LoopbackReply picture;
    picture.contentType = "image/png";
    picture.body = PatternBytes(200000);
    picture.piece = 10000;
    picture.pause = std::chrono::milliseconds(5);
    server.Serve("/picture.png", picture);
    LoopbackReply reply;
    reply.contentType = "text/plain";
    reply.body = "OK";
    server.Serve("/reply.asp", reply);
    // Small enough to arrive whole before the control handles the first data.
    LoopbackReply icon;
    icon.contentType = "image/png";
    icon.body = PatternBytes(3000);
    server.Serve("/icon.png", icon);

    enum class Ending { kWhole, kStopped, kReplaced, kRefused, kRefusedWhole, kReply };
    struct Case {
        const char* what;
        Ending ending;
    };
    const Case cases[] = {
        {"whole", Ending::kWhole},
        {"stopped midway", Ending::kStopped},
        {"whole after a stop", Ending::kWhole},
        {"replaced midway", Ending::kReplaced},
        {"refused", Ending::kRefused},
        {"refused after its whole body came", Ending::kRefusedWhole},
        {"a reply", Ending::kReply},
        {"whole at last", Ending::kWhole},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        FakeDownloadCore caseCore;
        service.AttachViewer(&caseCore);
        // Threads of earlier downloads (of this test or others) wait by now.
        if (viewer::ThreadsStarted() > 0) {
            ASSERT_TRUE(KeptThreadsAllWaiting()) << "threads left running";
        }
        const std::size_t started = viewer::ThreadsStarted();
        // Taken before the case starts: only when every kept thread was waiting must the case
        // start none.
        const bool wereWaiting = viewer::WaitingThreads() == viewer::kMaxWaitingThreads;
        switch (test.ending) {
        case Ending::kWhole:
            ASSERT_TRUE(service.StartDownload(server.Address("/whole.mtd"), 1));
            ASSERT_TRUE(host.PumpUntil([&] { return caseCore.DoneCount() > 0 && !service.CurrentDownload(); }));
            EXPECT_TRUE(caseCore.Document() == whole.body);
            EXPECT_FALSE(caseCore.done[0].cutOff);
            break;
        case Ending::kStopped:
            ASSERT_TRUE(service.StartDownload(server.Address("/held.mtd"), 1));
            ASSERT_TRUE(host.PumpUntil([&] { return caseCore.DocumentSize() >= 5000; }));
            service.StopDownload();
            ASSERT_EQ(caseCore.DoneCount(), 1u);
            EXPECT_TRUE(caseCore.done[0].cutOff);
            break;
        case Ending::kReplaced:
            ASSERT_TRUE(service.StartDownload(server.Address("/held.mtd"), 1));
            ASSERT_TRUE(host.PumpUntil([&] { return caseCore.DocumentSize() >= 5000; }));
            ASSERT_TRUE(service.StartDownload(server.Address("/whole.mtd"), 1));
            ASSERT_TRUE(host.PumpUntil([&] { return caseCore.DoneCount() == 2 && !service.CurrentDownload(); }));
            EXPECT_TRUE(caseCore.done[0].cutOff);
            EXPECT_FALSE(caseCore.done[1].cutOff);
            // Both downloads append to the one core, and the server sent only 5000 bytes of held
            // before the stall, so the document is those 5000 followed by all of whole.
            EXPECT_TRUE(caseCore.Document() == held.body.substr(0, 5000) + whole.body);
            break;
        case Ending::kRefused:
            ASSERT_TRUE(service.StartDownload(server.Address("/picture.png"), 1));
            ASSERT_TRUE(WaitForEnd());
            host.PumpPending();
            EXPECT_EQ(caseCore.failures.size(), 1u);
            EXPECT_EQ(caseCore.DoneCount(), 0u);
            break;
        case Ending::kRefusedWhole:
            // The transfer ends before the control looks at the first data.
            ASSERT_TRUE(service.StartDownload(server.Address("/icon.png"), 1));
            // Waiting without pumping lets the transfer finish before any posted work for its
            // first data runs on this thread.
            ASSERT_TRUE(WaitWithoutPumping([&] { return service.CurrentDownload()->Stopped(); }));
            ASSERT_TRUE(WaitForEnd());
            host.PumpPending();
            EXPECT_EQ(caseCore.failures.size(), 1u);
            EXPECT_EQ(caseCore.DoneCount(), 0u);
            EXPECT_TRUE(service.HasDownloadFailed());
            break;
        case Ending::kReply:
            ASSERT_TRUE(service.StartDownload(server.Address("/reply.asp"), 2));
            ASSERT_TRUE(WaitForEnd());
            ASSERT_EQ(caseCore.replies.size(), 1u);
            EXPECT_EQ(caseCore.replies[0], std::optional<std::string>("OK"));
            break;
        }
        host.PumpPending();
        const bool refused = test.ending == Ending::kRefused || test.ending == Ending::kRefusedWhole;
        // Only the two refusals leave a failure.
        EXPECT_TRUE(caseCore.failures.size() == (refused ? 1u : 0u));
        // Two downloads at once (the one replaced still ending) may need more.
        if (wereWaiting && test.ending != Ending::kReplaced) {
            // The replaced case is exempt because the old download may still be ending when the
            // new one needs a thread.
            EXPECT_EQ(viewer::ThreadsStarted(), started) << "a thread was started";
        }
    }
    EXPECT_TRUE(KeptThreadsAllWaiting());
    EXPECT_EQ(viewer::WaitingThreads(), viewer::kMaxWaitingThreads) << "more threads kept than wait";
    // Leaves the service on the fixture's core, which lives until TearDown, rather than on the
    // last case's core, which is already gone.
    service.AttachViewer(&core);
}

// The module let go (or the process ending) ends the kept threads, each
// joined; a download after that starts threads anew and arrives whole.
TEST_F(DownloadServiceTest, KeptThreadsEndWhenLetGoAndComeBackForTheNextDownload)
{
    LoopbackReply reply;
    reply.contentType = "application/x-velmora";
    reply.body = PatternBytes(20000);
    server.Serve("/score.mtd", reply);
    ASSERT_TRUE(service.StartDownload(server.Address("/score.mtd"), 1));
    ASSERT_TRUE(WaitForDocumentDone());
    ASSERT_TRUE(KeptThreadsAllWaiting());

    // Ends and joins every kept thread, so none are left waiting.
    viewer::EndKeptThreads();
    EXPECT_EQ(viewer::WaitingThreads(), 0u);
    const std::size_t started = viewer::ThreadsStarted();
    FakeDownloadCore next;
    service.AttachViewer(&next);
    ASSERT_TRUE(service.StartDownload(server.Address("/score.mtd"), 1));
    ASSERT_TRUE(host.PumpUntil([&] { return next.DoneCount() > 0 && !service.CurrentDownload(); }));
    EXPECT_TRUE(next.Document() == reply.body);
    // The next download had to start threads again, and it still arrived whole.
    EXPECT_GT(viewer::ThreadsStarted(), started);
    EXPECT_TRUE(KeptThreadsAllWaiting());
    service.AttachViewer(&core);
}

// The kept threads' end (exit, the module let go) stops a transfer that is
// still running rather than wait for its time-outs: here a server that takes
// the connection and never answers, and time-outs longer than the wait.
TEST_F(DownloadServiceTest, EndingTheKeptThreadsStopsATransferASilentServerHolds)
{
    // A bare listener that accepts but never answers; port 0 lets bind choose a free port, which
    // getsockname reads back.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Ten-minute time-outs, so only EndKeptThreads can stop the transfer within the test.
    platform::HttpGetOptions patient;
    patient.connectTimeout = std::chrono::minutes(10);
    patient.stallTimeout = std::chrono::minutes(10);
    FakeDownloadCore silentCore;
    CDownloadService silent(host, patient);
    silent.AttachViewer(&silentCore);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/score.mtd";
    ASSERT_TRUE(silent.StartDownload(url, viewer::kDownloadModeDocument));
    pollfd incoming{listener, POLLIN, 0};
    // Waits up to 20 s for the service to connect.
    ASSERT_EQ(::poll(&incoming, 1, 20000), 1);
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);

    std::atomic<bool> ended{false};
    // Runs on its own thread because the reader's end comes through posted work, which only this
    // test's thread runs.
    std::thread ender([&] {
        viewer::EndKeptThreads();
        ended = true;
    });
    // EndKeptThreads must finish while the connection is still open.
    EXPECT_TRUE(host.PumpUntil([&] { return ended.load(); }));
    // A transfer that did not stop ends once the connection closes, and its
    // reader once that end has come through the control's thread.
    ::close(connection);
    ::close(listener);
    // Not checked: if the ending took too long, this pump lets it finish after the close, so the
    // join does not hang.
    host.PumpUntil([&] { return ended.load(); });
    ender.join();
    // Detaches the local service before it goes out of scope.
    silent.DetachViewer();
}

// After 3000 bytes the server goes quiet; the 400 ms stall time-out ends the download with those
// 3000 bytes and one failure.
TEST_F(DownloadServiceTest, AStalledDownloadEndsThroughItsTimeOut)
{
    LoopbackReply reply;
    reply.contentType = "application/x-velmora";
    reply.body = PatternBytes(100000);
    reply.stallAfter = 3000;
    server.Serve("/stalled.mtd", reply);
    ASSERT_TRUE(service.StartDownload(server.Address("/stalled.mtd"), 1));
    ASSERT_TRUE(WaitForDocumentDone());
    host.PumpPending();
    EXPECT_EQ(core.DocumentSize(), 3000u);
    EXPECT_EQ(core.failures.size(), 1u);
}

TEST_F(DownloadServiceTest, OnlyWebAndLocalDocumentAddressesAreFetched)
{
    // Each refused address fails at once: StartDownload returns false and one failure is reported.
    const char* refused[] = {"", "ftp://127.0.0.1/a.mtd", "javascript:alert(1)", "gopher://x/"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        core.failures.clear();
        EXPECT_FALSE(service.StartDownload(address, 1));
        EXPECT_EQ(core.failures.size(), 1u);
    }
    // A local file only for the page's own document.
    EXPECT_FALSE(service.StartDownload("file:///etc/hostname", 2));
}

TEST_F(DownloadServiceTest, LocalScoreFilesAreReadWithTheScoreType)
{
    // A page on the disk, which lets a file: document be read.
    host.pageAddress = "file://" + (environment.Root() / "page.html").string();
    const auto path = environment.Root() / "my score.mtd";
    const std::string body = PatternBytes(70000);
    std::ofstream(path, std::ios::binary) << body;
    // The space in the name is sent encoded as %20 and must open the file "my score.mtd".
    ASSERT_TRUE(service.StartDownload("file://" + environment.Root().string() + "/my%20score.mtd", 1));
    ASSERT_TRUE(WaitForDocumentDone());
    ASSERT_EQ(core.decisions.size(), 1u);
    // A local file has no server type, so the decision gets platform::kScoreContentType.
    EXPECT_EQ(core.decisions[0].contentType, platform::kScoreContentType);
    EXPECT_TRUE(core.Document() == body);

    // A FIFO named as a document is refused at once, not waited on.
    const auto fifo = environment.Root() / "pipe.mtd";
    // Opening a FIFO for reading blocks until a writer appears, so the service must refuse it or
    // the download would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    core.failures.clear();
    ASSERT_TRUE(service.StartDownload("file://" + fifo.string(), 1));
    ASSERT_TRUE(WaitForEnd());
    host.PumpPending();
    EXPECT_EQ(core.failures.size(), 1u);
}

// Only a page from the disk may name a document on it: a server's page
// that names a "file:" document gets the failure, and nothing is read.
TEST_F(DownloadServiceTest, ALocalDocumentOnlyForALocalPage)
{
    const auto path = environment.Root() / "local.mtd";
    std::ofstream(path, std::ios::binary) << "RIFF local";
    const std::string document = "file://" + path.string();
    struct Case {
        std::string page;
        bool read;
    };
    // Pages from a server, including one with an upper-case scheme, are refused; a file: page and
    // a bare path on the disk are allowed.
    const Case cases[] = {
        {server.Address("/page.html"), false},
        {"HTTPS://shop.example/music/page.html", false},
        {"file://" + (environment.Root() / "page.html").string(), true},
        {(environment.Root() / "page.html").string(), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.page);
        FakeDownloadCore caseCore;
        service.AttachViewer(&caseCore);
        host.pageAddress = test.page;
        EXPECT_EQ(service.StartDownload(document, viewer::kDownloadModeDocument), test.read);
        if (test.read) {
            ASSERT_TRUE(host.PumpUntil([&] { return caseCore.DoneCount() > 0 && !service.CurrentDownload(); }));
            EXPECT_EQ(caseCore.Document(), "RIFF local");
            EXPECT_TRUE(caseCore.failures.empty());
        } else {
            EXPECT_TRUE(caseCore.decisions.empty());
            // The one failure carries the document's address.
            EXPECT_EQ(caseCore.failures, std::vector<std::string>{document});
        }
    }
}

// A reader that stops by itself (a document it refuses, or its end before
// the transfer tells its own) is neither cut off nor a failed download.
TEST_F(DownloadServiceTest, AReaderThatEndsByItselfIsNotCutOff)
{
    LoopbackReply reply;
    reply.contentType = "application/x-velmora";
    reply.body = PatternBytes(100000);
    reply.stallAfter = 20000;
    server.Serve("/refused.mtd", reply);
    // The reader stops at 5000 bytes, well before the 20000 the server sends before holding the
    // rest.
    core.readLimit = 5000;
    ASSERT_TRUE(service.StartDownload(server.Address("/refused.mtd"), 1));
    ASSERT_TRUE(WaitForDocumentDone());
    host.PumpPending();
    ASSERT_EQ(core.DoneCount(), 1u);
    EXPECT_FALSE(core.done[0].cutOff);
    EXPECT_TRUE(core.failures.empty());
    EXPECT_FALSE(service.HasDownloadFailed());
}

TEST_F(DownloadServiceTest, RelativeDownloadsResolveAgainstThePage)
{
    LoopbackReply reply;
    reply.contentType = "application/x-velmora";
    reply.body = "doc";
    server.Serve("/music/piece.mtd", reply);
    // The query holds a slash, but the address resolves against the page's folder, giving
    // /music/piece.mtd.
    host.pageAddress = server.Address("/music/page.html?x=1/2");
    ASSERT_TRUE(service.StartDownload("piece.mtd", 1));
    ASSERT_TRUE(WaitForDocumentDone());
    EXPECT_EQ(core.Document(), "doc");
}

TEST(DownloadAddressTest, RelativeAddressesAndTheirResolution)
{
    // The tests expect these: ten letters before the colon make "abcdefghij:x" absolute, eleven
    // make "abcdefghijk:x" relative, and "/abcdefghij:x" is relative while "/a/b:c" is not.
    EXPECT_TRUE(CDownloadService::IsRelativeAddress("page.html"));
    EXPECT_TRUE(CDownloadService::IsRelativeAddress("/abcdefghij:x"));
    EXPECT_FALSE(CDownloadService::IsRelativeAddress("/a/b:c"));
    EXPECT_TRUE(CDownloadService::IsRelativeAddress("abcdefghijk:x"));
    EXPECT_FALSE(CDownloadService::IsRelativeAddress("abcdefghij:x"));
    EXPECT_FALSE(CDownloadService::IsRelativeAddress("http://h/"));

    struct Case {
        const char* base;
        const char* address;
        const char* expected;
    };
    // The query is ignored, a host with no path gains a slash, and a base with no scheme leaves
    // the address unchanged.
    const Case cases[] = {
        {"http://host/dir/page.asp", "other.asp", "http://host/dir/other.asp"},
        {"http://host/dir/page.asp", "/root.asp", "http://host/root.asp"},
        {"http://host/dir/page.asp?a=b/c", "x.asp", "http://host/dir/x.asp"},
        {"http://host", "x.asp", "http://host/x.asp"},
        {"http://host", "/x.asp", "http://host/x.asp"},
        {"nobase", "x.asp", "x.asp"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(CDownloadService::ResolveAddress(test.base, test.address), test.expected) << test.base;
}

TEST_F(DownloadServiceTest, NavigationByTargetAndItsRefusals)
{
    LoopbackReply reply;
    reply.contentType = "text/plain";
    reply.body = "SES=1";
    server.Serve("/commerce/sample.asp", reply);
    // Relative navigations below resolve against this download's address, under /commerce/, not
    // against the page's.
    ASSERT_TRUE(service.StartDownload(server.Address("/commerce/sample.asp"), 3));
    ASSERT_TRUE(WaitForEnd());

    // Target 0 opens in _self, 1 in _parent and 2 in _top; target 3 opens nothing, which is why
    // five calls leave four navigations.
    service.NavigateTarget("thanks.html", 0);
    service.NavigateTarget("/home.html", 2);
    service.NavigateTarget("https://elsewhere.example/x", 1);
    service.NavigateTarget("ignored.html", 3);
    service.Navigate("https://shop.example/", nullptr);
    ASSERT_EQ(host.navigations.size(), 4u);
    EXPECT_EQ(host.navigations[0].address, server.Address("/commerce/thanks.html"));
    EXPECT_EQ(host.navigations[0].target, "_self");
    EXPECT_EQ(host.navigations[1].address, server.Address("/home.html"));
    EXPECT_EQ(host.navigations[1].target, "_top");
    EXPECT_EQ(host.navigations[2].target, "_parent");
    EXPECT_EQ(host.navigations[3].target, "(new window)");

    // Other schemes are never opened; the refusal is told once.
    service.Navigate("javascript:alert(1)", "_self");
    host.PumpPending();
    EXPECT_EQ(host.navigations.size(), 4u);
    ASSERT_EQ(core.failures.size(), 1u);
    EXPECT_EQ(core.failures[0], "javascript:alert(1)");
}

TEST_F(DownloadServiceTest, TheUserAgentStaysTheSame)
{
    // The first answer is kept: a later change in the host's agent does not show.
    const std::string first = service.GetUserAgent();
    host.userAgent = "Changed/2.0";
    EXPECT_EQ(service.GetUserAgent(), first);
    EXPECT_EQ(first, "TestBrowser/1.0");
    std::string folder = "unchanged";
    host.moduleFolder.clear();
    // An empty module folder leaves the caller's string untouched.
    service.GetModuleFolder(folder);
    EXPECT_EQ(folder, "unchanged");
}

TEST(BareContentTypeTest, ParametersGoAndCaseFolds)
{
    // Parameters after a semicolon are dropped, spaces trimmed and case folded; ";x" leaves
    // nothing.
    EXPECT_EQ(platform::BareContentType("Text/HTML; charset=UTF-8"), "text/html");
    EXPECT_EQ(platform::BareContentType("  application/x-velmora  "), "application/x-velmora");
    EXPECT_EQ(platform::BareContentType(""), "");
    EXPECT_EQ(platform::BareContentType(";x"), "");
}

} // namespace
