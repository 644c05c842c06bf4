// The score side of a MIDI build: the start tempo, the walk of the context
// that feeds the builder's passes, the build of a context (with the event
// table widened to every voice when asked) and the MIDI file export.
#include "playback/midi_score_walk.h"

#include "playback/midi_file_writer.h"
#include "playback/midi_sequence_builder.h"
#include "playback/midi_settings.h"
#include "playback/midi_timing.h"
#include "playback/part_instruments.h"
#include "playback/script.h"
#include "score/model/scorecontext.h"
#include "score/model/scorecursor.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace playback {

using score::AdvanceCursor;
using score::BuildEventTable;
using score::CollectChordSymbol;
using score::CollectSoundingNotes;
using score::CreateVoiceSet;
using score::EventTable;
using score::FreeScoreCursor;
using score::FreeVoiceSet;
using score::InitVoiceSet;
using score::MeasureRecord;
using score::MeasureStart;
using score::ModelState;
using score::NewScoreCursor;
using score::PositionMeasureNumber;
using score::RampItem;
using score::RampList;
using score::ResetScoreCursor;
using score::ScoreContext;
using score::ScoreCursor;
using score::ScoreModel;
using score::SetVoiceMask;
using score::SoundingNote;
using score::TimingSource;
using score::VoiceEntry;
using score::VoiceSet;
using score::kLevelElement;
using score::kLevelMeasure;
using score::kLevelNote;

namespace {

// One handler for the process, held in a function-local static; it is empty until
// SetTempoDisplayHandler runs, and while empty ShowTempoOnDisplay does nothing.
TempoDisplayHandler& TempoDisplay()
{
    static TempoDisplayHandler handler;
    return handler;
}

// Deleters that hand the cursor and voice set back to their free functions on every exit,
// including a thrown bad_alloc.
struct CursorFree {
    void operator()(ScoreCursor* cursor) const { FreeScoreCursor(cursor); }
};
struct VoiceSetFree {
    void operator()(VoiceSet* set) const { FreeVoiceSet(set); }
};
using CursorPtr = std::unique_ptr<ScoreCursor, CursorFree>;
using VoiceSetPtr = std::unique_ptr<VoiceSet, VoiceSetFree>;

int MeasureCount(const ScoreModel& model)
{
    return static_cast<int>(model.measureTable.measures.size());
}

// A cursor time as a builder time: the builder's queue ends just before
// kTimelineLastTime, so nothing may reach it.
int32_t BuilderTime(int64_t ticks)
{
    // For example, -5 becomes 0, and any tick count at or past kTimelineLastTime becomes
    // kTimelineLastTime - 1.
    return static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, kTimelineLastTime - 1));
}

uint16_t FirstTimePointOf(const ScoreModel& model, int measure)
{
    // Zero for a measure index outside the table.
    if (measure < 0 || measure >= MeasureCount(model))
        return 0;
    return model.measureTable.measures[static_cast<size_t>(measure)].firstIntermediatePoint;
}

// For each measure, 1 + the number of zero-length measures directly after it
// (what CountMeasuresOfLength gives for length 0), worked out once: asking at
// every step of a long run of grace-note measures would take quadratic time.
std::vector<int> ZeroLengthRuns(const ScoreModel& model)
{
    const std::vector<MeasureRecord>& measures = model.measureTable.measures;
    std::vector<int> runs(measures.size() + 1, 1);
    // Walks backwards so each run builds on the next: lengths 4, 0, 0, 3 give runs 3, 2, 1, 1,
    // plus the extra trailing 1.
    for (size_t m = measures.size(); m-- > 0;) {
        if (m + 1 < measures.size() && measures[m + 1].length == 0)
            runs[m] = runs[m + 1] + 1;
    }
    return runs;
}

void AddStep(const ScoreContext* context, ScoreCursor* cursor, VoiceSet* set, const std::vector<int>& zeroRuns,
             MidiBuildInput* input)
{
    // The chord symbol is collected after the notes; its result marks whether this step starts at
    // a time point inside the measure.
    CollectSoundingNotes(context, cursor, set);
    const bool timePoint = CollectChordSymbol(context, cursor, set);
    MidiBuildStep& step = input->steps.emplace_back();
    step.tick = BuilderTime(cursor->tick);
    step.length = BuilderTime(cursor->length);
    step.tempo = cursor->tempo;
    // A beat is stored only with a nonzero tempo, so a step without a tempo carries neither.
    step.beat = cursor->tempo != 0 ? cursor->beatUnit : 0;
    step.timePoint = timePoint;
    step.timePointOffset = timePoint ? BuilderTime(cursor->timePointTickOffset) : 0;
    // A negative measure index reads entry 0; an index beyond the runs gives 1, meaning no
    // zero-length run follows.
    const size_t measure = static_cast<size_t>(std::max(0, cursor->measureIndex));
    step.zeroLengthRun = measure < zeroRuns.size() ? zeroRuns[measure] : 1;
    // Voices are copied in the voice set's order, which is the order of voiceInstruments.
    step.voices.resize(set->voices.size());
    for (size_t v = 0; v < set->voices.size(); ++v) {
        const std::vector<SoundingNote>& notes = set->voices[v].notes.notes;
        std::vector<MidiStepNote>& out = step.voices[v];
        out.reserve(notes.size());
        for (const SoundingNote& note : notes)
            out.push_back({note.pitch, note.velocity, note.duration});
    }
    for (const SoundingNote& note : set->chord.notes)
        step.chord.push_back(note.pitch);
}

} // namespace

