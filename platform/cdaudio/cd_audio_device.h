// The CD-audio device the CD player drives: one drive (or disc image) opened,
// its disc's tracks and identity, and CD-DA played on a thread into a PCM
// sink, with positions as track, minutes, seconds and frames of what has been
// heard. Results are the MCI error numbers the player reports (0 = success).
#pragma once

#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {
class PcmSink;
}

namespace platform::cdaudio {

// MCI error numbers.
inline constexpr int kCdErrorInvalidDevice = 257;
inline constexpr int kCdErrorNotReady = 261;
inline constexpr int kCdErrorNotOpen = 266;
inline constexpr int kCdErrorNoSuchDrive = 275;
inline constexpr int kCdErrorOutOfRange = 283;
inline constexpr int kCdErrorNoSuchTrack = 297;

// The label of a disc without a CD-TEXT album title.
inline constexpr const char* kDefaultDiscLabel = "Audio CD";

// A place on the disc: track and minutes, seconds, frames from its start.
struct TrackPosition {
    int track = 0;
    Msf offset;
};

class CdAudioDevice {
public:
    // Where the device plays; the sink must outlive the device (or be
    // replaced while nothing plays), and answer Delay from another thread
    // while the play thread writes.
    explicit CdAudioDevice(PcmSink* sink = nullptr);
    ~CdAudioDevice();
    CdAudioDevice(const CdAudioDevice&) = delete;
    CdAudioDevice& operator=(const CdAudioDevice&) = delete;

    void SetSink(PcmSink* sink);

    int Open(const std::string& drive);
    void Close();
    bool IsOpen() const { return drive_ != nullptr; }

    // Status. A drive whose medium changed reads its new table first.
    int MediaPresent(bool& present);
    int TrackCount(int& count);
    int TrackIsAudio(int track, bool& audio);
    int TrackLength(int track, Msf& length);
    int MediaIdentity(uint32_t& identity);
    int Position(TrackPosition& position);
    std::string Label();

    // Plays from `from` up to `to` (the end of the disc without one). `onEnd`
    // runs on the play thread once the last frame has been heard; a stop,
    // pause, seek or new play ends a play without it.
    int Play(const TrackPosition& from, const std::optional<TrackPosition>& to, std::function<void()> onEnd);
    int Seek(const TrackPosition& to);
    int Pause();
    int Resume();
    int Stop();
    bool IsPlaying() const { return playing_.load(); }

    // The logical sector of a place, or -1 when no such track or place exists.
    int32_t SectorOf(const TrackPosition& position) const;

private:
    // 0 when a disc's table is there, else why not.
    int DiscError() const;
    int FindTrack(int track, const DiscTrack*& found) const;
    bool RefreshIfChanged();
    // Plays from `from` to the end and notice of the play in force.
    void Start(int32_t from);
    // Ends a play where the device then stands.
    void Halt(int32_t position, bool paused);
    void StopThread(bool dropSound);
    int32_t HeardSector();
    void Run(int32_t from, int32_t to, std::function<void()> onEnd);

    PcmSink* sink_ = nullptr;
    std::string name_;
    std::unique_ptr<CdDrive> drive_;
    std::optional<DiscToc> toc_;

    std::mutex driveMutex_;              // libcdio handles are not shared between threads
    std::mutex writeMutex_;              // a write and its count, against position questions
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> playing_{false};
    std::atomic<int64_t> written_{0};    // sink frames written in this play
    int32_t playStart_ = 0;              // first sector of this play
    int32_t playEnd_ = 0;                // the sector where this play ends
    std::atomic<int32_t> position_{0};   // where a stopped or paused device stands
    bool paused_ = false;
    std::function<void()> onEnd_;
};

} // namespace platform::cdaudio
