// The players of recordings behind the MusicPlayer interface: one audio-CD
// player per drive and the audio-file player, as the player selector uses
// them. The recordings code supplies them through RecordingPlayers.
#pragma once

#include "playback/music_player.h"

#include <memory>
#include <string>
#include <vector>

namespace playback {

class AudioCdPlayer : public MusicPlayer {
public:
    // Looks at the disc; the resulting state (0 when there is none).
    virtual int CheckDisc() = 0;
    // Reads the table of contents; the number of audio tracks.
    virtual int ReadTracks() = 0;
    virtual bool SelectTrack(int track) = 0;
    // Opens the drive; its state (1: a newly identified audio disc).
    virtual int Open(bool reportErrors) = 0;
    virtual uint32_t GetDiscIdentity() = 0;
    // The number in the disc's identity file, 0 without one.
    virtual uint32_t ReadIdentityFile(const std::string& fileName) = 0;
};

class AudioFilePlayer : public MusicPlayer {
public:
    // The codec host's state: 1 no codec player, above 1 codecs found.
    virtual int CodecHostState() = 0;
    virtual std::string CurrentFile() = 0;
    virtual bool GetCodecCopyrights(std::string* text) = 0;
    virtual std::string ErrorText() = 0;
    // 0 a file is open, 1 the choice was cancelled, else a failure.
    virtual int ChooseAndOpen(int mode, const std::string* path) = 0;
    virtual bool ChangePlayRate(double rate) = 0;
};

class RecordingPlayers {
public:
    virtual ~RecordingPlayers() = default;
    // The CD drives in the system's order, each named as the player carries it.
    virtual std::vector<std::string> ListCdDrives() = 0;
    virtual std::unique_ptr<AudioCdPlayer> CreateCdPlayer(const std::string& drive, bool watchDiscs) = 0;
    // The audio-file player with its codecs looked for; none when there is no such player.
    virtual std::unique_ptr<AudioFilePlayer> CreateAudioFilePlayer() = 0;
};

} // namespace playback
