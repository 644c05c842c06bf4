/*
 * Makes the CD and audio-file players for the player selector and wires them all to one PCM
 * device. Each player writes into a sink of its own, scaled by its volume line's gain. Every such
 * sink writes through one locked sink, so the players' threads take turns on the device. The codec
 * host reaches the wave line through a port made at construction, while each new CD player gets a
 * new line sink.
 */
#include "playback/recordings.h"

#include "platform/audio/gained_pcm_sink.h"
#include "platform/audio/pcm_sink.h"
#include "platform/cdaudio/cd_drive.h"
#include "playback/audio_cd.h"
#include "playback/software_gains.h"

namespace playback {

namespace {

// One sink for the CD and audio-file players' threads: a write, a delay
// question or a drop at a time. The device is opened by the first write, not
// when the players are made at start-up.
class LockedPcmSink : public platform::PcmSink {
public:
    explicit LockedPcmSink(std::function<platform::PcmSink*()> open) : open_(std::move(open)) {}
    bool Write(const int16_t* samples, int frames) override
    {
        std::lock_guard lock(mutex_);
        // A failed open leaves the target null, so this write reports false and the next write
        // tries to open the device again.
        if (!target_)
            target_ = open_();
        const bool written = target_ && target_->Write(samples, frames);
        if (written)
            written_ += frames;
        return written;
    }
    int64_t Delay() override
    {
        std::lock_guard lock(mutex_);
        return target_ ? target_->Delay() : 0;
    }
    void Drain() override
    {
        std::lock_guard lock(mutex_);
        if (target_)
            target_->Drain();
    }
    void Drop() override
    {
        std::lock_guard lock(mutex_);
        if (target_)
            target_->Drop();
    }
    // Reports paced until a device has been opened.
    bool IsPaced() const override { return !target_ || target_->IsPaced(); }

private:
    std::function<platform::PcmSink*()> open_;
    platform::PcmSink* target_ = nullptr;
    std::mutex mutex_;
};

} // namespace

Recordings::Recordings(Options options) : options_(std::move(options)), gains_(options_.gains)
{
    shared_ = std::make_unique<LockedPcmSink>([this]() -> platform::PcmSink* {
        if (options_.sink)
            return options_.sink;
        ownSink_ = platform::OpenDefaultPcmSink();
        return ownSink_.get();
    });
    port_ = std::make_unique<CodecSinkPort>(LineSink(VolumeLine::Wave));
}

// Members go in reverse declaration order: the port and line sinks before the shared sink they
// were handed, and the shared sink before ownSink_, which it points to.
Recordings::~Recordings() = default;

platform::PcmSink* Recordings::LineSink(VolumeLine line)
{
    // Each sink sits behind its own unique pointer, so the returned pointer stays valid as the
    // vector grows. The gain is looked up on every call, and a null gains object gives full
    // volume.
    lineSinks_.push_back(platform::MakeGainedPcmSink(shared_.get(), [this, line] {
        const SoftwareGains* gains = gains_.load(std::memory_order_relaxed);
        return gains ? gains->Factor(line) : 1.0f;
    }));
    return lineSinks_.back().get();
}

std::vector<std::string> Recordings::ListCdDrives()
{
    return platform::cdaudio::ListDrives();
}

std::unique_ptr<AudioCdPlayer> Recordings::CreateCdPlayer(const std::string& drive, bool watchDiscs)
{
    AudioCD::SetWatchCds(watchDiscs);
    auto player = std::make_unique<AudioCD>(drive, LineSink(VolumeLine::CompactDisc));
    player->Timer().SetServices(options_.timers, options_.playerTick);
    return player;
}

std::unique_ptr<AudioFilePlayer> Recordings::CreateAudioFilePlayer()
{
    auto player = std::make_unique<AudioFile>();
    player->Timer().SetServices(options_.timers, options_.playerTick);
    player->Host().SetChooser(options_.chooser);
    player->Host().SetPcmSink(port_->Port());
    player->Host().Init(options_.ownerWindow, options_.codecFolder);
    return player;
}

} // namespace playback
