// The two passes of a MIDI build over the steps of a score walk: counting
// (tempo changes, chords, polyphony, end time), then writing every note with
// its channel, length, grace-note lead and strum.
#include "playback/midi_sequence_builder.h"

#include "playback/midi_settings.h"
#include "playback/midi_timing.h"
#include "playback/part_instruments.h"
#include "playback/performers.h"

#include <algorithm>

namespace playback {

namespace {

// These pitches are markers, not notes: MainPass handles each one apart, and the counting pass
// uses them only to set or clear the strummed-chords flag.
bool IsSpecialPitch(int pitch)
{
    return pitch == kRhythmSlashPitch || pitch == kUnpitchedPitch || pitch == kSilentPitch;
}

// Notes shorter than this many ticks are not counted as sounding together.
constexpr int kCountedOverlap = 3;
// Ticks added after the end of the last step to get the build's end time.
constexpr int32_t kEndMargin = 12;

} // namespace

// Brings the builder back to its state after construction, with `voices` fresh parts. The sentinel
// is queued again after Clear because TakeNoteOffs relies on it.
void MidiSequenceBuilder::Reset(size_t voices)
{
    tempo_ = 0;
    pendingTempo_ = 0;
    pendingBeat_ = 0;
    lastTempoProduct_ = 0;
    strum_ = StrumState();
    chordPart_ = -1;
    guitarParts_ = 0;
    channelsTaken_ = 0;
    nextChannel_ = 0;
    noteOffs_.Clear();
    noteOffs_.ScriptAt(kTimelineLastTime).Append(CStop());
    parts_.assign(voices, MidiPart());
    voiceCount_ = voices;
    writer_ = nullptr;
    lastWritten_ = 0;
}

// MainPass starts no chord-part strum while any guitar part still has a counted note sounding.
bool MidiSequenceBuilder::AnyGuitarSounding() const
{
    return std::any_of(parts_.begin(), parts_.end(),
                       [](const MidiPart& part) { return (part.flags & kPartGuitar) && part.sounding > 0; });
}

bool MidiSequenceBuilder::AdvanceTo(int32_t time)
{
    if (!writer_)
        return false;
    // Never moves time backwards.
    time = std::max(time, lastWritten_);
    if (!writer_->AdvanceTo(time))
        return false;
    lastWritten_ = time;
    return true;
}

// Only a step of length 0 can lead. In a single-voice build, a first note that has a duration is
// not treated as a grace note.
int32_t MidiSequenceBuilder::GraceLead(const MidiBuildInput& input, size_t index, int32_t previousTime) const
{
    const MidiBuildStep& step = input.steps[index];
    if (step.length != 0)
        return 0;
    if (voiceCount_ < 2 && !step.voices.empty() && !step.voices[0].empty() && step.voices[0][0].duration != 0)
        return 0;
    int64_t lead = GraceLeadTicks(int64_t{step.tick} - previousTime, tempo_, settings_.Edited().grace,
                                  std::max(step.zeroLengthRun, 1));
    // Capped at the step's tick, so an anticipated time never drops below 0.
    return static_cast<int32_t>(std::min<int64_t>(lead, step.tick > 0 ? step.tick : 0));
}

// Runs with nothing written (output false), to measure each part's polyphony, the tempo changes,
// whether chords occur and the end time. changes starts at 1 for the start tempo.
int32_t MidiSequenceBuilder::CountPass(const MidiBuildInput& input, int* tempoChanges, bool* hasChords)
{
    const bool chordsWanted = settings_.Edited().guitarChords != kGuitarChordsNever;
    int changes = 1;
    int lastTempo = 0, lastBeat = 0;
    bool chords = false;
    int64_t previous = INT64_MIN;
    const MidiBuildStep* last = nullptr;
    for (const MidiBuildStep& step : input.steps) {
        if (step.timePoint)
            continue;   // the counting walk does not stop at chord changes inside a measure
        const int32_t t = step.tick;
        if (step.tempo != 0 && (step.tempo != lastTempo || step.beat != lastBeat)) {
            ++changes;
            lastTempo = step.tempo;
            lastBeat = step.beat;
        }
        if (chordsWanted && !step.chord.empty())
            chords = true;
        FlushNoteOffs(t, false);
        const size_t voices = std::min(step.voices.size(), voiceCount_);
        for (size_t m = 0; m < voices; ++m) {
            MidiPart& part = parts_[m];
            for (const MidiStepNote& note : step.voices[m]) {
                if (note.pitch == kRhythmSlashPitch) {
                    part.flags |= kPartStrummedChords;
                } else if (note.pitch == kUnpitchedPitch || note.pitch == kSilentPitch) {
                    part.flags &= ~kPartStrummedChords;
                } else if (note.duration > kCountedOverlap && previous < t) {
                    QueueNoteOff(static_cast<int32_t>(std::min<int64_t>(int64_t{t} + note.duration - kCountedOverlap,
                                                                       INT32_MAX)),
                                 note.pitch, static_cast<int>(m), t);
                    ++part.sounding;
                    part.polyphony = std::max(part.polyphony, part.sounding);
                }
            }
        }
        previous = t;
        last = &step;
    }
    // Empties the queue down to its sentinel and zeroes every count, so the main pass starts with
    // nothing sounding.
    FlushNoteOffs(kTimelineLastTime - 1, false);
    for (MidiPart& part : parts_)
        part.sounding = 0;
    *tempoChanges = changes;
    *hasChords = chords;
    // A build with no steps ends at 12.
    int64_t end = last ? int64_t{last->tick} + last->length + kEndMargin : kEndMargin;
    return static_cast<int32_t>(std::clamp<int64_t>(end, 0, kTimelineLastTime - 1));
}

// Finds the first later step at or after target, skipping time points, where this voice has notes.
// previous is the tick of the step just before it, starting with the tick of step `from`.
MidiSequenceBuilder::NoteEnd MidiSequenceBuilder::FindNoteEnd(const MidiBuildInput& input, size_t from,
                                                              int32_t target, size_t voice) const
{
    NoteEnd end;
    int32_t previous = input.steps[from].tick;
    for (size_t j = from + 1; j < input.steps.size(); ++j) {
        const MidiBuildStep& step = input.steps[j];
        if (step.timePoint)
            continue;
        if (step.tick >= target && voice < step.voices.size() && !step.voices[voice].empty()) {
            end.found = true;
            end.time = step.tick;
            end.previous = previous;
            end.index = j;
            return end;
        }
        previous = step.tick;
    }
    return end;
}

bool MidiSequenceBuilder::MainPass(const MidiBuildInput& input, bool hasChords, int32_t endTime, bool* chordPoints)
{
    const auto& options = settings_.Edited();
    const bool followTimePoints = options.guitarChords != kGuitarChordsNever;
    for (size_t i = 0; i < input.steps.size(); ++i) {
        const MidiBuildStep& step = input.steps[i];
        // Chord changes inside measures are followed only when chords can be played at all.
        if (step.timePoint && !followTimePoints)
            continue;
        int32_t stepTime = step.tick;
        int32_t lead = GraceLead(input, i, lastWritten_);
        int32_t t = stepTime - lead;
        bool chordPoint = false;
        // Time points and new chords are taken only on a step that is not anticipated. The
        // previous strum is released before the new chord's notes replace it.
        if (lead == 0 && hasChords) {
            if (step.timePoint) {
                stepTime += step.timePointOffset;
                t += step.timePointOffset;
                chordPoint = true;
            }
            if (!step.chord.empty()) {
                if (!FlushStrum(t))
                    return false;
                SetStrumNotes(step.chord);
            }
        }
        if (step.tempo != 0)
            SetPendingTempo(step.tempo, step.beat);

        bool guitarEvent = false;
        const size_t voices = std::min(step.voices.size(), voiceCount_);
        for (size_t m = 0; m < voices; ++m) {
            const MidiPart& part = parts_[m];
            const int partIndex = static_cast<int>(m);
            for (const MidiStepNote& note : step.voices[m]) {
                const int velocity = ClampVelocity(note.velocity);
                if (part.flags & kPartGuitar)
                    guitarEvent = true;
                if (IsSpecialPitch(note.pitch)) {
                    // Catches up to just before t first, so due strum notes and note-offs go out
                    // in order.
                    if (t > 0 && !Emit(t - 1, 0, 0, 0, 0))
                        return false;
                    if (note.pitch == kRhythmSlashPitch) {
                        StrumStart(part.channel, partIndex, t, velocity, note.duration);
                    } else if (note.pitch == kUnpitchedPitch) {
                        // The unpitched note is released like any other note.
                        int32_t length = note.duration <= 1 ? part.shortLength : note.duration;
                        int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{t} + length, endTime));
                        if (!PlayUnpitched(t, velocity, end))
                            return false;
                    } else if (!HasPendingTempo() && !AdvanceTo(t)) {
                        return false;
                    }
                    if (!WritePendingTempo(t))
                        return false;
                    continue;
                }
                int64_t length = 0;
                if (t == stepTime) {
                    // Example of shortening: at t = 0 with length 48, a next note of the voice at
                    // 47 gives 47 when touching notes are shortened. A next grace lead of 10
                    // before a step at 96 cuts a length of 100 to 86.
                    length = note.duration == 1 ? part.shortLength : note.duration;
                    NoteEnd next = FindNoteEnd(input, i, static_cast<int32_t>(std::min<int64_t>(
                                                             int64_t{t} + length - 1, INT32_MAX)),
                                               m);
                    if (next.found) {
                        if (next.time == t + length - 1 && length > 1 && (part.flags & kPartShortenTouching))
                            --length;
                        // A note that runs into the grace notes before the voice's
                        // next step ends where they begin.
                        int32_t nextLead = GraceLead(input, next.index, next.previous);
                        if (nextLead > 0 && t + length > int64_t{next.time} - nextLead)
                            length = int64_t{next.time} - nextLead - t;
                    }
                } else {
                    // An anticipated grace note; in a score of several voices a
                    // voice's notes with a duration are not anticipated.
                    if (note.duration != 0 && voiceCount_ > 1)
                        break;
                    // The anticipated note lasts at least until the step's own time.
                    length = std::max<int64_t>(note.duration, stepTime - t);
                }
                int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{t} + length, endTime));
                if (!PlayNote(partIndex, t, note.pitch, velocity, end))
                    return false;
            }
        }

        // A chord-part strum starts only in a build of every voice (mask 0) or with allVoices,
        // when no guitar note was at the step, and only when the step is not anticipated and no
        // guitar part is sounding.
        const bool strumAllowed = input.voiceMask == 0 || input.allVoices;
        if (!step.chord.empty() && chordPart_ >= 0 && followTimePoints && !guitarEvent && strumAllowed) {
            if (!FlushStrum(t))
                return false;
            if (t == stepTime && !AnyGuitarSounding()) {
                StrumBegin(parts_[static_cast<size_t>(chordPart_)].channel, t);
                if (chordPoint && chordPoints)
                    *chordPoints = true;
            }
        }
    }
    return true;
}

