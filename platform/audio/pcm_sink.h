// The PCM sink every sound source plays into: the built-in synthesizer now,
// the CD and audio-file players later. Three kinds: the sound card through
// ALSA, a null sink that keeps real-time pace without a device (machines
// without sound), and a WAV file written as fast as it is fed (virtual time
// for tests, benchmarks and mtdtool).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Every sink takes interleaved signed 16-bit stereo at this rate.
inline constexpr int kPcmSampleRate = 44100;
inline constexpr int kPcmChannels = 2;

class PcmSink {
public:
    virtual ~PcmSink() = default;

    // Writes `frames` frames of interleaved samples; a paced sink blocks until
    // its buffer has room. False when the device failed (a file's sink
    // leaves errno saying why).
    virtual bool Write(const int16_t* samples, int frames) = 0;
    //! Waits until `frames` frames can be written without blocking, or until
    //! frame `wake` (counted as FramesWritten counts) has been heard,
    //! whichever comes first; true when the frames fit. A sink that cannot
    //! wait this way answers true at once and its Write blocks instead.
    virtual bool WaitForRoom(int frames, int64_t wake)
    {
        (void)frames;
        (void)wake;
        return true;
    }
    // Frames written but not heard yet.
    virtual int64_t Delay() = 0;
    // Waits until every frame written has been heard.
    virtual void Drain() = 0;
    // Forgets the frames not heard yet.
    virtual void Drop() = 0;
    // False for a sink that is not tied to real time (a file).
    virtual bool IsPaced() const = 0;
    // Frames written since the sink was opened.
    int64_t FramesWritten() const { return written_; }

protected:
    int64_t written_ = 0;
};

// The default ALSA playback device ("default" when `device` is empty); null
// with `error` set when it cannot be opened.
std::unique_ptr<PcmSink> OpenAlsaPcmSink(const std::string& device, std::string* error = nullptr);

// Monotonic time in nanoseconds; the null sink's clock, replaceable in tests.
using NanoClock = std::function<int64_t()>;
using NanoSleeper = std::function<void(int64_t deadline)>;
int64_t MonotonicNanoseconds();
void SleepUntilNanoseconds(int64_t deadline);

inline constexpr int kNullSinkBufferFrames = 2048;

// Plays nothing but takes frames at the pace a sound card with a buffer of
// `bufferFrames` would: a writer that finds the buffer full sleeps until a
// quarter of it (a period) has been played, as a card's interrupt wakes it.
// A sink that takes over from a failed one counts on from `framesBefore`,
// all of them heard, so the frames its writer reports keep their meaning.
std::unique_ptr<PcmSink> MakeNullPcmSink(int bufferFrames = kNullSinkBufferFrames,
    NanoClock clock = MonotonicNanoseconds, NanoSleeper sleeper = SleepUntilNanoseconds, int64_t framesBefore = 0);

// A 16-bit stereo WAV file at kPcmSampleRate, its header completed when the
// sink is destroyed (or on Drain). Null with `error` set when it cannot be created.
std::unique_ptr<PcmSink> OpenWavFileSink(const std::filesystem::path& path, std::string* error = nullptr);

// Set to "null", the program plays into the null sink even with a sound card.
inline constexpr const char* kPcmDeviceVariable = "VELMORA_PCM";

// The sound card when one opens, else the null sink.
std::unique_ptr<PcmSink> OpenDefaultPcmSink();

} // namespace platform
