// A disc's table of contents as the CD player needs it: tracks with their
// kind and place, the lead-out, and the disc identity that recordings in
// score files are keyed by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::cdaudio {

inline constexpr int kFramesPerSecond = 75;       // CD frames (sectors) per second
inline constexpr int kLeadInFrames = 150;         // the 2-second pre-gap before address 0
inline constexpr int kSectorBytes = 2352;         // one CD-DA sector: 588 stereo 16-bit frames
inline constexpr int kSamplesPerSector = 588;
inline constexpr int kSampleRate = 44100;
inline constexpr int kMaxTracks = 99;

// Minutes, seconds and frames (75 per second).
struct Msf {
    int minutes = 0;
    int seconds = 0;
    int frames = 0;

    bool operator==(const Msf&) const = default;
};

// A frame count as MSF, and back.
Msf FramesToMsf(int32_t frames);
int32_t MsfToFrames(const Msf& msf);
// "MM:SS:FF".
std::string MsfText(const Msf& msf);

struct DiscTrack {
    int number = 0;          // 1 to 99
    bool audio = false;      // CD-DA rather than data
    int32_t start = 0;       // logical sector number (address 0 is 00:02:00)
    int32_t length = 0;      // sectors up to the next track or the lead-out
};

struct DiscToc {
    std::vector<DiscTrack> tracks;   // in track order
    int32_t leadOut = 0;             // logical sector number of the lead-out

    // A disc counts as audio when its first track is.
    bool IsAudio() const { return !tracks.empty() && tracks.front().audio; }
    // The track with this number, or nullptr.
    const DiscTrack* Track(int number) const;
};

// Absolute address of a logical sector (lead-in included), as MSF.
Msf AbsoluteMsf(int32_t logicalSector);

// The identity the classic CD-audio driver gives a disc: over every track the
// sum of (minutes << 16) + (seconds << 8) + frames of its absolute start; a
// disc of fewer than 3 tracks also adds its length in frames and, with exactly
// 2 tracks, the frames field of track 1's start. 0 for a disc without tracks.
uint32_t ClassicDiscIdentity(const DiscToc& toc);

// Units of 40 ms (3 frames) in a span of frames, rounded down.
inline int32_t FramesToUnits(int32_t frames) { return frames / 3; }

} // namespace platform::cdaudio