// The counting pass runs before Begin because the writer needs the number of tempo changes.
// SetUpParts runs after it because it keeps the counted polyphony and flags.
int32_t MidiSequenceBuilder::Build(MidiDataWriter& writer, const MidiBuildInput& input, bool* chordPoints)
{
    if (chordPoints)
        *chordPoints = false;
    Reset(input.voiceInstruments.size());
    int tempoChanges = 1;
    bool hasChords = false;
    const int32_t endTime = CountPass(input, &tempoChanges, &hasChords);

    if (!Begin(writer, tempoChanges, static_cast<int>(voiceCount_)))
        return 0;
    int startTempo = input.startTempo;
    if (input.startTempo > 0 && input.startBeat > 0) {
        // The first measure of music tells how many beats a measure holds.
        int numerator = 1;
        // For example, a first measure of 192 ticks at a beat of 48 gives 4 beats. Without that
        // length, the first step with a length is used, and the result is at least 1.
        if (input.firstMeasureTicks > 0) {
            numerator = std::max(1, input.firstMeasureTicks / input.startBeat);
        } else {
            for (const MidiBuildStep& step : input.steps) {
                if (!step.timePoint && step.length > 0) {
                    numerator = std::max(1, step.length / input.startBeat);
                    break;
                }
            }
        }
        if (!writer.TimeSignature(numerator, input.startBeat, 0) ||
            !SetTempo(input.startTempo, input.startBeat, 0)) {
            Fail();
            return 0;
        }
    } else {
        // With no start tempo, the parts' short lengths are set up at 80, the default start tempo.
        startTempo = 80;
    }

    std::vector<VoiceInstrument> voices;
    voices.reserve(input.voiceInstruments.size());
    for (int instrument : input.voiceInstruments)
        voices.push_back({instrument});
    SetUpParts(voices, startTempo);
    ChooseChordPart(hasChords);
    if (!WriteStartEvents() || !MainPass(input, hasChords, endTime, chordPoints)) {
        Fail();
        return 0;
    }
    return Close(endTime);
}

} // namespace playback
