// The recordings' players as the player selector gets them: one AudioCD per
// CD drive (the images named by VELMORA_CD_IMAGES included) and the
// AudioFile with its codec plug-ins found, all playing into one PCM sink and
// waking the performance through the timer service. It must outlive the
// players it makes.
#pragma once

#include "playback/audio_file.h"
#include "playback/recording_players.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

class AudioFileChooser;
class TimerService;

namespace platform {
class PcmSink;
}

class Recordings : public RecordingPlayers {
public:
    struct Options {
        TimerService* timers = nullptr;
        std::function<void()> playerTick;        // the performance's tick
        platform::PcmSink* sink = nullptr;       // not owned; null: the default sink, opened on first use
        void* ownerWindow = nullptr;             // handed to the codec plug-ins
        AudioFileChooser* chooser = nullptr;
        std::filesystem::path codecFolder;       // empty: the program folder
    };
    explicit Recordings(Options options);
    ~Recordings() override;

    std::vector<std::string> ListCdDrives() override;
    std::unique_ptr<AudioCdPlayer> CreateCdPlayer(const std::string& drive, bool watchDiscs) override;
    std::unique_ptr<AudioFilePlayer> CreateAudioFilePlayer() override;

private:
    platform::PcmSink* Sink();

    Options options_;
    std::unique_ptr<platform::PcmSink> ownSink_;
    std::unique_ptr<platform::PcmSink> shared_;   // the sink behind a lock, for several players' threads
    std::unique_ptr<CodecSinkPort> port_;
};
