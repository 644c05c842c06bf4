// `mtdtool timeline FILE [--view WIDTHxHEIGHT] [--source N]`: prepares a
// whole-score performance as Play does (MIDI timing, or timing source N of
// the score) and prints its event timeline and page-state timeline.
#include "tools/mtdtool/commands.h"
#include "tools/mtdtool/score_file.h"

#include "playback/midi_data_writer.h"
#include "playback/midi_sequence_builder.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"
#include "playback/performance.h"
#include "playback/performance_player.h"
#include "playback/timeline_listing.h"
#include "platform/file_access.h"
#include "score/document/mtdfile.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

using playback::ContextPlayingEnd;
using playback::CPerformance;
using playback::kFitSystem;
using playback::kMidiTicksPerQuarter;
using playback::ListTimeline;
using playback::MidiDataWriter;
using playback::MidiSequenceBuilder;
using playback::PartInstrumentTable;
using playback::PerformancePlayer;
using playback::PrepareArguments;
using playback::PrintTimeline;
using playback::PropPageMIDI;

using score::CurrentScoreContext;
using score::FreeScoreModel;
using score::InvalidateExtents;
using score::MtdFile;
using score::MtdReadMessage;
using score::ScoreContext;
using score::ScoreModel;

namespace mtdtool {

namespace {

// The command's entry, passed to UsageError for every usage message of this command.
const Command kTimeline{"timeline", "FILE [--view WIDTHxHEIGHT] [--source N]", "", RunTimeline};

// The view used when --view is absent, in pixels; it is scaled to twips before Prepare.
constexpr int kDefaultViewWidth = 1024;
constexpr int kDefaultViewHeight = 768;
// Upper bound on each side of --view; the 20000 in the usage message has to match it.
constexpr int kMaxViewSide = 20000;
// Score units (twips) per view pixel at full size.
constexpr double kTwipsPerPixel = 14.4;
// Microseconds per quarter note when a sequence names no tempo.
constexpr uint32_t kDefaultQuarter = 750000;
// A recording's unit.
constexpr int32_t kRecordingUnitMs = 40;

// Deleter for the unique_ptr that owns the opened stream, so every return after the open closes
// it.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Keeps what the MIDI stream would know after the build: its length and
// its first tempo.
class SequenceMeasure : public MidiDataWriter {
public:
    bool ChannelEvent(int32_t, int, int, int, int) override { return true; }
    // Only the first tempo event is kept; later tempo changes do not alter the quarter used for
    // tick conversion.
    bool Tempo(uint32_t microsecondsPerQuarter, int32_t) override
    {
        if (firstTempo_ == 0)
            firstTempo_ = microsecondsPerQuarter;
        return true;
    }
    bool TimeSignature(int, int32_t, int32_t) override { return true; }
    bool AdvanceTo(int32_t) override { return true; }
    bool Begin(int, int) override { return true; }
    bool End(int32_t time) override
    {
        end_ = time;
        return true;
    }
    bool Finish() override { return true; }
    // A discarded build leaves an end time of 0, which RunTimeline then takes as the performance's
    // end.
    bool Discard() override
    {
        end_ = 0;
        return true;
    }

    int32_t EndTime() const { return end_; }
    // Falls back to 750000 microseconds per quarter (0.75 s, 80 quarters a minute) when the build
    // named no tempo.
    uint32_t FirstTempo() const { return firstTempo_ != 0 ? firstTempo_ : kDefaultQuarter; }

private:
    int32_t end_ = 0;
    uint32_t firstTempo_ = 0;
};

// The player as the performance sees it while preparing: only its unit.
class PreparingPlayer : public PerformancePlayer {
public:
    PreparingPlayer(bool midi, uint32_t quarter) : midi_(midi), quarter_(quarter) { }
    int32_t GetPosition() override { return 0; }
    uint32_t StartTimer(int32_t, int32_t) override { return 0; }
    // Recording timing rounds to the nearest 40 ms unit: 100 ms gives (100 + 20) / 40 = 3. MIDI
    // timing rounds ms × 1000 × kMidiTicksPerQuarter / quarter, so at 750000 µs per quarter, 750
    // ms is exactly kMidiTicksPerQuarter ticks; negative times count as 0 there.
    int32_t MsToTicks(int32_t milliseconds) override
    {
        if (!midi_)
            return (milliseconds + kRecordingUnitMs / 2) / kRecordingUnitMs;
        // The product is taken in 64 bits because milliseconds × 1000 × the tick count can pass 32
        // bits for long scores.
        const uint64_t scaled = uint64_t(milliseconds < 0 ? 0 : milliseconds) * 1000 * kMidiTicksPerQuarter;
        return static_cast<int32_t>((scaled + quarter_ / 2) / quarter_);
    }

private:
    bool midi_;
    uint32_t quarter_;
};

// True only when the whole text is a decimal int: an empty text, a leading '+', trailing
// characters or a value out of int range all fail.
bool ParseNumber(std::string_view text, int* value)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && stop == end;
}

// Splits at the first 'x': "800x600" gives 800 and 600, while "800X600", "x600" or "0x600" fail,
// since each side must be 1 to kMaxViewSide.
bool ParseViewSize(std::string_view text, int* width, int* height)
{
    const size_t x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) && *width > 0 && *height > 0
        && *width <= kMaxViewSide && *height <= kMaxViewSide;
}

} // namespace

