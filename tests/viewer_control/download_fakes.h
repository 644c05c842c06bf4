// Recording fakes for the download service: a host whose posts queue up
// until the test pumps them, and a core that records what the downloads
// ask of it.
#pragma once

#include "viewer_control/download_core.h"
#include "viewer_control/download_service.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

namespace viewer_testing {

// Host whose PostToControl only queues work: nothing posted runs until the test calls PumpUntil or
// PumpPending, so the test's thread plays the control's thread. Every other call records its
// arguments in the public fields and answers from the settable ones.
class FakeDownloadHost : public viewer::IDownloadHost {
public:
    void PostToControl(std::function<void()> work) override
    {
        {
            std::lock_guard lock(mutex_);
            // The queue is locked because workers post from their own threads while the test's
            // thread pops from it.
            posted_.push_back(std::move(work));
        }
        // Notified after the lock is released, which wakes a PumpUntil blocked in wait_until.
        changed_.notify_all();
    }
    bool NavigateBrowser(const std::string& address, const char* targetName) override
    {
        // A null target is recorded as "(new window)" so tests can compare plain strings; the
        // answer is whatever browserAccepts holds.
        navigations.push_back({address, targetName ? targetName : "(new window)"});
        return browserAccepts;
    }
    void SetBrowserStatusText(const char* text) override { statusText = text ? text : "(none)"; }
    bool OpenReplyWindow(const std::string& text) override
    {
        replyWindows.push_back(text);
        return replyWindowOpens;
    }
    std::string BrowserUserAgent() override { return userAgent; }
    std::string ModuleFolder() override { return moduleFolder; }
    std::string PageAddress() override { return pageAddress; }

    // Runs posted work on the test's thread until `done` holds (true) or
    // the limit passes (false).
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        // The end is fixed once, so the limit bounds the whole pump rather than each wait.
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // Checked before each item, so a condition that already holds returns without running
            // anything queued.
            if (done())
                return true;
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                // On time-out the result is done() itself, not false, so a condition another
                // thread met at the last moment still counts.
                if (!changed_.wait_until(lock, end, [&] { return !posted_.empty(); }))
                    return done();
                work = std::move(posted_.front());
                posted_.pop_front();
            }
            // The work runs after the lock is released, so it may post more work without blocking
            // on the mutex.
            work();
        }
    }
    // Runs what is queued now.
    void PumpPending()
    {
        // Never waits: it stops as soon as the queue is empty, but work posted by the work it runs
        // is run in the same call.
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                if (posted_.empty())
                    return;
                work = std::move(posted_.front());
                posted_.pop_front();
            }
            work();
        }
    }

    struct Navigation {
        std::string address;
        std::string target;
    };
    std::vector<Navigation> navigations;
    std::vector<std::string> replyWindows;
    std::string statusText;
    std::string userAgent = "TestBrowser/1.0";
    std::string moduleFolder = "/opt/velmora/";
    std::string pageAddress = "http://127.0.0.1/page.html";
    bool browserAccepts = true;
    bool replyWindowOpens = true;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> posted_;
};

// Core that records what downloads ask of it. ReadDownload pulls bytes through the callback as the
// real reader would, appending them to a locked buffer so the test's thread can watch DocumentSize
// or WaitForBytes while a worker reads.
class FakeDownloadCore : public viewer::IDownloadCore {
public:
    int32_t DecideContent(const char* contentType, const char* address, int32_t mode) override
    {
        // A null type is recorded as an empty string and a null address as "(none)".
        decisions.push_back({contentType ? contentType : "", address ? address : "(none)", mode});
        // The type is looked up exactly as passed, so a type still carrying parameters or capitals
        // finds nothing and gets kind 0.
        auto found = kinds.find(contentType ? contentType : "");
        return found == kinds.end() ? 0 : found->second;
    }
    int32_t ReadDownload(score::ReadCallback read, void* context) override
    {
        std::vector<char> piece(readPiece);
        for (std::size_t taken = 0; taken < readLimit;) {
            // Each request asks for the smaller of the buffer and what readLimit leaves. With
            // readPiece 1000 and readLimit 5000, five reads of 1000 are made and the loop ends
            // with no sixth call, whatever is still to come.
            const auto want = static_cast<int32_t>(std::min(piece.size(), readLimit - taken));
            const int32_t got = read(piece.data(), want, context);
            // Zero or a negative count from the callback ends the reading.
            if (got <= 0)
                break;
            taken += static_cast<std::size_t>(got);
            {
                std::lock_guard lock(mutex_);
                document.append(piece.data(), static_cast<std::size_t>(got));
            }
            changed_.notify_all();
        }
        // The same readResult is returned however the reading stopped.
        return readResult;
    }
    bool ParseReply(const char* text) override
    {
        // A null text is kept as nullopt, apart from an empty one; a reply too large for the
        // parser shows up this way.
        replies.push_back(text ? std::optional<std::string>(text) : std::nullopt);
        return replyTaken;
    }
    void OnDownloadFailed(const char* address) override { failures.push_back(address ? address : "(none)"); }
    void OnProgress(int reading) override { progress.push_back(reading); }
    void PostDocumentDone(bool cutOff, int32_t result) override
    {
        // Guarded like the buffer, since DoneCount reads these entries from the test's thread.
        std::lock_guard lock(mutex_);
        done.push_back({cutOff, result});
        changed_.notify_all();
    }
    void PostShowReply() override { ++showReplies; }
    void ShowMessage(unsigned id) override { messages.push_back(id); }
    bool InDownloadMode() override { return downloadMode; }

    std::string Document()
    {
        std::lock_guard lock(mutex_);
        return document;
    }
    std::size_t DocumentSize()
    {
        std::lock_guard lock(mutex_);
        return document.size();
    }
    bool WaitForBytes(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        // True once at least count bytes have arrived, false if the limit passes first.
        return changed_.wait_for(lock, limit, [&] { return document.size() >= count; });
    }
    std::size_t DoneCount()
    {
        std::lock_guard lock(mutex_);
        return done.size();
    }

    struct Decision {
        std::string contentType;
        std::string address;
        int32_t mode;
    };
    struct Done {
        bool cutOff;
        int32_t result;
    };
    // Maps a bare content type to the kind DecideContent returns; a test may add or change entries
    // before starting a download.
    std::map<std::string, int32_t> kinds{{"application/x-velmora", viewer::kDownloadKindDocument},
                                         {"text/plain", viewer::kDownloadKindReply}};
    std::size_t readPiece = 1000;
    // The reader stops by itself after this many bytes, as one that refuses a document does.
    std::size_t readLimit = static_cast<std::size_t>(-1);
    int32_t readResult = 0;
    bool replyTaken = true;
    bool downloadMode = false;
    std::vector<Decision> decisions;
    std::vector<std::optional<std::string>> replies;
    std::vector<std::string> failures;
    std::vector<int> progress;
    std::vector<Done> done;
    int showReplies = 0;
    std::vector<unsigned> messages;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string document;
};

} // namespace viewer_testing
