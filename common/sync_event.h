// An event that threads hand work over with: set, reset, wait with a time-out.
// A manual-reset event stays set until reset; an auto-reset one lets exactly
// one waiter through and clears itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class SyncEvent {
public:
    explicit SyncEvent(bool manualReset = true, bool initiallySet = false)
        : manualReset_(manualReset), set_(initiallySet)
    {
    }
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        if (manualReset_)
            changed_.notify_all();
        else
            changed_.notify_one();
    }

    void Reset()
    {
        std::lock_guard lock(mutex_);
        set_ = false;
    }

    // True when the event was set within `timeout` (0: only look).
    bool Wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [this] { return set_; }))
            return false;
        if (!manualReset_)
            set_ = false;
        return true;
    }

    void Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return set_; });
        if (!manualReset_)
            set_ = false;
    }

private:
    const bool manualReset_;
    bool set_;
    std::mutex mutex_;
    std::condition_variable changed_;
};
