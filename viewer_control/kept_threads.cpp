// The kept threads of the control's downloads.
#include "viewer_control/kept_threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace viewer {
namespace {

struct Slot {
    std::condition_variable wake;
    std::function<void()> task; // handed over, not yet taken
    std::function<void()> stop; // asks the running task to end soon
    bool ended = false; // the thread has left its loop
    std::thread thread;
};

// What the threads share; each holds it, so a thread still running a task
// when the pool goes (the process ending) finds it intact.
struct State {
    std::mutex mutex;
    bool stopping = false;
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> waiting;
    std::size_t started = 0;
};

void Loop(std::shared_ptr<State> state, Slot* slot, std::function<void()> task)
{
    for (;;) {
        task();
        {
            // Nothing runs to be stopped; the stop may refer to what the
            // task holds, so it goes first.
            std::lock_guard lock(state->mutex);
            slot->stop = nullptr;
        }
        // What the task holds (a download) goes before the thread waits.
        task = nullptr;
        std::unique_lock lock(state->mutex);
        if (state->stopping || state->waiting.size() >= kMaxWaitingThreads) {
            slot->ended = true;
            return;
        }
        state->waiting.push_back(slot);
        slot->wake.wait(lock, [&] { return slot->task || state->stopping; });
        if (!slot->task) {
            slot->ended = true;
            return;
        }
        task = std::exchange(slot->task, nullptr);
    }
}

class KeptThreads {
public:
    // The process ends (or the module's statics go): nothing may run after.
    ~KeptThreads() { End(false); }

    // Waiting threads end at once, a busy one once its task, told to stop,
    // has ended; every one is joined, so none runs on past this. A task is
    // refused meanwhile, and after it too unless `reopen`.
    void End(bool reopen)
    {
        std::vector<std::unique_ptr<Slot>> slots;
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
            state_->waiting.clear();
            slots = std::move(state_->slots);
            state_->slots.clear();
            for (const auto& slot : slots) {
                // A transfer stops now rather than run into its time-outs.
                if (slot->stop)
                    slot->stop();
                slot->wake.notify_one();
            }
        }
        for (const auto& slot : slots)
            if (slot->thread.joinable())
                slot->thread.join();
        std::lock_guard lock(state_->mutex);
        state_->stopping = !reopen;
    }

    bool Run(std::function<void()> task, std::function<void()> stop)
    {
        std::unique_lock lock(state_->mutex);
        if (state_->stopping)
            return false;
        JoinEnded();
        if (!state_->waiting.empty()) {
            Slot* slot = state_->waiting.back();
            state_->waiting.pop_back();
            slot->task = std::move(task);
            slot->stop = std::move(stop);
            lock.unlock();
            slot->wake.notify_one();
            return true;
        }
        auto slot = std::make_unique<Slot>();
        slot->stop = std::move(stop);
        try {
            slot->thread = std::thread(Loop, state_, slot.get(), std::move(task));
        } catch (const std::system_error&) {
            return false;
        }
        state_->slots.push_back(std::move(slot));
        ++state_->started;
        return true;
    }

    std::size_t Waiting()
    {
        std::lock_guard lock(state_->mutex);
        return state_->waiting.size();
    }
    std::size_t Started()
    {
        std::lock_guard lock(state_->mutex);
        return state_->started;
    }

private:
    // Threads that left their loop no longer need the lock: joining them
    // under it is short.
    void JoinEnded()
    {
        auto& slots = state_->slots;
        for (const auto& slot : slots)
            if (slot->ended && slot->thread.joinable())
                slot->thread.join();
        std::erase_if(slots, [](const std::unique_ptr<Slot>& slot) { return slot->ended; });
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

KeptThreads& Threads()
{
    static KeptThreads threads;
    return threads;
}

} // namespace

bool RunOnKeptThread(std::function<void()> task, std::function<void()> stop)
{
    return Threads().Run(std::move(task), std::move(stop));
}

std::size_t WaitingThreads()
{
    return Threads().Waiting();
}

std::size_t ThreadsStarted()
{
    return Threads().Started();
}

void EndKeptThreads()
{
    Threads().End(true);
}

void EndKeptThreadsAtExit()
{
    static const bool registered = [] {
        // The pool itself is made first, so that its own end comes after this one.
        Threads();
        return std::atexit([] { Threads().End(false); }) == 0;
    }();
    (void)registered;
}

} // namespace viewer
