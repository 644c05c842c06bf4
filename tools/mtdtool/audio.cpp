// `mtdtool audio FILE --wav OUT.wav [--from MS] [--to MS] [--rate R]`: plays
// an audio file through the codec host and the plug-ins in mtdtool's folder
// into a WAV file, as fast as the plug-in decodes (virtual time), and prints
// the duration and file type the host reports.
#include "tools/mtdtool/commands.h"

#include "platform/audio/pcm_sink.h"
#include "playback/audio_file.h"
#include "playback/cdaf_player.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

using playback::CDAFPlayer;
using playback::CodecSinkPort;

namespace mtdtool {

namespace {

const Command kAudio{"audio", "FILE --wav OUT.wav [--from MS] [--to MS] [--rate R]", "", RunAudio};

// A plug-in that neither moves on nor writes for this long has stopped playing
// without saying so; decoding a block takes far less.
constexpr auto kStallLimit = std::chrono::seconds(10);

// Takes frames up to a limit, then refuses them, which ends the plug-in's play.
// A write the file refuses also ends it, and is remembered with its reason.
class LimitedSink : public platform::PcmSink {
public:
    LimitedSink(platform::PcmSink& target, int64_t limit) : target_(target), limit_(limit) { }
    bool Write(const int16_t* samples, int frames) override
    {
        if (failed_)
            return false;
        if (limit_ >= 0 && written_ + frames > limit_) {
            frames = int(limit_ - written_);
            full_ = true;
        }
        if (frames > 0) {
            errno = 0;
            if (!target_.Write(samples, frames)) {
                // errno belongs to the plug-in's thread, which is this one.
                failure_ = errno ? errno : EIO;
                failed_ = true;
                return false;
            }
        }
        written_ += frames;
        frames_ = written_;
        return !full_;
    }
    int64_t Delay() override { return target_.Delay(); }
    void Drain() override { target_.Drain(); }
    void Drop() override { target_.Drop(); }
    bool IsPaced() const override { return target_.IsPaced(); }
    bool Full() const { return full_; }
    bool Failed() const { return failed_; }
    // The errno of the refused write; read after Failed() is seen.
    int Failure() const { return failure_; }
    // FramesWritten() for the waiting thread.
    int64_t Progress() const { return frames_; }

private:
    platform::PcmSink& target_;
    int64_t limit_;
    std::atomic<bool> full_{false};
    std::atomic<int> failure_{0};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> frames_{0};
};

// Why a file did not open: a type no plug-in plays is said in those words
// (the host's own text would name a load failure that never happened).
std::string OpenFailureText(CDAFPlayer& host, const std::string& input)
{
    if (host.GetError() == 2 && host.GetState() != CDAFPlayer::kNoPlayer) {
        const std::string extension = std::filesystem::path(input).extension().string();
        return extension.empty() ? "files without an extension are not supported"
                                 : "files of type \"" + extension + "\" are not supported";
    }
    return host.GetErrorText();
}

// Removes the output of a play that failed, unless told to keep it. Only a
// regular file goes: a device or pipe named as output is no file of ours.
class OutputGuard {
public:
    explicit OutputGuard(std::filesystem::path path) : path_(std::move(path)) { }
    ~OutputGuard()
    {
        std::error_code error;
        if (!keep_ && std::filesystem::is_regular_file(std::filesystem::symlink_status(path_, error)))
            std::filesystem::remove(path_, error);
    }
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;
    void Keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

bool ParseNumber(std::string_view text, double& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

} // namespace

int RunAudio(const CommandContext& context)
{
    std::string input, output;
    double from = 0, to = -1, rate = 1.0;
    for (std::size_t i = 0; i < context.args.size(); ++i) {
        const std::string_view word = context.args[i];
        const bool hasValue = i + 1 < context.args.size();
        if (word == "--wav" && hasValue) {
            output = context.args[++i];
        } else if ((word == "--from" || word == "--to" || word == "--rate") && hasValue) {
            double value = 0;
            if (!ParseNumber(context.args[++i], value) || value < 0)
                return UsageError(kAudio, context.err,
                    "'" + std::string(context.args[i]) + "' is no number for " + std::string(word));
            (word == "--from" ? from : word == "--to" ? to : rate) = value;
        } else if (input.empty() && !word.starts_with("--")) {
            input = word;
        } else {
            return UsageError(kAudio, context.err, "unexpected '" + std::string(word) + "'");
        }
    }
    if (input.empty() || output.empty())
        return UsageError(kAudio, context.err, "an audio file and --wav OUT.wav are needed");
    if (rate < 0.25 || rate > 4)
        return UsageError(kAudio, context.err, "the rate must lie between 0.25 and 4");
    if (from > 2147483647.0 || (to >= 0 && to < from))
        return UsageError(kAudio, context.err, "--to must not lie before --from");

    // The sink outlives the host, which hands it to the plug-in; both are
    // made only once the file is known to play, so a file that does not
    // leaves no output behind.
    std::unique_ptr<platform::PcmSink> wav;
    std::unique_ptr<LimitedSink> limited;
    std::unique_ptr<CodecSinkPort> port;
    CDAFPlayer host;
    host.Init(nullptr);
    if (host.OpenFile(input) != 0) {
        context.err << "mtdtool audio: cannot play '" << input << "': " << OpenFailureText(host, input) << '\n';
        return kExitFailed;
    }
    std::string error;
    wav = platform::OpenWavFileSink(output, &error);
    if (!wav) {
        context.err << "mtdtool audio: cannot create '" << output << "': " << error << '\n';
        return kExitFailed;
    }
    OutputGuard guard(output);
    const int64_t limit = to < 0 ? -1 : int64_t(std::llround((to - from) / rate * platform::kPcmSampleRate / 1000));
    limited = std::make_unique<LimitedSink>(*wav, limit);
    LimitedSink& sink = *limited;
    port = std::make_unique<CodecSinkPort>(&sink);
    host.SetPcmSink(port->Port());
    const uint32_t duration = host.GetFileDuration();
    if (!host.PlayFrom(int32_t(from), rate)) {
        context.err << "mtdtool audio: cannot play '" << input << "': " << host.GetErrorText() << '\n';
        return kExitFailed;
    }
    // Nothing paces the file sink: the play ends as soon as the plug-in has
    // decoded it, or when the file refuses a write, or when the plug-in stops.
    uint32_t position = host.GetCurrentPos();
    int64_t frames = sink.Progress();
    auto lastProgress = std::chrono::steady_clock::now();
    bool stalled = false;
    while (!sink.Full() && !sink.Failed() && position < duration) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint32_t nowPosition = host.GetCurrentPos();
        const int64_t nowFrames = sink.Progress();
        const auto now = std::chrono::steady_clock::now();
        if (nowPosition != position || nowFrames != frames) {
            position = nowPosition;
            frames = nowFrames;
            lastProgress = now;
        } else if (now - lastProgress > kStallLimit) {
            stalled = true;
            break;
        }
    }
    host.Stop();
    if (sink.Failed()) {
        context.err << "mtdtool audio: cannot write '" << output << "': " << std::strerror(sink.Failure()) << '\n';
        return kExitFailed;
    }
    if (stalled) {
        context.err << "mtdtool audio: the plug-in stopped playing at " << position << " ms of " << duration << " ms\n";
        return kExitFailed;
    }
    wav->Drain();
    guard.Keep();
    context.out << "duration " << duration << " ms\n"
                << "type " << CDAFPlayer::FileTypeOf(input) << '\n'
                << "frames " << sink.FramesWritten() << '\n';
    return kExitOk;
}

} // namespace mtdtool
