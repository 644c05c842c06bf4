/*
 * Converts between frame counts and minutes:seconds:frames and finds a track by number. It also
 * derives the classic disc identity by summing each track's absolute start, which is the logical
 * sector plus the 150-frame lead-in. Discs of fewer than three tracks also add their length in
 * frames.
 */
#include "platform/cdaudio/disc_toc.h"

#include <cstdio>

namespace platform::cdaudio {

Msf FramesToMsf(int32_t frames)
{
    // Negative counts become 00:00:00.
    if (frames < 0)
        frames = 0;
    Msf msf;
    msf.frames = frames % kFramesPerSecond;
    msf.seconds = (frames / kFramesPerSecond) % 60;
    // Example: 15310 frames gives 10 frames, 204 % 60 = 24 seconds and 3 minutes.
    msf.minutes = frames / (kFramesPerSecond * 60);
    return msf;
}

int32_t MsfToFrames(const Msf& msf)
{
    return (msf.minutes * 60 + msf.seconds) * kFramesPerSecond + msf.frames;
}

std::string MsfText(const Msf& msf)
{
    char text[16];
    // Taking minutes modulo 100 keeps that field to two digits.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", msf.minutes % 100, msf.seconds, msf.frames);
    return text;
}

const DiscTrack* DiscToc::Track(int number) const
{
    for (const auto& track : tracks)
        if (track.number == number)
            return &track;
    return nullptr;
}

Msf AbsoluteMsf(int32_t logicalSector)
{
    return FramesToMsf(logicalSector + kLeadInFrames);
}

uint32_t ClassicDiscIdentity(const DiscToc& toc)
{
    if (toc.tracks.empty())
        return 0;
    uint32_t sum = 0;
    for (const auto& track : toc.tracks) {
        const Msf msf = AbsoluteMsf(track.start);
        sum += (uint32_t(msf.minutes) << 16) + (uint32_t(msf.seconds) << 8) + uint32_t(msf.frames);
    }
    if (toc.tracks.size() < 3) {
        sum += uint32_t(toc.leadOut - toc.tracks.front().start);
        if (toc.tracks.size() == 2)
            sum += uint32_t(AbsoluteMsf(toc.tracks.front().start).frames);
    }
    return sum;
}

} // namespace platform::cdaudio
