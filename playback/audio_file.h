// AudioFile: the player of digital audio files, through the codec plug-in
// host. It counts in units of 40 ms like the CD player and wakes the
// performance with a one-shot timer of its own.
#pragma once

#include "playback/cdaf_player.h"
#include "playback/one_shot_timer.h"
#include "playback/recording_players.h"

namespace platform {
class PcmSink;
}

namespace playback {

class AudioFile : public AudioFilePlayer {
public:
    AudioFile();
    ~AudioFile() override;

    CDAFPlayer& Host() { return host_; }
    OneShotTimer& Timer() { return timer_; }
    double GetRate() const { return rate_; }

    // AudioFilePlayer
    int CodecHostState() override { return host_.GetState(); }
    std::string CurrentFile() override { return host_.GetOpenFile(); }
    bool GetCodecCopyrights(std::string* text) override;
    std::string ErrorText() override { return host_.GetErrorText(); }
    int ChooseAndOpen(int mode, const std::string* path) override;
    bool ChangePlayRate(double rate) override;

    // MusicPlayer
    uint32_t GetPosition() override;
    int Play(uint32_t from, uint32_t to, int track) override;
    int StartTimer(uint32_t from, uint32_t to) override;
    int Stop() override;
    uint32_t Pause() override;
    int Resume() override;
    int Seek(uint32_t position, bool wait) override;
    void Reset() override { MusicPlayer::Reset(); }
    void Close() override {}
    uint32_t MsToTicks(uint32_t milliseconds) override { return (milliseconds + 20) / 40; }
    uint32_t GetLength() override;

private:
    void UpdateState();

    CDAFPlayer host_;
    OneShotTimer timer_;
    double rate_ = 1.0;   // the play rate in force, for the timer's spans
};

// The codec host's view of a PCM sink, for plug-ins that play into ours.
class CodecSinkPort {
public:
    explicit CodecSinkPort(platform::PcmSink* sink);
    const CodecPcmSink* Port() const { return sink_ ? &port_ : nullptr; }

private:
    platform::PcmSink* sink_;
    CodecPcmSink port_{};
};

} // namespace playback