int RunTimeline(const CommandContext& context)
{
    std::string input;
    int viewWidth = kDefaultViewWidth;
    int viewHeight = kDefaultViewHeight;
    // -1 means no --source was given, so MIDI timing is used; 0 or more picks that timing source
    // of the score.
    int source = -1;
    // Options may stand before or after the file. The first word not starting with '-' is the
    // file, and a second such word is a usage error.
    for (size_t i = 0; i < context.args.size(); ++i) {
        const std::string_view word = context.args[i];
        if (word == "--view" || word == "--source") {
            if (i + 1 >= context.args.size())
                return UsageError(kTimeline, context.err, std::string(word) + " needs a value");
            const std::string_view value = context.args[++i];
            if (word == "--view" && !ParseViewSize(value, &viewWidth, &viewHeight))
                return UsageError(kTimeline, context.err, "the view size is WIDTHxHEIGHT in pixels, each 1 to 20000");
            if (word == "--source" && (!ParseNumber(value, &source) || source < 0))
                return UsageError(kTimeline, context.err, "the timing source is a number from 0");
        } else if (!word.empty() && word[0] == '-') {
            return UsageError(kTimeline, context.err, "unknown option '" + std::string(word) + "'");
        } else if (input.empty()) {
            input = std::string(word);
        } else {
            return UsageError(kTimeline, context.err, "one score file only");
        }
    }
    if (input.empty())
        return UsageError(kTimeline, context.err, "a score file is needed");

    std::unique_ptr<std::FILE, FileCloser> stream(platform::OpenStreamForReading(input));
    if (!stream) {
        context.err << "mtdtool timeline: cannot open '" << input << "': " << std::strerror(errno) << '\n';
        return kExitFailed;
    }
    MtdFile file;
    ScoreModel* loaded = nullptr;
    const int result = file.Read(ReadFromStdio, stream.get(), &loaded);
    // The model is owned before the result is checked, so one handed out with a failed read is
    // still freed; a null pointer is never passed to FreeScoreModel.
    std::unique_ptr<ScoreModel, void (*)(ScoreModel*)> model(loaded, FreeScoreModel);
    stream.reset();
    // Negative results are read failures. Positive ones are damage that still yields a model, and
    // they are reported after the timelines.
    if (result < 0) {
        const char* message = MtdReadMessage(result);
        context.err << "mtdtool timeline: cannot read '" << input << "': result " << result;
        if (message && *message)
            context.err << " (" << message << ')';
        context.err << '\n';
        return ExitStatusForResult(result);
    }
    if (!model) {
        context.err << "mtdtool timeline: '" << input << "' holds no score data to play\n";
        return kExitFailed;
    }
    // A score with two timing sources accepts --source 0 or 1.
    if (source >= 0 && static_cast<size_t>(source) >= model->timingSources.size()) {
        context.err << "mtdtool timeline: '" << input << "' has " << model->timingSources.size()
                    << " timing sources; there is no source " << source << '\n';
        return kExitFailed;
    }

    const bool midi = source < 0;
    WholeScore whole(model.get());
    ScoreContext* score = CurrentScoreContext();
    // The rest works on the current score context, which must belong to this model once whole is
    // built; otherwise the file has nothing to play.
    if (!score || score->model != model.get()) {
        context.err << "mtdtool timeline: '" << input << "' holds no music to play\n";
        return kExitFailed;
    }

    // What Play does before the performance: the MIDI build (the stream's
    // length and first tempo, and the chord points it strums), or the
    // recording's timing source.
    uint32_t endTime = 0;
    uint32_t quarter = kDefaultQuarter;
    if (midi) {
        PropPageMIDI settings;
        PartInstrumentTable instruments;
        instruments.SetMidiSettings(&settings);
        instruments.SetInstruments(model->programs);
        SequenceMeasure sequence;
        MidiSequenceBuilder builder(settings, instruments);
        // A negative voice mask is passed as 0.
        const uint32_t voiceMask = score->voiceMask > 0 ? static_cast<uint32_t>(score->voiceMask) : 0;
        builder.Build(sequence, score, voiceMask, false, false);
        // A negative end from the build is clamped to 0.
        endTime = static_cast<uint32_t>(std::max(0, sequence.EndTime()));
        quarter = sequence.FirstTempo();
    } else {
        // The source is set and the extents invalidated before ContextPlayingEnd, so the end is
        // measured with the chosen source's timing.
        score->timingSource = source;
        InvalidateExtents(score);
        endTime = static_cast<uint32_t>(ContextPlayingEnd(score, false));
    }

    PreparingPlayer player(midi, quarter);
    CPerformance performance(&player);
    PrepareArguments arguments;
    arguments.midiTiming = midi;
    // Pixels become twips, truncated: the default 1024 × 768 gives 14745 × 11059.
    arguments.viewWidth = static_cast<int32_t>(viewWidth * kTwipsPerPixel);
    arguments.viewHeight = static_cast<int32_t>(viewHeight * kTwipsPerPixel);
    // The view rectangle is the file's whole page.
    arguments.viewRect = {0, 0, static_cast<int32_t>(file.GetPageWidth()), static_cast<int32_t>(file.GetPageHeight())};
    arguments.fitMode = kFitSystem;
    arguments.minimumZoom = 1.0;
    arguments.endTime = endTime;
    performance.Prepare(arguments, score);

    context.out << "# events\n";
    PrintTimeline(ListTimeline(performance.Events()), context.out);
    context.out << "# pages\n";
    PrintTimeline(ListTimeline(performance.PageStates()), context.out);

    // The warning follows the printed timelines, and ExitStatusForResult maps the positive result
    // to the exit status.
    if (result > 0) {
        const char* message = MtdReadMessage(result);
        context.err << "mtdtool timeline: '" << input << "' is damaged (result " << result;
        if (message && *message)
            context.err << ", " << message;
        context.err << "); the timelines are of what could be read\n";
    }
    return ExitStatusForResult(result);
}

} // namespace mtdtool
