// An event that threads hand work over with: set, reset, wait with a time-out.
// A manual-reset event stays set until reset; an auto-reset one lets exactly
// one waiter through and clears itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace common {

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
            // Stored under the lock so that a waiter between its look and its
            // sleep cannot miss the wake-up.
            std::lock_guard lock(mutex_);
            set_.store(true, std::memory_order_release);
        }
        if (manualReset_)
            changed_.notify_all();
        else
            changed_.notify_one();
    }

    void Reset()
    {
        std::lock_guard lock(mutex_);
        set_.store(false, std::memory_order_release);
    }

    //! Never blocks: a stop check in a loop costs one atomic read. An
    //! auto-reset event is taken by the look, as a wait would take it.
    bool IsSet() { return TakeIfSet(); }

    // True when the event was set within `timeout` (0: only look).
    bool Wait(std::chrono::milliseconds timeout)
    {
        // A condition variable with a deadline already past still enters the
        // kernel and gives up the processor.
        if (timeout <= std::chrono::milliseconds::zero())
            return TakeIfSet();
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return TakeIfSet(); });
    }

    void Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return TakeIfSet(); });
    }

private:
    // One exchange, so that two lookers never both take one auto-reset Set.
    bool TakeIfSet()
    {
        if (manualReset_)
            return set_.load(std::memory_order_acquire);
        return set_.load(std::memory_order_relaxed) && set_.exchange(false, std::memory_order_acq_rel);
    }

    const bool manualReset_;
    std::atomic<bool> set_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace common
