// The three PCM sinks.
#include "platform/audio/pcm_sink.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

// The ALSA format (S16_LE) and the WAV data both take samples in little-endian order, and the
// sinks pass buffers on exactly as they lie in memory.
static_assert(std::endian::native == std::endian::little, "WAV samples are written as they lie in memory");

int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepUntilNanoseconds(int64_t deadline)
{
    timespec until{};
    until.tv_sec = deadline / 1'000'000'000;
    until.tv_nsec = deadline % 1'000'000'000;
    // clock_nanosleep returns its error number instead of setting errno. Because the deadline is
    // absolute, a sleep cut short by a signal is restarted without drifting.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

namespace {

constexpr int kBytesPerFrame = kPcmChannels * 2;
// The 40 ms of latency requested from ALSA when the stream is set up.
constexpr unsigned kAlsaLatencyMicroseconds = 40'000;

class AlsaPcmSink final : public PcmSink {
public:
    explicit AlsaPcmSink(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~AlsaPcmSink() override
    {
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    bool Write(const int16_t* samples, int frames) override
    {
        while (frames > 0) {
            // snd_pcm_writei may take fewer frames than offered, so the loop continues from where
            // it stopped until the whole block is in.
            snd_pcm_sframes_t done = snd_pcm_writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(frames));
            if (done < 0) {
                // An underrun or a suspend: start the device again and go on.
                if (snd_pcm_recover(pcm_, static_cast<int>(done), 1) < 0)
                    return false;
                // After a successful recovery, the same remaining frames are tried again.
                continue;
            }
            samples += done * kPcmChannels;
            frames -= static_cast<int>(done);
            written_ += done;
        }
        return true;
    }

    int64_t Delay() override
    {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_, &delay) < 0)
            return 0;
        // A failed query, or a negative delay, reads as no delay.
        return std::max<int64_t>(delay, 0);
    }

    void Drain() override
    {
        snd_pcm_drain(pcm_);
        // Draining or dropping leaves the stream stopped, and prepare makes it ready for the next
        // Write.
        snd_pcm_prepare(pcm_);
    }

    void Drop() override
    {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

    bool IsPaced() const override { return true; }

private:
    snd_pcm_t* pcm_;
};

class NullPcmSink final : public PcmSink {
public:
    // Plays nothing but keeps time like a device with a buffer of bufferFrames. Playback position
    // is worked out from the clock since start_, and writes sleep until that position leaves room.
    NullPcmSink(int bufferFrames, NanoClock clock, NanoSleeper sleeper, int64_t framesBefore)
        : bufferFrames_(std::max(bufferFrames, 1)), periodFrames_(std::max(bufferFrames_ / kPeriodsPerBuffer, 1)),
          clock_(std::move(clock)), sleeper_(std::move(sleeper))
    {
        // Frames counted by an earlier sink carry on here, so the running total stays continuous.
        written_ = std::max<int64_t>(framesBefore, 0);
    }

    bool Write(const int16_t*, int frames) override
    {
        if (frames <= 0)
            return true;
        // Example: bufferFrames 4096 (period 1024), written_ 5000, 1000 played, and a write of
        // 256. Then 5000 + 256 - 4096 = 1160 exceeds the frames played, so the write sleeps until
        // 5000 + 1024 - 4096 = 1928 have played. That leaves room for the next 768 frames without
        // another sleep.
        int64_t now = clock_();
        if (!started_) {
            // The frames counted before this sink have all been heard by now.
            started_ = true;
            // Starting the clock that far back makes PlayedAt(now) equal framesBefore at the first
            // write.
            start_ = now - NanosecondsToPlay(written_);
        }
        // A writer that fell behind left the device playing silence: what it
        // writes now starts sounding now.
        if (PlayedAt(now) > written_)
            start_ = now - FramesToNanoseconds(written_);
        // Woken once a whole period is free, not for every block: the next
        // blocks up to the period then go in without a wait.
        if (PlayedAt(now) < written_ + frames - bufferFrames_)
            SleepUntilPlayed(written_ + std::max(frames, periodFrames_) - bufferFrames_, now);
        written_ += frames;
        return true;
    }

    // `wake` is a count of played frames at which the caller wants control back, even without
    // room. It returns false when that point has already passed, or arrived before room did. It
    // returns true when there is room, when the sink has not started, or when the writer fell
    // behind.
    bool WaitForRoom(int frames, int64_t wake) override
    {
        if (frames <= 0 || !started_)
            return true;
        const int64_t now = clock_();
        const int64_t played = PlayedAt(now);
        const int64_t mustHavePlayed = written_ + frames - bufferFrames_;
        // Behind (Write starts again from now) or room already.
        if (played > written_ || played >= mustHavePlayed)
            return true;
        if (wake <= played)
            return false;
        SleepUntilPlayed(std::min(wake, written_ + std::max(frames, periodFrames_) - bufferFrames_), now);
        // Wakes at `wake` or at the period boundary, whichever comes first, and then checks room
        // afresh.
        return PlayedAt(clock_()) >= mustHavePlayed;
    }

    int64_t Delay() override
    {
        if (!started_)
            return 0;
        return std::max<int64_t>(written_ - PlayedAt(clock_()), 0);
    }

    void Drain() override
    {
        if (!started_)
            return;
        // The moment at which the last written frame will have played.
        int64_t deadline = start_ + FramesToNanoseconds(written_);
        if (deadline > clock_())
            sleeper_(deadline);
    }

    void Drop() override
    {
        // Moves the start so that everything written counts as played, making Delay 0 and letting
        // the next Write go out at once.
        if (started_)
            start_ = clock_() - FramesToNanoseconds(written_);
    }

    bool IsPaced() const override { return true; }

private:
    // As a sound card's buffer is commonly split.
    static constexpr int kPeriodsPerBuffer = 4;

    static int64_t FramesToNanoseconds(int64_t frames) { return frames * 1'000'000'000 / kPcmSampleRate; }
    // The first nanosecond at which `frames` have been played: PlayedAt of it
    // is at least `frames`, so a writer woken then finds its room.
    static int64_t NanosecondsToPlay(int64_t frames)
    {
        return (frames * 1'000'000'000 + kPcmSampleRate - 1) / kPcmSampleRate;
    }
    // Rounds down, so a frame counts only once its whole duration has passed.
    int64_t PlayedAt(int64_t now) const { return (now - start_) * kPcmSampleRate / 1'000'000'000; }
    void SleepUntilPlayed(int64_t frames, int64_t now)
    {
        const int64_t deadline = start_ + NanosecondsToPlay(frames);
        if (deadline > now)
            sleeper_(deadline);
    }

    int bufferFrames_;
    int periodFrames_;
    NanoClock clock_;
    NanoSleeper sleeper_;
    bool started_ = false;
    int64_t start_ = 0;
};

void PutLittleEndian(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

class WavFileSink final : public PcmSink {
public:
    explicit WavFileSink(std::FILE* file) : file_(file) { WriteHeader(); }
    ~WavFileSink() override
    {
        WriteHeader();
        std::fclose(file_);
    }

    bool Write(const int16_t* samples, int frames) override
    {
        if (frames <= 0)
            return true;
        uint64_t bytes = static_cast<uint64_t>(frames) * kBytesPerFrame;
        // The RIFF size field holds 36 plus the data bytes in 32 bits, hence this limit. A block
        // that would pass it is refused whole, with errno set to EFBIG.
        if (dataBytes_ + bytes > kMaxDataBytes) {
            errno = EFBIG;
            return false;
        }
        // A short write returns false without counting any of the block.
        if (std::fwrite(samples, 1, bytes, file_) != bytes)
            return false;
        dataBytes_ += bytes;
        written_ += frames;
        return true;
    }

    int64_t Delay() override { return 0; }
    // Rewrites the header so that the file on disk is a complete WAV up to this point.
    void Drain() override { WriteHeader(); }
    void Drop() override {}
    bool IsPaced() const override { return false; }

private:
    // The RIFF sizes are 32-bit.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

    void WriteHeader()
    {
        // 44 bytes: the RIFF header, a 16-byte fmt chunk (format, channels, rate, byte rate, block
        // align, bits per sample) and the data chunk's header.
        unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        PutLittleEndian(header + 4, static_cast<uint32_t>(36 + dataBytes_), 4);
        PutLittleEndian(header + 16, 16, 4);
        PutLittleEndian(header + 20, 1, 2);   // PCM
        PutLittleEndian(header + 22, kPcmChannels, 2);
        PutLittleEndian(header + 24, kPcmSampleRate, 4);
        PutLittleEndian(header + 28, kPcmSampleRate * kBytesPerFrame, 4);
        PutLittleEndian(header + 32, kBytesPerFrame, 2);
        PutLittleEndian(header + 34, 16, 2);
        std::memcpy(header + 36, "data", 4);
        PutLittleEndian(header + 40, static_cast<uint32_t>(dataBytes_), 4);
        // The header goes at the start, then the position is put back at the end of the data. At
        // construction the end is 0, so writing continues right after the header.
        long end = std::ftell(file_);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(header, 1, sizeof header, file_);
        if (end > static_cast<long>(sizeof header))
            std::fseek(file_, end, SEEK_SET);
        std::fflush(file_);
    }

    std::FILE* file_;
    uint64_t dataBytes_ = 0;
};

} // namespace

// ALSA's library prints its complaints on stderr; a machine without a sound
// card is normal here, and the caller reports what matters.
static void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

std::unique_ptr<PcmSink> OpenAlsaPcmSink(const std::string& device, std::string* error)
{
    // The handler is process-wide and stays set after this call returns.
    snd_lib_error_set_handler(QuietAlsaError);
    snd_pcm_t* pcm = nullptr;
    const char* name = device.empty() ? "default" : device.c_str();
    int result = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, 0);
    if (result >= 0) {
        // Interleaved, signed 16-bit little-endian samples, with ALSA allowed to resample (the 1).
        result = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kPcmChannels,
                                    kPcmSampleRate, 1, kAlsaLatencyMicroseconds);
        if (result >= 0)
            return std::make_unique<AlsaPcmSink>(pcm);
        snd_pcm_close(pcm);
    }
    // On any failure the caller gets nullptr, plus ALSA's error text if it asked for one.
    if (error)
        *error = snd_strerror(result);
    return nullptr;
}

std::unique_ptr<PcmSink> MakeNullPcmSink(int bufferFrames, NanoClock clock, NanoSleeper sleeper, int64_t framesBefore)
{
    return std::make_unique<NullPcmSink>(bufferFrames, std::move(clock), std::move(sleeper), framesBefore);
}

std::unique_ptr<PcmSink> OpenWavFileSink(const std::filesystem::path& path, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error)
            *error = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<WavFileSink>(file);
}

std::unique_ptr<PcmSink> OpenDefaultPcmSink()
{
    const char* choice = std::getenv(kPcmDeviceVariable);
    // The variable set to "null" selects the silent, clock-paced sink. Otherwise ALSA's default
    // device is tried, and the null sink is used when that device cannot be opened.
    if (choice && std::strcmp(choice, "null") == 0)
        return MakeNullPcmSink();
    if (auto sink = OpenAlsaPcmSink({}))
        return sink;
    return MakeNullPcmSink();
}

} // namespace platform
