// Doubles for player tests: an owner that records what the players post, a
// sink whose frames the test lets through (virtual time), the built-in
// synthesizer over that sink, and a device that records what it is sent.
#pragma once

#include "playback/midi_stream.h"
#include "playback/music_player.h"
#include "platform/audio/pcm_sink.h"
#include "platform/midi/midi_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace testing_support {

// Bounds every wait for the engine thread, so a fault fails instead of hanging.
inline constexpr auto kEngineWaitLimit = std::chrono::seconds(60);

struct PostedMessage {
    unsigned message;
    uintptr_t status;
    intptr_t value;
    int64_t frame;   // the stream's report frame when it was posted
};

// The players' owner for the test's lifetime.
class RecordingOwner : public playback::PlayerEventSink {
public:
    explicit RecordingOwner(const playback::CMidiStream* stream = nullptr) : stream_(stream) { playback::MusicPlayer::SetOwnerWindow(this); }
    ~RecordingOwner() override { playback::MusicPlayer::ClearOwnerWindow(); }

    void PostPlayerMessage(unsigned message, uintptr_t status, intptr_t value) override
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({message, status, value, stream_ ? stream_->ReportFrame() : -1});
        changed_.notify_all();
    }

    std::vector<PostedMessage> Messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<PostedMessage> Positions()
    {
        std::vector<PostedMessage> positions;
        for (const PostedMessage& posted : Messages())
            if (posted.message == playback::kPlayPositionMessage)
                positions.push_back(posted);
        return positions;
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }
    // Waits for the `count`-th end notification; false after the limit.
    bool WaitForEnds(size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kEngineWaitLimit, [&] { return EndsLocked() >= count; });
    }
    size_t Ends()
    {
        std::lock_guard lock(mutex_);
        return EndsLocked();
    }

private:
    size_t EndsLocked() const
    {
        size_t ends = 0;
        for (const PostedMessage& posted : messages_)
            ends += posted.message == playback::kMciNotifyMessage;
        return ends;
    }

    const playback::CMidiStream* stream_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PostedMessage> messages_;
};

// Keeps every sample; lets frames through only as far as the test allows,
// or freely once told to. Unpaced: it is the test's virtual clock.
class GatedSink : public platform::PcmSink {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        int64_t allowed = INT64_MAX;
        int64_t written = 0;
        bool waiting = false;
        std::vector<int16_t> samples;
    };

    explicit GatedSink(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    bool Write(const int16_t* samples, int frames) override
    {
        std::unique_lock lock(shared_->mutex);
        shared_->waiting = true;
        shared_->changed.notify_all();
        shared_->changed.wait(lock, [&] { return shared_->written + frames <= shared_->allowed; });
        shared_->waiting = false;
        shared_->samples.insert(shared_->samples.end(), samples, samples + frames * platform::kPcmChannels);
        shared_->written += frames;
        written_ += frames;
        shared_->changed.notify_all();
        return true;
    }
    int64_t Delay() override { return 0; }
    void Drain() override {}
    void Drop() override {}
    bool IsPaced() const override { return false; }

private:
    std::shared_ptr<Shared> shared_;
};

// The gate's handle on the test's side.
class SinkGate {
public:
    SinkGate() : shared_(std::make_shared<GatedSink::Shared>()) {}

    std::unique_ptr<platform::PcmSink> Open() { return std::make_unique<GatedSink>(shared_); }
    void Hold(int64_t frames)
    {
        std::lock_guard lock(shared_->mutex);
        shared_->allowed = frames;
        shared_->changed.notify_all();
    }
    void FreeRun() { Hold(INT64_MAX); }
    // Waits until the engine has written `frames` and waits at the gate.
    bool WaitAtGate(int64_t frames)
    {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, kEngineWaitLimit,
                                         [&] { return shared_->written >= frames && shared_->waiting; });
    }
    int64_t Written()
    {
        std::lock_guard lock(shared_->mutex);
        return shared_->written;
    }
    std::vector<int16_t> Samples()
    {
        std::lock_guard lock(shared_->mutex);
        return shared_->samples;
    }

private:
    std::shared_ptr<GatedSink::Shared> shared_;
};

