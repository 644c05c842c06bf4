// Disc images for tests: BIN/CUE pairs whose tracks are sine tones of chosen
// pitches (or data tracks), written sector by sector as a CD holds them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

struct ImageTrack {
    double frequency = 440;   // Hz; ignored for data tracks
    int sectors = 75;         // 75 sectors per second
    bool audio = true;
};

inline constexpr int kImageAmplitude = 8000;

// Writes NAME.bin and NAME.cue into `folder`; returns the cue's path. Track n
// starts where track n-1 ends, track 1 at 00:00:00 of the file.
inline std::filesystem::path MakeCdImage(const std::filesystem::path& folder, const std::string& name,
                                         const std::vector<ImageTrack>& tracks, const std::string& title = {})
{
    const auto bin = folder / (name + ".bin");
    const auto cue = folder / (name + ".cue");
    std::ofstream data(bin, std::ios::binary);
    std::ofstream sheet(cue);
    if (!title.empty())
        sheet << "TITLE \"" << title << "\"\n";
    sheet << "FILE \"" << name << ".bin\" BINARY\n";
    long sector = 0;
    int number = 1;
    for (const auto& track : tracks) {
        char index[64];
        std::snprintf(index, sizeof index, "    INDEX 01 %02ld:%02ld:%02ld\n", sector / 4500, sector / 75 % 60,
                      sector % 75);
        char header[32];
        std::snprintf(header, sizeof header, "  TRACK %02d %s\n", number++, track.audio ? "AUDIO" : "MODE1/2352");
        sheet << header << index;
        const long frames = long(track.sectors) * 588;
        std::vector<unsigned char> bytes(std::size_t(frames) * 4, 0);
        if (track.audio) {
            for (long i = 0; i < frames; ++i) {
                const auto value = int16_t(std::lround(kImageAmplitude * std::sin(2 * M_PI * track.frequency * i / 44100.0)));
                for (int channel = 0; channel < 2; ++channel) {
                    bytes[std::size_t(i) * 4 + channel * 2] = uint8_t(uint16_t(value) & 0xFF);
                    bytes[std::size_t(i) * 4 + channel * 2 + 1] = uint8_t(uint16_t(value) >> 8);
                }
            }
        }
        data.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        sector += track.sectors;
    }
    return cue;
}

// The dominant frequency of a mono run of samples, from its zero crossings.
inline double ZeroCrossingFrequency(const std::vector<int16_t>& samples, int sampleRate = 44100)
{
    if (samples.size() < 2)
        return 0;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    return crossings / 2.0 * sampleRate / double(samples.size());
}

} // namespace testing_support
