/*
 * Plays audio files through the codec host, converting between the player's 40 ms units and the
 * host's milliseconds, rounding to the nearest unit on the way back. When a host call fails,
 * UpdateState sets ready if the host still has a file open and unavailable otherwise. rate_
 * follows the play rate so StartTimer can scale its spans, and Play and Seek put it back to 1.0.
 * CodecSinkPort wraps a PCM sink in a table of plain functions that get the sink back from their
 * context pointer.
 */
#include "playback/audio_file.h"

#include "platform/audio/pcm_sink.h"
#include "playback/preview_timer.h"

namespace playback {

namespace {

constexpr uint32_t kPastEnd = 2147483647;

} // namespace

AudioFile::AudioFile() : timer_(kAudioFileWakeTimerId)
{
    Reset();
}

AudioFile::~AudioFile()
{
    timer_.Cancel();
}

void AudioFile::UpdateState()
{
    SetState(host_.GetState() == CDAFPlayer::kFileOpen ? kPlayReady : kPlayUnavailable);
}

bool AudioFile::GetCodecCopyrights(std::string* text)
{
    std::string notices;
    const bool answer = host_.GetNotices(notices);
    if (text)
        *text = notices;
    return answer;
}

int AudioFile::ChooseAndOpen(int mode, const std::string* path)
{
    return host_.ChooseAndOpen(mode, path ? *path : std::string());
}

bool AudioFile::ChangePlayRate(double rate)
{
    if (!host_.ChangePlayRate(rate))
        return false;
    rate_ = rate;
    return true;
}

uint32_t AudioFile::GetPosition()
{
    const uint32_t position = host_.GetCurrentPos();
    // 1019 ms gives (1019 + 20) / 40 = 25 units; at or past the file's duration, the answer is
    // kPastEnd.
    if (position < host_.GetFileDuration())
        return (position + 20) / 40;
    return kPastEnd;
}

int AudioFile::Play(uint32_t from, uint32_t, int)
{
    // `to` and `track` are ignored, and play always starts at normal rate.
    if (host_.PlayFrom(int32_t(from * 40), 1.0)) {
        rate_ = 1.0;
        SetState(kPlayPlaying);
        return 0;
    }
    UpdateState();
    return 1;
}

int AudioFile::StartTimer(uint32_t from, uint32_t to)
{
    // The span is in media time; at another rate it passes faster or slower.
    const int64_t span = int64_t(to) - int64_t(from);
    if (span <= 1)
        return int(timer_.Start(1));
    // At rate 2.0 a span of 250 units arms 250 * 40 / 2 = 5000 ms; a rate of 0 or less counts as
    // 1.
    const double milliseconds = double(span) * 40 / (rate_ > 0 ? rate_ : 1.0);
    return int(timer_.Start(uint32_t(milliseconds + 0.5)));
}

int AudioFile::Stop()
{
    if (host_.Stop()) {
        SetState(kPlayStopped);
        return 0;
    }
    UpdateState();
    return 1;
}

uint32_t AudioFile::Pause()
{
    if (!host_.Pause())
        return 0;
    SetState(kPlayPaused);
    return GetPosition();
}

int AudioFile::Resume()
{
    if (host_.Resume()) {
        SetState(kPlayPlaying);
        return 0;
    }
    UpdateState();
    return 1;
}

int AudioFile::Seek(uint32_t position, bool)
{
    const uint64_t milliseconds = uint64_t(position) * 40;
    // A position exactly at the end is still accepted.
    if (host_.GetFileDuration() < milliseconds)
        return 1;
    if (host_.Queue(int32_t(milliseconds), 1.0)) {
        rate_ = 1.0;
        return 0;
    }
    UpdateState();
    return 1;
}

uint32_t AudioFile::GetLength()
{
    const uint32_t duration = host_.GetFileDuration();
    return duration ? (duration + 20) / 40 : 0;
}

CodecSinkPort::CodecSinkPort(platform::PcmSink* sink) : sink_(sink)
{
    port_.context = sink;
    port_.write = [](void* context, const int16_t* samples, int32_t frames) -> int32_t {
        // The host is told 1 when the sink took the write and 0 otherwise.
        return static_cast<platform::PcmSink*>(context)->Write(samples, frames) ? 1 : 0;
    };
    port_.delay = [](void* context) -> int64_t { return static_cast<platform::PcmSink*>(context)->Delay(); };
    port_.drop = [](void* context) { static_cast<platform::PcmSink*>(context)->Drop(); };
}

} // namespace playback
