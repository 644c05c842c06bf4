// The recordings' players as the player selector gets them: one AudioCD per
// CD drive (the images named by VELMORA_CD_IMAGES included) and the
// AudioFile with its codec plug-ins found, all playing into one PCM sink (the
// CD players through the CD line's gain, the audio file through the wave
// line's) and waking the performance through the timer service. It must
// outlive the players it makes.
#pragma once

#include "playback/audio_file.h"
#include "playback/recording_players.h"
#include "playback/volume_model.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace playback {

class AudioFileChooser;
class SoftwareGains;
class TimerService;

} // namespace playback

namespace platform {
class PcmSink;
}

namespace playback {

class Recordings : public RecordingPlayers {
public:
    struct Options {
        TimerService* timers = nullptr;
        std::function<void()> playerTick;        // the performance's tick
        platform::PcmSink* sink = nullptr;       // not owned; null: the default sink, opened on first use
        void* ownerWindow = nullptr;             // handed to the codec plug-ins
        AudioFileChooser* chooser = nullptr;
        std::filesystem::path codecFolder;       // empty: the program folder
        const SoftwareGains* gains = nullptr;    // null: every line at full volume
    };
    explicit Recordings(Options options);
    ~Recordings() override;

    std::vector<std::string> ListCdDrives() override;
    std::unique_ptr<AudioCdPlayer> CreateCdPlayer(const std::string& drive, bool watchDiscs) override;
    std::unique_ptr<AudioFilePlayer> CreateAudioFilePlayer() override;
    // The lines' gains, for every player and the codec port (the owner of the
    // gains may come into being after this object).
    void SetGains(const SoftwareGains* gains) { gains_.store(gains); }

private:
    // A sink of its own for one player, scaled by `line`'s gain.
    platform::PcmSink* LineSink(VolumeLine line);

    Options options_;
    std::atomic<const SoftwareGains*> gains_;   // read by the sinks' threads
    std::unique_ptr<platform::PcmSink> ownSink_;
    std::unique_ptr<platform::PcmSink> shared_;   // the sink behind a lock, for several players' threads
    std::vector<std::unique_ptr<platform::PcmSink>> lineSinks_;
    std::unique_ptr<CodecSinkPort> port_;
};

} // namespace playback
