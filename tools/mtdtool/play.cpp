// `mtdtool play FILE --wav OUT.wav [--positions OUT.tsv] [--tempo PERCENT]
// [--transpose N] [--device N]`: builds the whole score as the program's Play
// does and plays it through the MIDI stream player into the built-in
// synthesizer in virtual time, writing the audio as a WAV file and, on
// request, each position report with the audio time at which it sounds.
#include "tools/mtdtool/commands.h"

#include "common/prompt.h"
#include "playback/midi_playback_controller.h"
#include "playback/midi_settings.h"
#include "playback/midi_stream.h"
#include "playback/player_selector.h"
#include "playback/preview_timer.h"
#include "platform/audio/pcm_sink.h"
#include "platform/midi/midi_output.h"
#include "tools/mtdtool/score_file.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using playback::CMidiStream;
using playback::kMciNotifyMessage;
using playback::kPlayChosenInstrument;
using playback::kPlayPositionMessage;
using playback::MidiPlaybackController;
using playback::MusicPlayer;
using playback::PlayerEventSink;
using playback::PlayerSelector;
using playback::PropPageMIDI;
using playback::TimerService;

using score::CurrentScoreContext;
using score::ScoreContext;

namespace mtdtool {

namespace {

const Command kPlay{
    "play", "FILE --wav OUT.wav [--positions OUT.tsv] [--tempo PERCENT] [--transpose N] [--device N]", "", RunPlay};

constexpr int kLowestTempoPercent = 10;
constexpr int kHighestTempoPercent = 1000;

// The player's owner: keeps each position with the audio frame it sounds at,
// and wakes the command at the end of the play, or when the file refuses the
// audio (a full disc) and the play cannot go on.
class PlayRecorder : public PlayerEventSink {
public:
    void SetStream(const CMidiStream* stream) { stream_ = stream; }

    void PostPlayerMessage(unsigned message, uintptr_t, intptr_t value) override
    {
        std::lock_guard lock(mutex_);
        if (message == kPlayPositionMessage) {
            positions_.push_back({stream_->ReportFrame(), static_cast<uint32_t>(value)});
        } else if (message == kMciNotifyMessage && !stream_->IsStaleNotice(value)) {
            ended_ = true;
            changed_.notify_all();
        }
    }

    void SinkFailed(int error)
    {
        std::lock_guard lock(mutex_);
        sinkFailure_ = error;
        ended_ = true;
        changed_.notify_all();
    }

    void WaitForEnd()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_; });
    }

    // The errno of the write the file refused; 0 when none was.
    int SinkFailure()
    {
        std::lock_guard lock(mutex_);
        return sinkFailure_;
    }

    struct Position {
        int64_t frame;
        uint32_t tick;
    };
    std::vector<Position> Positions()
    {
        std::lock_guard lock(mutex_);
        return positions_;
    }

private:
    const CMidiStream* stream_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    int sinkFailure_ = 0;
    std::vector<Position> positions_;
};

// Message boxes become lines on the error stream.
class PrintingPrompt : public common::Prompt {
public:
    explicit PrintingPrompt(std::ostream& err) : err_(err), previous_(common::SetCurrentPrompt(this)) { }
    ~PrintingPrompt() override { common::SetCurrentPrompt(previous_); }
    int MessageBox(std::string_view text, std::string_view caption, unsigned style, wxWindow*) override
    {
        err_ << "mtdtool play: " << caption << ": " << text << '\n';
        return common::DefaultAnswer(style);
    }

private:
    std::ostream& err_;
    common::Prompt* previous_;
};

// No preview plays here; the controller still wants timers.
class NoTimers : public TimerService {
public:
    bool SetTimer(int, uint32_t, std::function<void()>) override { return false; }
    void KillTimer(int) override { }
    uint32_t NowMilliseconds() override { return 0; }
};

bool ParseNumber(std::string_view text, int* value)
{
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && at == end;
}

struct PlayArguments {
    std::string input;
    std::string wav;
    std::string positions;
    int tempoPercent = 100;
    int transpose = 0;
    int device = platform::kMidiBuiltinDevice;
};

// Empty on success, else what is wrong with the command line.
std::string ParseArguments(std::span<const std::string_view> args, PlayArguments* parsed)
{
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (word.starts_with("--")) {
            if (i + 1 >= args.size())
                return std::string(word) + " needs a value";
            std::string_view value = args[++i];
            if (word == "--wav") {
                parsed->wav = value;
            } else if (word == "--positions") {
                parsed->positions = value;
            } else if (word == "--tempo") {
                if (!ParseNumber(value, &parsed->tempoPercent) || parsed->tempoPercent < kLowestTempoPercent
                    || parsed->tempoPercent > kHighestTempoPercent)
                    return "--tempo takes a percentage from 10 to 1000";
            } else if (word == "--transpose") {
                if (!ParseNumber(value, &parsed->transpose) || parsed->transpose < -127 || parsed->transpose > 127)
                    return "--transpose takes semitones from -127 to 127";
            } else if (word == "--device") {
                if (!ParseNumber(value, &parsed->device) || parsed->device < -1)
                    return "--device takes -1 (the built-in synthesizer) or a device number";
            } else {
                return "unknown option " + std::string(word);
            }
        } else if (parsed->input.empty()) {
            parsed->input = word;
        } else {
            return "one score file only";
        }
    }
    if (parsed->input.empty())
        return "a score file is needed";
    if (parsed->wav.empty())
        return "--wav OUT.wav is needed";
    return {};
}

} // namespace

