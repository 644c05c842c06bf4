// One audio file played into a sink: decoding with libsndfile, the play rate
// changed at constant pitch with Rubber Band (which also brings other sample
// rates to the sink's), a thread per play, and positions in media time.
#pragma once

#include "playback/codec_plugin.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct sf_private_tag SNDFILE;

namespace sndfile_codec {

class SndfileStream {
public:
    SndfileStream() = default;
    ~SndfileStream();
    SndfileStream(const SndfileStream&) = delete;
    SndfileStream& operator=(const SndfileStream&) = delete;

    // False with LastError set when the file is no audio libsndfile reads.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    void SetSink(const CodecPcmSink* sink);
    // Positions the file at `milliseconds` and sets the rate; stops a play.
    bool Queue(uint32_t milliseconds, double rate);
    bool Play();
    bool Stop();
    bool Pause();
    bool Resume();
    bool ChangeRate(double rate);

    uint32_t DurationMs() const;
    // The media time heard last, whatever the rate.
    uint32_t PositionMs();
    std::string LastError();

private:
    void Run(int64_t startFrame, double rate);
    void StopThread();
    // Ends a play; the next one starts at `start` (file frames).
    void Halt(int64_t start);
    // The file frame heard last.
    int64_t PositionFrame();
    bool Fail(const std::string& message);
    int64_t HeardSessionFrames();

    std::mutex mutex_;         // the error text
    std::mutex writeMutex_;    // a write and its count, against position questions
    std::string error_;
    SNDFILE* file_ = nullptr;
    int64_t frames_ = 0;      // the file's length in its own frames
    int sampleRate_ = 0;
    int channels_ = 0;
    CodecPcmSink sink_{};
    bool hasSink_ = false;

    // The current play session: from `sessionStart_` (file frames) at `rate_`.
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int64_t> sessionWritten_{0};   // sink frames written in this session
    int64_t sessionStart_ = 0;
    double rate_ = 1.0;
    bool playing_ = false;
    bool paused_ = false;
};

} // namespace sndfile_codec
