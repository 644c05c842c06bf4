// The output stage of the MIDI sequence builder: parts and channels, tempo,
// the note-off queue, strums and the closing of a build.
#include "playback/midi_sequence_builder.h"

#include "playback/midi_settings.h"
#include "playback/midi_timing.h"
#include "playback/part_instruments.h"
#include "playback/performers.h"

#include <algorithm>

namespace playback {

namespace {

// Melodic channels: 0-8, then 10-15; the percussion channel is never given out.
constexpr int kMelodicChannels = kMidiChannels - 1;
// A consumed prefix of the note-off queue is forgotten once it is this long.
constexpr int32_t kQueueCompactThreshold = 1024;

// Every write goes at LaterOf(requested, lastWritten_), so the output never steps back in time
// even when an event is asked for earlier.
int32_t LaterOf(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

// Keeps a derived time within 0 to kTimelineLastTime - 1, so no queued entry reaches the
// sentinel's slot and an int64 sum such as time + length cannot wrap.
int32_t BeforeSentinel(int64_t time)
{
    return static_cast<int32_t>(std::clamp<int64_t>(time, 0, kTimelineLastTime - 1));
}

} // namespace

// The closing CStop at kTimelineLastTime is the queue's sentinel: TakeNoteOffs stops one script
// short of the end and so relies on it staying the last entry. Reset queues it again for every
// build.
MidiSequenceBuilder::MidiSequenceBuilder(const PropPageMIDI& settings, const PartInstrumentTable& instruments)
    : settings_(settings), instruments_(&instruments)
{
    noteOffs_.ScriptAt(kTimelineLastTime).Append(CStop());
}

// Restarts the written time at 0. If the writer refuses to begin, Fail discards and clears
// writer_, so every later write call returns false.
bool MidiSequenceBuilder::Begin(MidiDataWriter& writer, int tempoChanges, int voices)
{
    writer_ = &writer;
    lastWritten_ = 0;
    if (!writer_->Begin(tempoChanges, voices)) {
        Fail();
        return false;
    }
    return true;
}

// Hands out channels in rising order. The call that would get the percussion channel takes the
// next one instead. After kMelodicChannels channels it returns -1, and callers treat that as out
// of channels.
int MidiSequenceBuilder::NextFreeChannel()
{
    if (channelsTaken_ >= kMelodicChannels)
        return -1;
    int channel = nextChannel_++;
    if (channel == kMidiPercussionChannel)
        channel = nextChannel_++;
    ++channelsTaken_;
    return channel;
}

// Must follow the counting pass on the same parts_: resize keeps the existing entries, so their
// polyphony and the strummed-chords bit survive while the rest is set up here again.
void MidiSequenceBuilder::SetUpParts(std::span<const VoiceInstrument> voices, int64_t startTempo)
{
    const size_t n = voices.size();
    parts_.resize(n);
    voiceCount_ = n;
    chordPart_ = -1;
    guitarParts_ = 0;
    channelsTaken_ = 0;
    nextChannel_ = 0;
    std::vector<int> classes(n, kInstrumentOther);
    // The number of parts that cannot get a channel of their own; for example 17 voices and 15
    // melodic channels give 2.
    int mustShare = n > static_cast<size_t>(kMelodicChannels) ? static_cast<int>(n) - kMelodicChannels : 0;

    for (size_t i = 0; i < n; ++i) {
        MidiPart& part = parts_[i];
        int instrumentClass = kInstrumentOther;
        int transposition = 0;
        part.program = instruments_->AssignProgram(voices[i].instrumentNumber, &instrumentClass, &transposition, false);
        part.transposition = transposition;
        part.shortLength = ShortNoteTicks(part.program, startTempo);
        part.flags &= kPartStrummedChords;   // what the counting pass found
        classes[i] = instrumentClass;

        // A drum part takes no melodic channel and never lends one, because lendsTo excludes the
        // drum class recorded in classes.
        if (instrumentClass == kInstrumentDrums) {
            if (mustShare > kMelodicChannels)
                --mustShare;
            // Every drum part plays on the percussion channel, never on a
            // melodic part's channel that happens to use the same program,
            // and no transposition reaches it.
            part.channel = kMidiPercussionChannel;
            part.transposition = 0;
            continue;
        }
        if (instrumentClass == kInstrumentGuitar) {
            ++guitarParts_;
            if (chordPart_ < 0)
                chordPart_ = static_cast<int>(i);
            part.flags |= kPartGuitar;
            // A guitar whose chords are strummed from rhythm slashes is counted as six notes at
            // once, whatever the counting pass measured.
            if (part.flags & kPartStrummedChords)
                part.polyphony = std::max(part.polyphony, 6);
        }
        // A part that already borrows never lends, so a shared channel always belongs to a part
        // that took it by NextFreeChannel or the channel-0 fallback.
        auto lendsTo = [&](size_t j) {
            return classes[j] != kInstrumentDrums && (parts_[j].flags & kPartSharingMask) != kPartBorrowsChannel;
        };
        int lender = -1;
        // While sharing is still needed, an earlier part with the same program is reused before a
        // free channel is taken. Each such match lowers mustShare, which saves free channels for
        // other programs.
        if (mustShare > 0) {
            for (size_t j = 0; j < i && lender < 0; ++j) {
                if (lendsTo(j) && parts_[j].program == part.program)
                    lender = static_cast<int>(j);
            }
        }
        if (lender < 0) {
            part.channel = NextFreeChannel();
            if (part.channel >= 0)
                continue;
            // Out of channels: play with the earlier part of the nearest program.
            int distance = 0;
            // Picks the smallest program distance; the strict < keeps the earliest part on a tie.
            for (size_t j = 0; j < i; ++j) {
                int d = std::abs(parts_[j].program - part.program);
                if (lendsTo(j) && (lender < 0 || d < distance)) {
                    lender = static_cast<int>(j);
                    distance = d;
                }
            }
            if (lender < 0) {   // cannot happen with 15 channels given out, but stay valid
                part.channel = 0;
                continue;
            }
        } else {
            --mustShare;
        }
        // The borrower plays on the owner's channel, and WriteStartEvents sends no program change
        // for a borrower, so the owner's program sounds for both parts.
        MidiPart& owner = parts_[static_cast<size_t>(lender)];
        owner.flags = (owner.flags & ~kPartSharingMask) | kPartLendsChannel;
        part.flags = (part.flags & ~kPartSharingMask) | kPartBorrowsChannel;
        part.channel = owner.channel;
    }
}

// No chord part when there are no chords, when any voice is a guitar (it plays the chords) or when
// all channels are taken. With the if-guitar-or-leadsheet choice only a single voice of at most
// two notes at once gets one. Call after SetUpParts, whose counters this reads.
bool MidiSequenceBuilder::ChooseChordPart(bool scoreHasChords)
{
    const auto& options = settings_.Edited();
    if (!scoreHasChords || guitarParts_ > 0 || channelsTaken_ >= kMelodicChannels)
        return false;
    bool wanted = options.guitarChords == kGuitarChordsAlways ||
        (options.guitarChords == kGuitarChordsIfGuitarOrLeadsheet && voiceCount_ == 1 && parts_[0].polyphony <= 2);
    if (!wanted)
        return false;
    MidiPart chords;
    // Cannot be -1 here, because channelsTaken_ was checked above.
    chords.channel = NextFreeChannel();
    chords.program = kNylonGuitarProgram;
    chords.shortLength = 1;
    // Appended after the voice parts, so its index is at least voiceCount_; WriteStartEvents tells
    // the separate chord part apart by that.
    chordPart_ = static_cast<int>(parts_.size());
    parts_.push_back(chords);
    return true;
}

bool MidiSequenceBuilder::WriteStartEvents()
{
    const auto& options = settings_.Edited();
    for (size_t i = 0; i < voiceCount_; ++i) {
        MidiPart& part = parts_[i];
        // Mono mode goes only to a part whose counted polyphony is exactly 2. Shortening of
        // touching notes goes to a part that is not mono, and only when overlap legato is off.
        if (options.monoLegato && part.polyphony == 2) {
            part.flags |= kPartMono;
            if (!Emit(0, kMidiControlChange, part.channel, kMonoModeController, 1))
                return false;
        } else if (!options.overlapLegato) {
            part.flags |= kPartShortenTouching;
        }
    }
    for (size_t i = 0; i < voiceCount_; ++i) {
        const MidiPart& part = parts_[i];
        // A program outside the General MIDI range, such as a negative one, sends no program
        // change.
        if ((part.flags & kPartSharingMask) == kPartBorrowsChannel || part.program < 0 ||
            part.program >= kGeneralMidiPrograms)
            continue;
        if (!Emit(0, kMidiProgramChange, part.channel, part.program, 0))
            return false;
    }
    // Only a separate chord part added by ChooseChordPart gets this program; a guitar voice that
    // plays chords already had its own program change above.
    if (chordPart_ >= 0 && static_cast<size_t>(chordPart_) >= voiceCount_) {
        int program = instruments_->ChordProgram();
        if (program < 0 || program >= kGeneralMidiPrograms)
            program = kNylonGuitarProgram;
        if (!Emit(0, kMidiProgramChange, parts_[static_cast<size_t>(chordPart_)].channel, program, 0))
            return false;
    }
    return true;
}

// The first positive tempo after Reset is always written, since tempo_ starts at 0. After that a
// change is written only when the quarter notes per minute differ.
bool MidiSequenceBuilder::SetTempo(int tempo, int beat, int32_t time)
{
    if (!writer_)
        return false;
    if (tempo <= 0 || beat <= 0)
        return true;   // no tempo to follow; the current one stays
    // The quarter-note rate depends only on this product, so 120 at beat 24 and 60 at beat 48
    // (both 2880) give the same rate and the second writes nothing.
    int64_t product = int64_t{tempo} * beat;
    lastTempoProduct_ = product;
    int64_t quarters = QuarterNotesPerMinute(product);
    if (quarters == tempo_)
        return true;
    tempo_ = static_cast<int32_t>(std::min<int64_t>(quarters, INT32_MAX));
    auto microseconds = MicrosecondsPerQuarter(product);
    time = LaterOf(time, lastWritten_);
    if (!writer_->Tempo(*microseconds, time))
        return false;
    lastWritten_ = time;
    return true;
}

// A tempo of 0 means none is pending. Emit writes a pending tempo just before the next real event,
// at that event's time.
void MidiSequenceBuilder::SetPendingTempo(int tempo, int beat)
{
    pendingTempo_ = tempo;
    pendingBeat_ = beat;
}

bool MidiSequenceBuilder::WritePendingTempo(int32_t time)
{
    if (pendingTempo_ == 0)
        return true;
    bool written = SetTempo(pendingTempo_, pendingBeat_, time);
    // Cleared whether or not a change was written, or the write failed.
    pendingTempo_ = 0;
    pendingBeat_ = 0;
    return written;
}

// Keeps the output in order: strum notes due by time, then note-offs due by time. Status 0 stops
// there and is used only to catch up to a time. Otherwise the pending tempo and then the event
// follow.
bool MidiSequenceBuilder::Emit(int32_t time, int status, int channel, int data1, int data2)
{
    if (!writer_)
        return false;
    if (!StrumAdvance(time) || !FlushNoteOffs(time, true))
        return false;
    if (status == 0)
        return true;
    if (!WritePendingTempo(time))
        return false;
    time = LaterOf(time, lastWritten_);
    if (!writer_->ChannelEvent(time, status, channel, data1, data2))
        return false;
    lastWritten_ = time;
    return true;
}

// The unpitched pseudo-part maps to the percussion channel. An unknown part gives -1, so its
// note-off is taken from the queue but not written.
int MidiSequenceBuilder::ChannelOfNoteOff(int part) const
{
    if (part == kPercussionNoteOffPart)
        return kMidiPercussionChannel;
    if (part >= 0 && static_cast<size_t>(part) < parts_.size())
        return parts_[static_cast<size_t>(part)].channel;
    return -1;
}

bool MidiSequenceBuilder::FlushNoteOffs(int32_t to, bool output, int32_t* lastTaken)
{
    return TakeNoteOffs(to, output, lastTaken, INT32_MAX);
}

// Each note-off taken lowers its part's sounding count, even when nothing is written; the counting
// pass measures polyphony that way. After a failed write it goes on consuming but stops writing,
// and returns false. A note-off is written as a note-on with velocity 0, at most at latest and at
// least at lastWritten_.
bool MidiSequenceBuilder::TakeNoteOffs(int32_t to, bool output, int32_t* lastTaken, int32_t latest)
{
    bool written = true;
    // Everything still queued at or before `to` is due, also a note-off that
    // fell due exactly at the last written time; the closing sentinel stays.
    while (noteOffs_.LowerBound() < noteOffs_.Count() - 1) {
        CScript& script = noteOffs_.At(noteOffs_.LowerBound());
        if (script.Time() > to)
            break;
        script.Rewind();
        while (!script.IsAtEnd()) {
            CPerformer* performer = ReadPerformer(script);
            if (!performer || performer->GetOpcode() != kOpNoteOff)
                continue;
            auto* noteOff = static_cast<CNoteOff*>(performer);
            int part = noteOff->Part();
            if (part >= 0 && static_cast<size_t>(part) < parts_.size() && parts_[static_cast<size_t>(part)].sounding > 0)
                --parts_[static_cast<size_t>(part)].sounding;
            int channel = ChannelOfNoteOff(part);
            if (output && written && channel >= 0) {
                int32_t time = LaterOf(std::min(script.Time(), latest), lastWritten_);
                written = writer_ && writer_->ChannelEvent(time, kMidiNoteOn, channel, noteOff->Note(), 0);
                if (written)
                    lastWritten_ = time;
            }
        }
        // The script's own time, not the time capped by latest.
        if (lastTaken)
            *lastTaken = script.Time();
        noteOffs_.DropConsumed();
    }
    // The consumed prefix is dropped only when it holds at least 1024 scripts and at least half
    // the queue.
    if (noteOffs_.LowerBound() >= kQueueCompactThreshold && noteOffs_.LowerBound() * 2 >= noteOffs_.Count())
        noteOffs_.Compact();
    return written;
}

void MidiSequenceBuilder::QueueNoteOff(int32_t time, int note, int part, int32_t noteOnTime)
{
    // A note never ends before it sounds, nor on the queue's sentinel.
    int32_t end = BeforeSentinel(std::max<int64_t>(time, int64_t{noteOnTime} + 1));
    noteOffs_.ScriptAt(end).Append(CNoteOff(note, part));
}

// A drum part on the percussion channel and an unknown part get no transposition. The sum is then
// folded into 0-127.
int MidiSequenceBuilder::SoundingNote(int part, int pitch) const
{
    int64_t transposition = 0;
    if (part >= 0 && static_cast<size_t>(part) < parts_.size() &&
        parts_[static_cast<size_t>(part)].channel != kMidiPercussionChannel)
        transposition = parts_[static_cast<size_t>(part)].transposition;
    return FoldNoteIntoMidiRange(int64_t{pitch} + transposition);
}

// An invalid part writes nothing and returns false, which fails the build. The sounding count
// rises before any write, and the queued note-off lowers it again.
bool MidiSequenceBuilder::PlayNote(int part, int32_t time, int pitch, int velocity, int32_t end)
{
    if (part < 0 || static_cast<size_t>(part) >= parts_.size())
        return false;
    MidiPart& midiPart = parts_[static_cast<size_t>(part)];
    int note = SoundingNote(part, pitch);
    ++midiPart.sounding;
    bool strumOnChannel = strum_.active && strum_.channel == midiPart.channel;
    for (const HeldNote& held : strum_.held)
        strumOnChannel = strumOnChannel || held.channel == midiPart.channel;
    // A guitar note on a channel with an active strum or held strum notes ends that strum first.
    // Strum notes already due by time still sound, held ones are released, and the rest of the
    // strum is dropped.
    if ((midiPart.flags & kPartGuitar) && strumOnChannel && !FlushStrum(time))
        return false;
    if (!Emit(time, kMidiNoteOn, midiPart.channel, note, ClampVelocity(velocity)))
        return false;
    QueueNoteOff(end, note, part, time);
    return true;
}

// The pseudo-part keeps this note out of every part's sounding count.
bool MidiSequenceBuilder::PlayUnpitched(int32_t time, int velocity, int32_t end)
{
    if (!Emit(time, kMidiNoteOn, kMidiPercussionChannel, kUnpitchedPercussionNote, ClampVelocity(velocity)))
        return false;
    QueueNoteOff(end, kUnpitchedPercussionNote, kPercussionNoteOffPart, time);
    return true;
}

// The held notes of the previous strum are left alone. MainPass releases them with FlushStrum
// before it calls this.
void MidiSequenceBuilder::SetStrumNotes(std::span<const uint8_t> notes)
{
    strum_.notes.clear();
    for (uint8_t note : notes)
        strum_.notes.push_back(static_cast<uint8_t>(FoldNoteIntoMidiRange(note)));
    strum_.position = 0;
    strum_.active = false;
}

// A strum of the chord part: endTime 0 keeps its notes held until FlushStrum. The strum stays
// inactive with no notes or no channel, which also covers a chord part that got no channel.
void MidiSequenceBuilder::StrumBegin(int channel, int32_t time)
{
    const auto& options = settings_.Edited();
    strum_.position = 0;
    strum_.channel = channel;
    strum_.part = chordPart_;
    strum_.time = time;
    strum_.velocity = ClampVelocity(options.strumLoudness);
    strum_.step = std::clamp(options.guitarStrum, 0, 10);
    strum_.endTime = 0;
    strum_.active = !strum_.notes.empty() && channel >= 0;
}

// A rhythm slash strums on the slash's part with the slash's velocity and releases the notes
// itself at time + length.
void MidiSequenceBuilder::StrumStart(int channel, int part, int32_t time, int velocity, int32_t length)
{
    StrumBegin(channel, time);
    strum_.part = part;
    strum_.velocity = ClampVelocity(velocity);
    // A rhythm slash before any chord has nothing to strum.
    if (strum_.notes.empty() || length <= 0) {
        strum_.step = 0;
        strum_.endTime = length > 0 ? BeforeSentinel(int64_t{time} + length) : 0;
        return;
    }
    // The strum spans about half the slash and is capped at 8 ticks between notes. For example, a
    // length of 48 with 4 notes gives 6, and a length of 240 with 3 notes gives 40, capped to 8.
    strum_.step = static_cast<int32_t>(std::min<int64_t>(length / (2 * static_cast<int64_t>(strum_.notes.size())), 8));
    strum_.endTime = BeforeSentinel(int64_t{time} + length);
}

// Plays the strum notes whose time has come, one by one, taking due note-offs before each one. It
// calls FlushNoteOffs rather than Emit, so it cannot re-enter itself. A step of 0 plays every note
// at one time.
bool MidiSequenceBuilder::StrumAdvance(int32_t time)
{
    while (strum_.active && strum_.time <= time) {
        if (!FlushNoteOffs(strum_.time, true))
            return false;
        int note = strum_.notes[strum_.position];
        int32_t at = LaterOf(strum_.time, lastWritten_);
        if (!writer_ || !writer_->ChannelEvent(at, kMidiNoteOn, strum_.channel, note, strum_.velocity))
            return false;
        lastWritten_ = at;
        // A slash strum queues its own note-offs and counts them as sounding. A chord-part strum
        // keeps its notes in held until FlushStrum.
        if (strum_.endTime != 0 && strum_.part >= 0) {
            QueueNoteOff(strum_.endTime, note, strum_.part, at);
            if (static_cast<size_t>(strum_.part) < parts_.size())
                ++parts_[static_cast<size_t>(strum_.part)].sounding;
        } else {
            strum_.held.push_back({static_cast<uint8_t>(strum_.channel), static_cast<uint8_t>(note)});
            strum_.played = strum_.held.size();
        }
        ++strum_.position;
        strum_.time = BeforeSentinel(int64_t{strum_.time} + strum_.step);
        if (strum_.position >= strum_.notes.size())
            strum_.active = false;
    }
    return true;
}

// Catches up to time first, so strum notes due by then still play. The strum then stops and every
// held note gets a velocity-0 note-on at time. The held list is cleared even after a failed write.
bool MidiSequenceBuilder::FlushStrum(int32_t time)
{
    if (!Emit(time, 0, 0, 0, 0))
        return false;
    strum_.active = false;
    bool written = true;
    for (const HeldNote& held : strum_.held) {
        int32_t at = LaterOf(time, lastWritten_);
        written = writer_ && writer_->ChannelEvent(at, kMidiNoteOn, held.channel, held.note, 0);
        if (!written)
            break;
        lastWritten_ = at;
    }
    strum_.held.clear();
    strum_.played = 0;
    return written;
}

// Returns 0 when an earlier step already failed. On success writer_ is cleared, so this builder
// writes nothing more until the next Begin.
int32_t MidiSequenceBuilder::Close(int32_t endTime)
{
    if (!writer_)
        return 0;
    // Everything up to the end, the chord notes still held, then every
    // remaining note-off, at the end at the latest; the queue's sentinel is
    // never taken, so the end of the track does not land near 2^31.
    bool ok = Emit(endTime, 0, 0, 0, 0) && FlushStrum(endTime) &&
        TakeNoteOffs(kTimelineLastTime - 1, true, nullptr, endTime);
    // End gets the last time written, which may lie before endTime.
    int32_t result = lastWritten_;
    ok = ok && writer_->End(result) && writer_->Finish();
    if (!ok) {
        Fail();
        return 0;
    }
    writer_ = nullptr;
    return result;
}

// Discards the writer's output. Clearing writer_ makes every later write call return false and
// makes Close return 0.
void MidiSequenceBuilder::Fail()
{
    if (writer_)
        writer_->Discard();
    writer_ = nullptr;
}

} // namespace playback