int RunPlay(const CommandContext& context)
{
    PlayArguments arguments;
    if (std::string problem = ParseArguments(context.args, &arguments); !problem.empty())
        return UsageError(kPlay, context.err, problem);

    LoadedScore loaded;
    int status = kExitOk;
    if (!LoadScoreFile("play", arguments.input, context.err, &loaded, &status))
        return status;

    // The audio goes to the WAV file; it is created up front so that a bad path fails at once.
    std::string sinkError;
    std::unique_ptr<platform::PcmSink> wav = platform::OpenWavFileSink(arguments.wav, &sinkError);
    if (!wav) {
        context.err << "mtdtool play: cannot create '" << arguments.wav << "': " << sinkError << '\n';
        return kExitFailed;
    }
    std::optional<std::ofstream> positionsFile;
    if (!arguments.positions.empty()) {
        positionsFile.emplace(arguments.positions, std::ios::binary | std::ios::trunc);
        if (!*positionsFile) {
            context.err << "mtdtool play: cannot create '" << arguments.positions << "'\n";
            return kExitFailed;
        }
    }

    platform::BuiltinSynthOptions options;
    options.reverb = false;
    options.chorus = false;
    options.openSink = [&wav]() -> std::unique_ptr<platform::PcmSink> {
        // One play, one file: a second open (there is none) would get the null sink.
        if (wav)
            return std::move(wav);
        return platform::MakeNullPcmSink();
    };
    PlayRecorder recorder;
    // A file that cannot take the rest ends the play: no other sink takes over.
    options.openFallbackSink = [&recorder](int64_t) -> std::unique_ptr<platform::PcmSink> {
        recorder.SinkFailed(errno ? errno : EIO);
        return nullptr;
    };
    platform::SystemMidiOutDevices devices(options);
    PrintingPrompt prompt(context.err);
    PropPageMIDI settings;
    NoTimers timers;
    uint32_t length = 0;
    {
        CMidiStream stream(&devices);
        recorder.SetStream(&stream);
        MidiPlaybackController controller(stream, timers, settings);
        PlayerSelector selector(stream, controller);
        selector.Init(&recorder, false);
        controller.Instruments().SetInstruments(loaded.model->programs);
        stream.SetTransposition(arguments.transpose);
        stream.SetDevice(arguments.device);

        WholeScore whole(loaded.model.get());
        ScoreContext* score = CurrentScoreContext();
        if (!score || score->model != loaded.model.get() || !selector.PrepareMidi(kPlayChosenInstrument, score)) {
            context.err << "mtdtool play: '" << arguments.input << "' holds no music to play\n";
            return kExitFailed;
        }
        length = stream.GetLength();
        if (!selector.SetTempoRatio(static_cast<uint32_t>(arguments.tempoPercent), 100) || !selector.Play(0, 0, -1)) {
            context.err << "mtdtool play: the MIDI output could not play\n";
            return kExitFailed;
        }
        recorder.WaitForEnd();
        selector.StopCurrent();
        // Leaving, the stream's engine renders the last notes' release and closes the file.
    }
    MusicPlayer::ClearOwnerWindow();
    if (const int failure = recorder.SinkFailure()) {
        context.err << "mtdtool play: cannot write '" << arguments.wav << "': " << std::strerror(failure) << '\n';
        return kExitFailed;
    }
    std::vector<PlayRecorder::Position> positions = recorder.Positions();
    if (positionsFile) {
        for (const PlayRecorder::Position& position : positions) {
            int64_t microseconds = position.frame * 1'000'000 / platform::kPcmSampleRate;
            *positionsFile << microseconds << '\t' << position.tick << '\n';
        }
        positionsFile->close();
        if (!*positionsFile) {
            context.err << "mtdtool play: cannot write '" << arguments.positions << "'\n";
            return kExitFailed;
        }
    }
    if (loaded.result > 0) {
        ReportDamage("play", arguments.input, loaded.result, context.err);
        context.err << "played\n";
    }
    context.out << arguments.wav << ": " << length << " ticks, " << positions.size() << " positions\n";
    return ExitStatusForResult(loaded.result);
}

} // namespace mtdtool
