// A sink on a virtual clock for players' tests: writes never block and wait
// as "not heard yet" until the test advances the clock, which hands them to
// the target sink (a WAV file). Delay, Drop and positions behave as on a
// sound card whose buffer never fills.
#pragma once

#include "platform/audio/pcm_sink.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace testing_support {

class VirtualPcmSink : public platform::PcmSink {
public:
    explicit VirtualPcmSink(platform::PcmSink& target) : target_(target) {}

    bool Write(const int16_t* samples, int frames) override
    {
        std::lock_guard lock(mutex_);
        pending_.insert(pending_.end(), samples, samples + std::size_t(frames) * 2);
        written_ += frames;
        changed_.notify_all();
        return true;
    }
    int64_t Delay() override
    {
        std::lock_guard lock(mutex_);
        return int64_t(pending_.size() / 2);
    }
    void Drain() override {}
    void Drop() override
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
    }
    bool IsPaced() const override { return true; }

    // Plays `frames` frames, once the player has written them; false when it
    // has not within a few seconds.
    bool Advance(int64_t frames)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(10),
                               [&] { return int64_t(pending_.size() / 2) >= frames; }))
            return false;
        target_.Write(pending_.data(), int(frames));
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(frames) * 2);
        heard_ += frames;
        return true;
    }
    int64_t Heard()
    {
        std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    platform::PcmSink& target_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int16_t> pending_;
    int64_t heard_ = 0;
};

} // namespace testing_support