void SetTempoDisplayHandler(TempoDisplayHandler handler)
{
    TempoDisplay() = std::move(handler);
}

void ShowTempoOnDisplay(uint16_t tempo, uint16_t beat)
{
    if (TempoDisplay())
        TempoDisplay()(tempo, beat);
}

// Silences the display for this object's lifetime: the handler is moved aside and put back by the
// destructor, so nested instances restore in turn.
QuietTempoDisplay::QuietTempoDisplay() : saved_(std::move(TempoDisplay()))
{
    TempoDisplay() = nullptr;
}

QuietTempoDisplay::~QuietTempoDisplay()
{
    TempoDisplay() = std::move(saved_);
}

void ComputeStartTempo(const ScoreContext* context, int* tempo, int* beat)
{
    // These defaults hold when there is no model or nothing better is found.
    int startBeat = kDefaultStartBeat;
    int startTempo = kDefaultStartTempo;
    if (context && context->model) {
        const ScoreModel& model = *context->model;
        CursorPtr cursor(NewScoreCursor(context));
        const int64_t start = cursor ? cursor->sourceTime : 0;
        const TimingSource* source = context->Source();
        const int column = source ? source->column : 0;
        const int64_t offset = source ? source->offset : 0;
        bool found = false;
        if (const RampList* list = model.TempoList()) {
            // Scans the tempo marks in list order, stopping at the first one beyond the measure
            // table or starting after the cursor's source time; the last usable mark at or before
            // it wins, and a mark exactly at it ends the scan.
            for (const RampItem& item : list->items) {
                if (item.start >= static_cast<uint32_t>(MeasureCount(model)))
                    break;
                const int64_t itemStart = offset + MeasureStart(model, column, static_cast<int>(item.start));
                if (itemStart > start)
                    break;
                // A mark without a beat or a tempo tells nothing, and a zero
                // tempo would stop the performance's clock.
                if (item.start != item.end || item.first == 0 || item.last == 0)
                    continue;
                startBeat = item.first;
                startTempo = item.last;
                found = true;
                if (itemStart == start)
                    break;
            }
        }
        // Without a usable mark the tempo is estimated from the whole run: the total ticks to the
        // end of the last element against the source time they span; the beat stays at its
        // default.
        if (!found && cursor) {
            // One walk to the end: a cursor that stands at the end adds the
            // last measure again when it is advanced once more.
            while (AdvanceCursor(context, kLevelMeasure, cursor.get(), cursor.get(), 0) == 1) {
            }
            startTempo = EstimatedTempo(cursor->tick + int64_t{cursor->length}, cursor->sourceTime - start);
        }
    }
    // The display takes only the low 16 bits of the tempo; the caller gets the full value.
    ShowTempoOnDisplay(static_cast<uint16_t>(startTempo & 0xFFFF), static_cast<uint16_t>(startBeat));
    if (tempo)
        *tempo = startTempo;
    if (beat)
        *beat = startBeat;
}

bool StaffPairRule(const ScoreModel& model, int tabPlayback)
{
    // An explicit tab playback setting decides; otherwise a model of version 0.0 or 0.1 gives
    // false and any later version gives true.
    switch (tabPlayback) {
    case kTabPlaybackFromNotation:
        return true;
    case kTabPlaybackFromTab:
        return false;
    default:
        return model.majorVersion != 0 || model.minorVersion > 1;
    }
}

