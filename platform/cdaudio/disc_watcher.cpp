// Polling the drives for disc changes.
#include "platform/cdaudio/disc_watcher.h"

#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"

namespace platform::cdaudio {

// One drive's state between polls. known stays false until the first look; present and identity
// describe the disc found at the last look.
struct DiscWatcher::Watched {
    std::string name;
    std::unique_ptr<CdDrive> drive;
    bool known = false;
    bool present = false;
    uint32_t identity = 0;
};

DiscWatcher::DiscWatcher(std::vector<std::string> drives)
{
    // Each drive starts without a handle and is first opened by Poll.
    for (std::string& name : drives)
        drives_.push_back({std::move(name), nullptr});
}

DiscWatcher::~DiscWatcher() = default;

std::vector<DiscNotice> DiscWatcher::Poll()
{
    std::vector<DiscNotice> notices;
    for (Watched& watched : drives_) {
        // A drive that says nothing changed is not read again.
        if (watched.known && watched.drive && watched.drive->MediaChanged() == 0)
            continue;
        // Reopened: a device's table of contents is cached by its handle.
        std::string error;
        // The old handle is closed before the new one opens.
        watched.drive.reset();
        watched.drive = CdDrive::Open(watched.name, error);
        std::optional<DiscToc> toc;
        if (watched.drive)
            toc = watched.drive->ReadToc();
        // A drive that fails to open or read, or a table with no tracks, counts as holding no
        // disc.
        const bool present = toc && !toc->tracks.empty();
        const uint32_t identity = present ? ClassicDiscIdentity(*toc) : 0;
        if (watched.known) {
            // A removal is pushed before an arrival. A disc whose identity changed between looks
            // therefore yields a removal, then an arrival, for the same drive.
            if (watched.present && (!present || identity != watched.identity))
                notices.push_back({watched.name, false});
            if (present && (!watched.present || identity != watched.identity))
                notices.push_back({watched.name, true});
        }
        watched.known = true;
        watched.present = present;
        watched.identity = identity;
    }
    return notices;
}

DiscWatchThread::DiscWatchThread(std::vector<std::string> drives, std::chrono::milliseconds interval,
                                 std::function<void(const DiscNotice&)> notify)
    : watcher_(std::move(drives)), interval_(interval), notify_(std::move(notify))
{
    // This first look runs on the caller's thread before the worker starts. Poll is never run on
    // two threads at once, and nothing found in this look is reported.
    watcher_.Poll();
    thread_ = std::thread([this] { Run(); });
}

DiscWatchThread::~DiscWatchThread()
{
    {
        // stop_ is set under the mutex, so the worker cannot miss it between checking the flag and
        // starting to wait.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DiscWatchThread::Run()
{
    std::unique_lock lock(mutex_);
    // wait_for returns true once stop_ is set, which ends the loop. Otherwise it polls after each
    // interval with the mutex released, so the destructor can set stop_ during a poll.
    while (!wake_.wait_for(lock, interval_, [this] { return stop_; })) {
        lock.unlock();
        for (const DiscNotice& notice : watcher_.Poll())
            if (notify_)
                notify_(notice);
        lock.lock();
    }
}

} // namespace platform::cdaudio
