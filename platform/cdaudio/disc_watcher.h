// Disc arrival and removal found by polling the CD drives (and disc images):
// a drive that can tell is asked whether its medium changed, one that cannot
// (an image) is read again. A disc swapped between two looks is a removal
// and an arrival.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::cdaudio {

class CdDrive;

struct DiscNotice {
    std::string drive;   // the drive's name, as listed
    bool arrived = false;
};

inline constexpr std::chrono::milliseconds kDiscPollInterval{2000};

class DiscWatcher {
public:
    explicit DiscWatcher(std::vector<std::string> drives);
    ~DiscWatcher();
    DiscWatcher(const DiscWatcher&) = delete;
    DiscWatcher& operator=(const DiscWatcher&) = delete;

    // Looks at every drive once; the changes since the last look, in drive
    // order (the first look only learns what is in).
    std::vector<DiscNotice> Poll();

private:
    struct Watched;
    std::vector<Watched> drives_;
};

// Polls on a thread of its own and hands each notice to `notify` there. The
// first look is made before the constructor returns, so a change made after
// it is always reported. The destructor stops and joins the thread.
class DiscWatchThread {
public:
    DiscWatchThread(std::vector<std::string> drives, std::chrono::milliseconds interval,
                    std::function<void(const DiscNotice&)> notify);
    ~DiscWatchThread();
    DiscWatchThread(const DiscWatchThread&) = delete;
    DiscWatchThread& operator=(const DiscWatchThread&) = delete;

private:
    void Run();

    DiscWatcher watcher_;
    std::chrono::milliseconds interval_;
    std::function<void(const DiscNotice&)> notify_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace platform::cdaudio