bool CollectMidiBuildInput(const ScoreContext* context, uint32_t voiceMask, bool allVoices, bool otherInstruments,
                           const MidiGenerationSettings& options, MidiBuildInput* input)
{
    if (!context || !context->model || !input)
        return false;
    const ScoreModel& model = *context->model;
    CursorPtr cursor(NewScoreCursor(context));
    VoiceSetPtr set(CreateVoiceSet(&model, voiceMask, otherInstruments, StaffPairRule(model, options.tabPlayback)));
    // On any early return *input is left as it was; it is cleared only once the cursor and the
    // voice set exist.
    if (!cursor || !set)
        return false;

    *input = MidiBuildInput();
    input->voiceMask = voiceMask;
    input->allVoices = allVoices;
    // voiceInstruments lists each voice's part in voice set order, matching the voices of every
    // step.
    for (const VoiceEntry& entry : set->voices)
        input->voiceInstruments.push_back(entry.partIndex);

    // Chord changes inside a measure are steps of their own only when chords
    // may be strummed.
    ResetScoreCursor(context, cursor.get());
    cursor->followTimePoints = options.guitarChords != kGuitarChordsNever;
    cursor->nextTimePoint = cursor->followTimePoints ? FirstTimePointOf(model, cursor->measureIndex) : 0;
    InitVoiceSet(&model, set.get());
    const std::vector<int> zeroRuns = ZeroLengthRuns(model);
    // The first bar ends where the layout shows the next measure number:
    // a bar may be stored as several steps, one per onset.
    const int firstNumber = PositionMeasureNumber(cursor->position);
    const int64_t firstTick = cursor->tick;
    bool barFound = false;
    // A do-while, so the starting position becomes the first step before the cursor moves; the
    // walk goes on while AdvanceCursor returns 1.
    do {
        // For example, steps at ticks 0 and 48 in measure 1 and at 96 in measure 2 give 96; the
        // tick test skips positions that share the start's tick.
        if (!barFound && cursor->tick > firstTick && PositionMeasureNumber(cursor->position) != firstNumber) {
            input->firstMeasureTicks = BuilderTime(cursor->tick - firstTick);
            barFound = true;
        }
        AddStep(context, cursor.get(), set.get(), zeroRuns, input);
    } while (AdvanceCursor(context, kLevelElement, cursor.get(), cursor.get(), 0) == 1);
    // With no later measure number the first bar spans the whole walk: steps at ticks 0, 24 and 48
    // of one measure give 48.
    if (!barFound)
        input->firstMeasureTicks = BuilderTime(cursor->tick - firstTick);
    return true;
}

int32_t MidiSequenceBuilder::Build(MidiDataWriter& writer, ScoreContext* context, uint32_t voiceMask, bool allVoices,
                                   bool otherInstruments)
{
    // Every failure path discards the writer's output and returns 0.
    if (!context || !context->model) {
        writer.Discard();
        return 0;
    }
    ScoreModel& model = *context->model;
    EventTable& table = ModelState(model).eventTable;
    const int64_t savedMask = context->voiceMask;
    // The event table is widened only when every voice is wanted and the context restricts voices;
    // the context's mask is restored afterwards.
    const bool widenTable = allVoices && savedMask > 0;
    const PartInstrumentTable* given = instruments_;
    PartInstrumentTable scoreInstruments;
    int32_t result = 0;
    try {
        bool ready = true;
        if (widenTable) {
            const int level = table.level >= 0 ? table.level : kLevelNote;
            ready = BuildEventTable(table.chordItems || table.level < 0, level, table, 0, model) >= 0;
        }
        MidiBuildInput input;
        ready = ready && CollectMidiBuildInput(context, voiceMask, allVoices, otherInstruments, settings_.Edited(), &input);
        if (ready) {
            ComputeStartTempo(context, &input.startTempo, &input.startBeat);
            // Without a document that filled the table every part would fall
            // back to one program: the score's own programs serve instead.
            if (instruments_->Count() == 0 && !model.programs.empty()) {
                scoreInstruments.SetInstruments(model.programs);
                scoreInstruments.SetMidiSettings(&settings_);
                instruments_ = &scoreInstruments;
            }
            bool chordPoints = false;
            result = Build(writer, input, &chordPoints);
            // The context records whether the build used chord points.
            context->chordPoint = chordPoints;
        } else {
            writer.Discard();
        }
    } catch (const std::bad_alloc&) {
        // On an allocation failure the writer pointer is cleared and its output discarded; the
        // result is 0.
        writer_ = nullptr;
        writer.Discard();
        result = 0;
    }
    // Runs after success, failure and bad_alloc alike, so the caller's table and the context's
    // mask come back on every path that reaches here.
    instruments_ = given;
    if (widenTable)
        SetVoiceMask(context, savedMask);
    return result;
}

int32_t MidiFile::WriteScore(MidiFile& file, ScoreContext* context, uint32_t voiceMask, bool allVoices,
                             bool otherInstruments, const PropPageMIDI& settings, const PartInstrumentTable& instruments)
{
    // A builder made for this one write, reading the given settings and table.
    MidiSequenceBuilder builder(settings, instruments);
    return builder.Build(file, context, voiceMask, allVoices, otherInstruments);
}

} // namespace playback
