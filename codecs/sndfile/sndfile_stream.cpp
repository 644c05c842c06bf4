/*
 * Plays one open file into a host sink on a worker thread, and answers position questions from the
 * calling thread. Open records the file's frame count, rate and channels; Queue or Stop fixes a
 * session start, and Play seeks there and starts Run. Run reads blocks, keeps the first two
 * channels and writes 16-bit stereo frames to the sink, either copied directly or passed through a
 * Rubber Band stretcher that changes tempo and converts to the sink rate. The position is the
 * session start plus the frames written less the sink's delay, scaled back to file frames. Calls
 * that change the session join any running thread first, through StopThread.
 */
#include "codecs/sndfile/sndfile_stream.h"

#include <rubberband/RubberBandStretcher.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

using playback::kCodecSinkRate;

namespace sndfile_codec {

namespace {

// Frames per read and per write; every output buffer holds this many stereo frames.
constexpr int kBlockFrames = 1024;
constexpr int kMaxChannels = 8;
constexpr double kMinRate = 0.25;
constexpr double kMaxRate = 4.0;

int16_t ToSample(float value)
{
    // Full scale 1.0 maps to 32767 and -1.0 to -32767; values past full scale are clamped, e.g.
    // 1.5 gives 49150.5, rounded to 49151, then 32767.
    const float scaled = std::round(value * 32767.0f);
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

SndfileStream::~SndfileStream()
{
    // Close joins the play thread before it closes the file.
    Close();
}

bool SndfileStream::Fail(const std::string& message)
{
    std::lock_guard lock(mutex_);
    error_ = message;
    // Returning false lets callers write `return Fail(...)` in one step.
    return false;
}

std::string SndfileStream::LastError()
{
    std::lock_guard lock(mutex_);
    return error_;
}

bool SndfileStream::Open(const std::string& path)
{
    // Any earlier file and its thread are released first, so after a failed Open no file is open.
    Close();
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // With a null handle, sf_strerror reports the error of the last failed open.
    if (!file)
        return Fail(std::string("The file cannot be read: ") + sf_strerror(nullptr));
    // These limits bound the buffer sizes in Run (at most 8 channels per frame) and keep the
    // divisions by sampleRate_ away from zero.
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 8000 || info.samplerate > 384000 ||
        info.frames <= 0) {
        sf_close(file);
        return Fail("The file holds no audio that can be played.");
    }
    file_ = file;
    frames_ = info.frames;
    sampleRate_ = info.samplerate;
    channels_ = info.channels;
    // A new file starts at frame 0 at normal rate.
    sessionStart_ = 0;
    sessionWritten_ = 0;
    finished_ = false;
    rate_ = 1.0;
    return true;
}

void SndfileStream::Close()
{
    StopThread();
    if (file_)
        sf_close(file_);
    file_ = nullptr;
    frames_ = 0;
}

void SndfileStream::SetSink(const CodecPcmSink* sink)
{
    // The thread writes through sink_, so it is joined before sink_ is replaced.
    StopThread();
    // A null sink, or one missing any of write, delay or drop, leaves sink_ zeroed, and Play then
    // refuses to start.
    hasSink_ = sink && sink->write && sink->delay && sink->drop;
    sink_ = hasSink_ ? *sink : CodecPcmSink{};
}

uint32_t SndfileStream::DurationMs() const
{
    if (!file_)
        return 0;
    // E.g. 441000 frames at 44100 Hz give 10000 ms; min caps lengths beyond UINT32_MAX
    // milliseconds.
    return uint32_t(std::min<int64_t>(frames_ * 1000 / sampleRate_, UINT32_MAX));
}

int64_t SndfileStream::HeardSessionFrames()
{
    // Both counts between two writes, so that they agree.
    std::lock_guard lock(writeMutex_);
    int64_t heard = sessionWritten_.load();
    if (playing_ && hasSink_)
        heard -= sink_.delay(sink_.context);
    return std::max<int64_t>(heard, 0);
}

int64_t SndfileStream::PositionFrame()
{
    const int64_t heard = HeardSessionFrames();
    // Once Run reached the end and the sink has nothing queued, the position is exactly the file's
    // end rather than a rounded value short of it.
    if (finished_ && heard >= sessionWritten_.load())
        return frames_;
    // Sink frames map back to file frames by rate × file rate / sink rate: if file and sink both
    // ran at 48000 Hz, 24000 frames heard at rate 2.0 are 48000 file frames past sessionStart_.
    const double media = double(sessionStart_) + double(heard) * rate_ * sampleRate_ / kCodecSinkRate;
    return std::min<int64_t>(int64_t(media), frames_);
}

uint32_t SndfileStream::PositionMs()
{
    if (!file_)
        return 0;
    // At or past the end the duration itself is returned, so position and duration agree exactly.
    if (PositionFrame() >= frames_)
        return DurationMs();
    return uint32_t(PositionFrame() * 1000 / sampleRate_);
}

void SndfileStream::Halt(int64_t start)
{
    StopThread();
    // Audio still queued is dropped only if a play was running, so none of it sounds after the
    // stop.
    if (playing_ && hasSink_)
        sink_.drop(sink_.context);
    playing_ = false;
    paused_ = false;
    // Clamped so a start past the end waits at the last frame.
    sessionStart_ = std::clamp<int64_t>(start, 0, frames_);
    sessionWritten_ = 0;
}

void SndfileStream::StopThread()
{
    if (thread_.joinable()) {
        // Run checks stopRequested_ between blocks; join waits until it returns.
        stopRequested_ = true;
        thread_.join();
    }
    // Cleared so the next Run starts unstopped, also when no thread existed.
    stopRequested_ = false;
}

bool SndfileStream::Queue(uint32_t milliseconds, double rate)
{
    if (!file_)
        return Fail("No file is open.");
    // Written as a negated range test so that a NaN rate fails too.
    if (!(rate >= kMinRate && rate <= kMaxRate))
        return Fail("The play rate is out of range.");
    // Milliseconds to file frames: 1500 ms at 44100 Hz gives frame 66150.
    Halt(int64_t(milliseconds) * sampleRate_ / 1000);
    finished_ = false;
    rate_ = rate;
    return true;
}

bool SndfileStream::Play()
{
    if (!file_)
        return Fail("No file is open.");
    if (!hasSink_)
        return Fail("There is no audio output to play into.");
    StopThread();
    // Run reads sequentially from the file's current position, so it must sit at sessionStart_.
    if (sf_seek(file_, sessionStart_, SEEK_SET) < 0)
        return Fail("The file cannot be positioned.");
    // Counted from zero for the new session; PositionFrame adds it, scaled, to sessionStart_.
    sessionWritten_ = 0;
    finished_ = false;
    playing_ = true;
    paused_ = false;
    // The start frame and rate are passed by value, so the thread keeps the values it began with.
    thread_ = std::thread(&SndfileStream::Run, this, sessionStart_, rate_);
    return true;
}

bool SndfileStream::Stop()
{
    if (!file_)
        return Fail("No file is open.");
    // Stopped where it was heard: a later Play without Queue continues there.
    Halt(PositionFrame());
    return true;
}

bool SndfileStream::Pause()
{
    if (!playing_)
        return Fail("Nothing is playing.");
    const bool ended = finished_;
    // Stop moves the session start to the heard position, so Resume, through Play, continues from
    // there.
    Stop();
    finished_ = ended;
    paused_ = true;
    return true;
}

bool SndfileStream::Resume()
{
    if (!paused_)
        return Fail("Nothing is paused.");
    return Play();
}

bool SndfileStream::ChangeRate(double rate)
{
    if (!file_)
        return Fail("No file is open.");
    if (!(rate >= kMinRate && rate <= kMaxRate))
        return Fail("The play rate is out of range.");
    // While nothing plays only the stored rate changes; the next Play uses it.
    if (!playing_) {
        rate_ = rate;
        return true;
    }
    // A new session from the position heard, at the new rate.
    Stop();
    rate_ = rate;
    return Play();
}

void SndfileStream::Run(int64_t startFrame, double rate)
{
    // Samples are copied straight only at rate 1.0 with the file already at the sink rate; every
    // other case goes through the stretcher.
    const bool direct = rate == 1.0 && sampleRate_ == kCodecSinkRate;
    std::vector<int16_t> out(std::size_t(kBlockFrames) * 2);
    // Holding writeMutex_ keeps the write and the count together for HeardSessionFrames; a refused
    // write ends the thread without setting finished_.
    auto write = [&](const int16_t* samples, int frames) {
        std::lock_guard lock(writeMutex_);
        if (!sink_.write(sink_.context, samples, frames))
            return false;
        sessionWritten_ += frames;
        return true;
    };
    int64_t position = startFrame;

    if (direct) {
        std::vector<int16_t> in(std::size_t(kBlockFrames) * std::size_t(channels_));
        while (!stopRequested_ && position < frames_) {
            const sf_count_t got = sf_readf_short(file_, in.data(), kBlockFrames);
            if (got <= 0)
                break;
            for (sf_count_t i = 0; i < got; ++i) {
                // Channel 0 becomes left; right takes channel 1, or channel 0 again for mono; any
                // further channels are dropped.
                out[std::size_t(i) * 2] = in[std::size_t(i) * std::size_t(channels_)];
                out[std::size_t(i) * 2 + 1] = in[std::size_t(i) * std::size_t(channels_) + (channels_ > 1 ? 1 : 0)];
            }
            position += got;
            if (!write(out.data(), int(got)))
                return;
        }
        // Set on reaching the end or a failed read, but not after a stop request.
        finished_ = !stopRequested_;
        return;
    }

    using RubberBand::RubberBandStretcher;
    // The time ratio is sink frames per file frame at this rate, e.g. 48000 / (44100 × 2.0) ≈
    // 0.544 for a 44100-Hz file at 2.0 into a 48000-Hz sink; the pitch scale, file rate over sink
    // rate, keeps the pitch once output plays at the sink rate.
    RubberBandStretcher stretcher(std::size_t(sampleRate_), 2,
                                  RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner,
                                  double(kCodecSinkRate) / (sampleRate_ * rate), double(sampleRate_) / kCodecSinkRate);
    // process is never given more than kBlockFrames frames, matching the buffers below.
    stretcher.setMaxProcessSize(kBlockFrames);
    std::vector<float> interleaved(std::size_t(kBlockFrames) * std::size_t(channels_));
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    std::vector<float> outLeft(kBlockFrames), outRight(kBlockFrames);
    // Real-time mode: pad the start and skip the stretcher's delay, so the
    // first frame heard is the first frame asked for.
    std::size_t pad = stretcher.getPreferredStartPad();
    std::size_t skip = stretcher.getStartDelay();
    // Frames the whole session should yield; the stretcher's tail is cut there.
    const int64_t expected = int64_t(double(frames_ - startFrame) * kCodecSinkRate / (sampleRate_ * rate));
    int64_t produced = 0;

    auto drain = [&]() {
        for (;;) {
            const int available = stretcher.available();
            if (available <= 0)
                return true;
            const int n = std::min(available, kBlockFrames);
            float* outputs[2] = {outLeft.data(), outRight.data()};
            const std::size_t got = stretcher.retrieve(outputs, std::size_t(n));
            std::size_t from = 0;
            // The first getStartDelay frames of output are discarded, across as many retrieves as
            // that takes.
            if (skip > 0) {
                from = std::min(skip, got);
                skip -= from;
            }
            int count = 0;
            // Output past `expected` is dropped, which cuts the stretcher's tail; count never
            // exceeds n, so out holds it.
            for (std::size_t i = from; i < got && produced < expected; ++i, ++produced, ++count) {
                out[std::size_t(count) * 2] = ToSample(outLeft[i]);
                out[std::size_t(count) * 2 + 1] = ToSample(outRight[i]);
            }
            if (count > 0 && !write(out.data(), count))
                return false;
            // Checked after every retrieve so a stop need not wait for the stretcher to empty.
            if (stopRequested_)
                return false;
        }
    };

    // Silence is fed in blocks of at most kBlockFrames until the preferred pad is used up.
    while (pad > 0 && !stopRequested_) {
        const std::size_t n = std::min<std::size_t>(pad, kBlockFrames);
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        const float* inputs[2] = {left.data(), right.data()};
        stretcher.process(inputs, n, false);
        pad -= n;
        if (!drain())
            return;
    }
    bool last = false;
    while (!stopRequested_ && !last) {
        // Reads what the stretcher asks for, at least one frame and at most one block.
        const sf_count_t want = std::clamp<sf_count_t>(sf_count_t(stretcher.getSamplesRequired()), 1, kBlockFrames);
        const sf_count_t got = sf_readf_float(file_, interleaved.data(), want);
        // A negative read result counts as zero frames.
        const sf_count_t count = std::max<sf_count_t>(got, 0);
        for (sf_count_t i = 0; i < count; ++i) {
            left[std::size_t(i)] = interleaved[std::size_t(i) * std::size_t(channels_)];
            right[std::size_t(i)] = interleaved[std::size_t(i) * std::size_t(channels_) + (channels_ > 1 ? 1 : 0)];
        }
        position += count;
        // A short read or reaching frames_ marks the final block, and the true flag makes process
        // flush.
        last = count < want || position >= frames_;
        const float* inputs[2] = {left.data(), right.data()};
        stretcher.process(inputs, std::size_t(count), last);
        if (!drain())
            return;
    }
    // Whatever the stretcher still holds after the final block.
    while (!stopRequested_ && stretcher.available() >= 0 && produced < expected) {
        if (stretcher.available() == 0)
            break;
        if (!drain())
            return;
    }
    finished_ = !stopRequested_;
}

} // namespace sndfile_codec