// The built-in synthesizer (reverb and chorus off) playing into a gate;
// devices 0 and up do not exist.
class GatedSynthDevices : public platform::MidiOutDevices {
public:
    explicit GatedSynthDevices(SinkGate& gate, int tailFrames = 4410)
    {
        options_.reverb = false;
        options_.chorus = false;
        options_.tailFrames = tailFrames;
        options_.openSink = [&gate] { return gate.Open(); };
    }
    int Count() override { return 0; }
    std::string Name(int) override { return {}; }
    int Open(int device, platform::MidiStreamClient* client, std::unique_ptr<platform::MidiOutPort>* port) override
    {
        ++opens;
        if (device != platform::kMidiBuiltinDevice)
            return platform::kMidiBadDeviceId;
        return platform::OpenBuiltinSynth(options_, client, port);
    }
    int opens = 0;

private:
    platform::BuiltinSynthOptions options_;
};

// A device that plays nothing and records what it is asked.
struct RecordedCalls {
    std::vector<uint32_t> messages;
    std::vector<uint32_t> tempos;
    int queued = 0;
    int restarts = 0;
    int pauses = 0;
    int stops = 0;
    int resets = 0;
    int closes = 0;
};

class RecordingPort : public platform::MidiOutPort {
public:
    explicit RecordingPort(RecordedCalls& calls) : calls_(calls) {}
    ~RecordingPort() override { ++calls_.closes; }
    int ShortMessage(uint32_t message) override
    {
        calls_.messages.push_back(message);
        return failSends ? platform::kMidiNotReady : platform::kMidiNoError;
    }
    int Reset() override
    {
        ++calls_.resets;
        return 0;
    }
    int SetTimeDivision(int) override { return 0; }
    int SetTempo(uint32_t tempo) override
    {
        calls_.tempos.push_back(tempo);
        return 0;
    }
    int Queue(platform::MidiStreamBuffer& buffer) override
    {
        buffers_.push_back(&buffer);
        ++calls_.queued;
        return 0;
    }
    int Restart() override
    {
        ++calls_.restarts;
        return 0;
    }
    int Pause() override
    {
        ++calls_.pauses;
        return 0;
    }
    int Stop() override
    {
        ++calls_.stops;
        buffers_.clear();
        return 0;
    }
    bool failSends = false;

private:
    RecordedCalls& calls_;
    std::vector<platform::MidiStreamBuffer*> buffers_;
};

// Devices -1 and 0 to count - 1 record; `failing` devices cannot be opened.
class RecordingDevices : public platform::MidiOutDevices {
public:
    int Count() override { return count; }
    std::string Name(int device) override { return device == 1 ? std::string() : "Port " + std::to_string(device); }
    int Open(int device, platform::MidiStreamClient*, std::unique_ptr<platform::MidiOutPort>* port) override
    {
        opened.push_back(device);
        if (device == failing || device >= count)
            return platform::kMidiBadDeviceId;
        *port = std::make_unique<RecordingPort>(calls);
        return 0;
    }
    int count = 2;
    int failing = -2;
    std::vector<int> opened;
    RecordedCalls calls;
};

} // namespace testing_support

#include "playback/preview_timer.h"

#include <functional>
#include <map>

namespace testing_support {

// Window timers on a virtual clock that the test advances.
class VirtualTimers : public playback::TimerService {
public:
    bool SetTimer(int id, uint32_t milliseconds, std::function<void()> callback) override
    {
        if (refuse)
            return false;
        timers_[id] = {milliseconds, now_ + milliseconds, std::move(callback)};
        return true;
    }
    void KillTimer(int id) override { timers_.erase(id); }
    uint32_t NowMilliseconds() override { return now_; }

    bool IsSet(int id) const { return timers_.count(id) != 0; }
    uint32_t IntervalOf(int id) const { return timers_.at(id).interval; }
    // Time passes; each timer fires as often as it falls due, in time order.
    void Advance(uint32_t milliseconds)
    {
        uint32_t until = now_ + milliseconds;
        while (true) {
            int next = 0;
            uint32_t due = until + 1;
            for (const auto& [id, timer] : timers_)
                if (timer.due < due) {
                    due = timer.due;
                    next = id;
                }
            if (due > until)
                break;
            now_ = due;
            Timer& timer = timers_.at(next);
            timer.due = now_ + timer.interval;
            std::function<void()> callback = timer.callback;
            callback();
        }
        now_ = until;
    }
    bool refuse = false;

private:
    struct Timer {
        uint32_t interval;
        uint32_t due;
        std::function<void()> callback;
    };
    uint32_t now_ = 100000;
    std::map<int, Timer> timers_;
};

} // namespace testing_support
