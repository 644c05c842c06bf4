// The MIDI playback controller: performance rebuilds, note previews, the tuner.
#include "playback/midi_playback_controller.h"

#include "common/prompt.h"
#include "playback/midi_sequence_builder.h"
#include "playback/midi_stream.h"
#include "playback/preview_timer.h"
#include "platform/resources.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"

#include <algorithm>

namespace playback {

using score::ScoreContext;

namespace {

// Clamps the transposed note to 0–127: note 60 transposed by +80 gives 140, which is sent as 127.
uint8_t ClampNote(int note)
{
    return static_cast<uint8_t>(std::clamp(note, 0, 127));
}

// Zero for a null context or a voiceMask of zero or below; zero means no voice restriction here.
uint32_t VoiceMaskOf(const ScoreContext* context)
{
    return context && context->voiceMask > 0 ? static_cast<uint32_t>(context->voiceMask) : 0;
}

} // namespace

MidiPlaybackController::MidiPlaybackController(CMidiStream& stream, TimerService& timers, const PropPageMIDI& settings)
    : stream_(stream), timers_(timers), settings_(settings)
{
    instruments_.SetMidiSettings(&settings_);
    ResetState();
}

MidiPlaybackController::~MidiPlaybackController()
{
    StopAll();
    // Hands a document's table back so it no longer follows settings_ once the controller is gone.
    UseInstruments(nullptr);
}

void MidiPlaybackController::UseInstruments(PartInstrumentTable* table)
{
    // A table given back no longer follows settings that go with the controller.
    if (table_ != &instruments_)
        table_->SetMidiSettings(nullptr);
    table_ = table ? table : &instruments_;
    table_->SetMidiSettings(&settings_);
}

void MidiPlaybackController::SetTunerWindowFactory(std::function<std::unique_ptr<TunerWindow>()> factory)
{
    tunerFactory_ = std::move(factory);
}

void MidiPlaybackController::ResetState()
{
    items_.clear();
    count_ = next_ = nextRelease_ = 0;
    KillPreviewTimer();
    CloseTuner();
    previewVelocity_ = kDefaultPreviewVelocity;
    tunerVelocity_ = 0;
    previewTransposition_ = 0;
    playMode_ = kPlayAllInstruments;
    voiceMask_ = 0;
    contextId_ = 0;
    contextModel_ = nullptr;
    // 128 is outside the program range, so it marks the program as unknown and makes ResumeTuner
    // send one.
    channelPrograms_.fill(128);
}

void MidiPlaybackController::ResetPlayback()
{
    StopAll();
    stream_.Reset();
    ResetState();
}

bool MidiPlaybackController::PreparePerformance(int mode, ScoreContext* context)
{
    bool masked = voiceMask_ != 0 && playMode_ != kPlayAllInstruments;
    bool changed = false;
    if (mode != playMode_) {
        playMode_ = mode;
        changed = true;
    }
    uint32_t mask = VoiceMaskOf(context);
    if (mask != voiceMask_) {
        voiceMask_ = mask;
        changed = true;
    }
    // A mode or mask change forces a rebuild only when the old or the new request restricts
    // voices.
    if (changed && (masked || (mask != 0 && mode != kPlayAllInstruments)))
        stream_.Reset();
    // All instruments plays every voice, so the build drops the mask while voiceMask_ keeps it.
    if (mode == kPlayAllInstruments)
        mask = 0;
    // Another region, or the same region number of another score, is another performance.
    int id = context ? context->id : 0;
    const void* model = context ? context->model : nullptr;
    if (id != contextId_ || (context && model != contextModel_))
        stream_.Reset();
    bool ready = stream_.HoldsSequence();
    if (!ready && context && mode != kPlayNoMidi) {
        if (context->model)
            table_->FillIfEmpty(context->model->programs);
        // For example, all instruments with a context mask of 3 builds with mask 0 and allVoices
        // true; other instruments with a mask also needs every voice.
        bool allVoices = voiceMask_ != mask || (mask != 0 && mode == kPlayOtherInstruments);
        MidiSequenceBuilder builder(settings_, *table_);
        ready = builder.Build(stream_, context, mask, allVoices, mode == kPlayOtherInstruments) > 0;
    }
    if (ready) {
        contextId_ = id;
        contextModel_ = model;
        // The identity is stored only after success, so a failed build is tried again on the next
        // call.
        StopAll();
    }
    return ready;
}

bool MidiPlaybackController::Send(int status, int channel, int data1, int data2)
{
    int result = stream_.SendShortMsg(status, channel, data1, data2);
    if (result == platform::kMidiNoError)
        return true;
    std::string text = platform::MidiErrorText(result);
    if (text.size() > 256)
        text.resize(256);
    common::ShowMessage(
        text, platform::ResourceText(platform::kIdsMidiPlayerProblem), common::kMbOk | common::kMbIconInformation);
    return false;
}

bool MidiPlaybackController::PlayNotes(const PreviewNoteList& list, bool sustain, int mode, int delayMs,
                                       bool defaultProgram)
{
    // A running preview is cut short: lowering count_ drops its unplayed notes, and its sounding
    // notes are released.
    if (count_ > 0) {
        count_ = next_;
        StopPreview();
    }
    // A note played while the tuner is open only pauses the tuner's tone.
    tunerPaused_ = tuner_ != nullptr && mode != kPreviewRepeat;
    sustain_ = sustain;
    mode_ = mode;
    delay_ = delayMs;
    velocity_ = mode == kPreviewRepeat ? tunerVelocity_ : previewVelocity_;
    // defaultProgram uses program 0; otherwise the table picks the part's program and may change
    // previewTransposition_, which shifts every note below.
    int program = defaultProgram
        ? 0
        : table_->AssignProgram(list.instrument, nullptr, &previewTransposition_, (list.flags & kPreviewAtPitch) != 0);
    if (program < kGeneralMidiPrograms) {
        if (!Send(kMidiProgramChange, kPreviewChannel, program, 0))
            return false;
        channelPrograms_[kPreviewChannel] = static_cast<uint8_t>(program);
    }
    // A program of kGeneralMidiPrograms or above gets no program change and sounds on the
    // percussion channel.
    uint8_t channel = program >= kGeneralMidiPrograms ? kMidiPercussionChannel : kPreviewChannel;
    items_.clear();
    for (const PreviewNote& note : list.notes)
        items_.push_back({ClampNote(note.note + previewTransposition_), channel, note.delayMs});
    count_ = items_.size();
    next_ = nextRelease_ = 0;
    closing_ = false;
    // The instrument's minimum sounding time plus 200 ms, waited after the last note when the mode
    // holds or repeats.
    holdTime_ = InstrumentDataFor(program).minimumMs + kPreviewHoldExtraMs;
    PlayNext();
    return count_ > 0;
}

void MidiPlaybackController::PlayNext()
{
    // Notes go out in a burst until one has a wait; a delay_ of -1 takes each note's own delayMs.
    uint32_t wait = 0;
    bool playedAny = false;
    while (next_ < count_) {
        const Item& item = items_[next_];
        if (!Send(kMidiNoteOn, item.channel, item.note, velocity_)) {
            count_ = next_;
            break;
        }
        ++next_;
        playedAny = true;
        wait = delay_ == -1 ? item.delayMs : static_cast<uint32_t>(delay_);
        if (wait != 0)
            break;
    }
    if (playedAny)
        lastNoteTime_ = timers_.NowMilliseconds();
    // After the last note, once mode sets no timer, so the notes sound until EndPreview; other
    // modes without a wait hold for holdTime_, as a chord with delay_ 0 does.
    if (playedAny && next_ >= count_) {
        if (mode_ == kPreviewOnce)
            wait = 0;
        else if (wait == 0)
            wait = holdTime_;
    }
    if (wait != 0)
        SetPreviewTimer(wait);
    else
        KillPreviewTimer();
}

void MidiPlaybackController::ReleaseSounding()
{
    // Note-ons with velocity 0 act as note-offs for every played note not yet released; send
    // errors are ignored here.
    for (; nextRelease_ < next_ && nextRelease_ < items_.size(); ++nextRelease_) {
        const Item& item = items_[nextRelease_];
        stream_.SendShortMsg(kMidiNoteOn, item.channel, item.note, 0);
    }
}

void MidiPlaybackController::StopPreview()
{
    KillPreviewTimer();
    ReleaseSounding();
}

void MidiPlaybackController::SetPreviewTimer(uint32_t milliseconds)
{
    KillPreviewTimer();
    // On failure the user is warned and the preview stops with timerId_ at zero, which
    // PreviewTimerProc reads as the end.
    if (!timers_.SetTimer(kPreviewTimerId, milliseconds, [this] { PreviewTimerProc(); })) {
        common::ShowMessage(platform::ResourceText(platform::kIdsNoTimer), "", common::kMbOk | common::kMbIconWarning);
        StopPreview();
        return;
    }
    timerId_ = kPreviewTimerId;
}

void MidiPlaybackController::KillPreviewTimer()
{
    if (timerId_ != 0)
        timers_.KillTimer(timerId_);
    timerId_ = 0;
}

void MidiPlaybackController::PreviewTimerProc()
{
    // With sustain the notes ring until the last one has played; without it each step releases the
    // notes before it.
    if (!sustain_ || next_ >= count_)
        ReleaseSounding();
    // The tuner rewinds once every note is released, so the same list plays again.
    if (mode_ == kPreviewRepeat && count_ > 0 && nextRelease_ >= count_)
        next_ = nextRelease_ = 0;
    PlayNext();
    if (timerId_ == 0)
        LastStep();
}

void MidiPlaybackController::LastStep()
{
    // A clicked note that paused the tuner hands back to the tuner's tone instead of closing.
    if (tunerPaused_ && tuner_ && ResumeTuner())
        return;
    // Two passes: the first arms a kPreviewClosingMs timer that keeps the output open; when it
    // fires, PlayNext sets no timer and this pass closes the stream.
    if (!closing_) {
        SetPreviewTimer(kPreviewClosingMs);
        closing_ = timerId_ != 0;
        return;
    }
    closing_ = false;
    KillPreviewTimer();
    stream_.Close();
}

void MidiPlaybackController::EndPreview(bool force)
{
    // Only a forced end closes the tuner; a note's release leaves it to resume.
    if (force)
        tunerPaused_ = false;
    // Repeat ends only by force and then finishes like a hold; otherwise hold mode ends on its own
    // timer, and a fully released list needs nothing.
    bool ending = true;
    if (mode_ == kPreviewRepeat) {
        if (!force)
            return;
        mode_ = kPreviewHold;
    } else if (nextRelease_ >= count_ || mode_ == kPreviewHold) {
        ending = false;
    }
    if (ending) {
        count_ = next_;
        // Notes keep their hold time from the last note-on: a holdTime_ of 700 with 300 ms elapsed
        // sets a 400 ms timer.
        uint32_t elapsed = timers_.NowMilliseconds() - lastNoteTime_;
        if (elapsed < holdTime_) {
            SetPreviewTimer(holdTime_ - elapsed);
        } else {
            StopPreview();
            LastStep();
        }
    }
    if (force)
        CloseTuner();
}

bool MidiPlaybackController::StartTuner(const PreviewNoteList& list)
{
    if (list.notes.empty())
        return false;
    if (tunerVelocity_ == 0)
        tunerVelocity_ = previewVelocity_;
    // Only the first string sounds now; up to kMaxTunerStrings notes are kept, transposed the same
    // way, for NextString.
    PreviewNoteList first = list;
    first.notes.resize(1);
    bool started = PlayNotes(first, false, kPreviewRepeat, kTunerRepeatMs, false);
    if (!items_.empty()) {
        tunerChannel_ = items_[0].channel;
        // Saved for ResumeTuner; a percussion tone records kGeneralMidiPrograms, for which no
        // program change is sent.
        tunerProgram_ = tunerChannel_ == kPreviewChannel ? channelPrograms_[kPreviewChannel] : kGeneralMidiPrograms;
        tunerHoldTime_ = holdTime_;
    }
    strings_ = static_cast<int>(std::min<size_t>(list.notes.size(), kMaxTunerStrings));
    for (int i = 0; i < strings_; ++i)
        stringNotes_[static_cast<size_t>(i)] = ClampNote(list.notes[static_cast<size_t>(i)].note + previewTransposition_);
    if (!tuner_ && tunerFactory_)
        tuner_ = tunerFactory_();
    currentString_ = 0;
    if (tuner_)
        tuner_->ShowStrings(strings_);
    return started;
}

int MidiPlaybackController::NextString()
{
    if (strings_ <= 0 || items_.empty())
        return 0;
    // Returns the strings left, counting the current one: with 6 strings, moving to string 1 gives
    // 5 and wrapping to 0 gives 6.
    currentString_ = (currentString_ + 1) % strings_;
    // While a clicked note sounds the tuner resumes on the new string later.
    if (tunerPaused_)
        return strings_ - currentString_;
    // The old string's tone ends before the new one starts: no note is left hanging.
    ReleaseSounding();
    // Rewinding lets the next timer step play the new string's note.
    items_[0].note = stringNotes_[static_cast<size_t>(currentString_)];
    next_ = nextRelease_ = 0;
    return strings_ - currentString_;
}

void MidiPlaybackController::TunerClosed()
{
    // The window is already gone; only our handle on it is left.
    tuner_.reset();
    EndPreview(true);
}

bool MidiPlaybackController::ResumeTuner()
{
    tunerPaused_ = false;
    // False lets LastStep go on to closing instead of playing a resumed tone.
    if (strings_ <= 0)
        return false;
    // The clicked note may have left another program on the channel.
    if (tunerChannel_ == kPreviewChannel && tunerProgram_ < kGeneralMidiPrograms &&
        channelPrograms_[kPreviewChannel] != tunerProgram_) {
        if (!Send(kMidiProgramChange, kPreviewChannel, tunerProgram_, 0))
            return false;
        channelPrograms_[kPreviewChannel] = static_cast<uint8_t>(tunerProgram_);
    }
    items_.assign(1, Item{stringNotes_[static_cast<size_t>(currentString_)], static_cast<uint8_t>(tunerChannel_), 0});
    count_ = 1;
    next_ = nextRelease_ = 0;
    sustain_ = false;
    mode_ = kPreviewRepeat;
    delay_ = kTunerRepeatMs;
    velocity_ = TunerVelocity();
    holdTime_ = tunerHoldTime_;
    closing_ = false;
    PlayNext();
    return true;
}

void MidiPlaybackController::CloseTuner()
{
    tunerPaused_ = false;
    if (!tuner_)
        return;
    // tuner_ is empty while Destroy runs, so IsTunerOpen already reads false.
    std::unique_ptr<TunerWindow> tuner = std::move(tuner_);
    tuner->Destroy();
}

void MidiPlaybackController::StopAll()
{
    StopPreview();
    CloseTuner();
}

} // namespace playback
