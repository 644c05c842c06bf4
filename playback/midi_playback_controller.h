// MidiPlaybackController: decides when the MIDI performance held by the MIDI
// stream must be rebuilt, holds the piece's part instrument table, and plays
// short note previews (a clicked note or chord, instrument test tones) and
// the repeating tone of the tuner straight to the MIDI output, timed by a
// window timer.
#pragma once

#include "playback/part_instruments.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace score {
struct ScoreContext;
} // namespace score

namespace playback {

class CMidiStream;
class PropPageMIDI;
class TimerService;

// Play modes of the MIDI performance ("Play using").
enum MidiPlayMode : int {
    kPlayChosenInstrument = 0,
    kPlayOtherInstruments = 1,
    kPlayAllInstruments = 2,
    kPlayNoMidi = 3,
};

// Preview modes.
enum PreviewMode : int {
    kPreviewOnce = 0,         // the notes sound until the preview is ended
    kPreviewHold = 1,         // released after the hold time
    kPreviewRepeat = 2,       // the tuner: repeats until ended by force
};

struct PreviewNote {
    int8_t note = 0;
    uint8_t unused = 0;
    uint16_t delayMs = 0;
};

inline constexpr uint32_t kPreviewAtPitch = 1;   // the notes are at sounding pitch

struct PreviewNoteList {
    std::vector<PreviewNote> notes;
    int instrument = 0;      // the part's instrument number
    uint32_t flags = 0;
};

// The tuner window, as the controller drives it.
class TunerWindow {
public:
    virtual ~TunerWindow() = default;
    // Shows (or brings forward) the window for `strings` strings.
    virtual void ShowStrings(int strings) = 0;
    virtual void Destroy() = 0;
};

inline constexpr int kMaxTunerStrings = 12;
inline constexpr uint32_t kPreviewClosingMs = 4000;   // the output stays open this long after a preview
inline constexpr uint32_t kPreviewHoldExtraMs = 200;
inline constexpr uint32_t kTunerRepeatMs = 1000;
inline constexpr int kPreviewChannel = 14;
inline constexpr int kDefaultPreviewVelocity = 100;

class MidiPlaybackController {
public:
    MidiPlaybackController(CMidiStream& stream, TimerService& timers, const PropPageMIDI& settings);
    ~MidiPlaybackController();
    MidiPlaybackController(const MidiPlaybackController&) = delete;
    MidiPlaybackController& operator=(const MidiPlaybackController&) = delete;

    // The tuner window's maker (none: the tuner plays without a window).
    void SetTunerWindowFactory(std::function<std::unique_ptr<TunerWindow>()> factory);

    void ResetState();
    void ResetPlayback();
    // True when the stream holds the performance for `mode` and `context`,
    // built now or before.
    bool PreparePerformance(int mode, score::ScoreContext* context);

    bool PlayNotes(const PreviewNoteList& list, bool sustain, int mode, int delayMs, bool defaultProgram);
    void EndPreview(bool force);
    bool StartTuner(const PreviewNoteList& list);
    int NextString();
    void TunerClosed();
    void StopAll();

    // The part instrument table: the document's when one is given (the one
    // table the dialog edits and the export reads), else the controller's own.
    void UseInstruments(PartInstrumentTable* table);
    PartInstrumentTable& Instruments() { return *table_; }
    bool UsesOwnInstruments() const { return table_ == &instruments_; }
    void GetInstrument(int part, int* current, int* original) const { table_->GetInstrument(part, current, original); }
    void SetInstrument(int part, int program) { table_->SetInstrument(part, program); }
    void SetInstruments(int count, std::span<const uint8_t> programs) { table_->SetInstruments(count, programs); }
    int FindGuitarPart() const { return table_->FindGuitarPart(); }

    // State, for the windows and tests.
    int PlayMode() const { return playMode_; }
    bool IsTunerOpen() const { return tuner_ != nullptr; }
    bool IsClosing() const { return closing_; }
    int PreviewTransposition() const { return previewTransposition_; }
    void SetPreviewVelocity(int velocity) { previewVelocity_ = velocity; }
    // The tuner's loudness; a change reaches the repetition in progress.
    int TunerVelocity() const { return tunerVelocity_ != 0 ? tunerVelocity_ : previewVelocity_; }
    void SetTunerVelocity(int velocity)
    {
        tunerVelocity_ = velocity;
        if (mode_ == kPreviewRepeat)
            velocity_ = velocity;
    }

private:
    struct Item {
        uint8_t note;
        uint8_t channel;
        uint16_t delayMs;
    };

    bool Send(int status, int channel, int data1, int data2);
    void PlayNext();
    void ReleaseSounding();
    void StopPreview();
    void SetPreviewTimer(uint32_t milliseconds);
    void KillPreviewTimer();
    void PreviewTimerProc();
    void LastStep();
    void CloseTuner();
    // Starts the tuner's tone again on its current string after a clicked note.
    bool ResumeTuner();

    CMidiStream& stream_;
    TimerService& timers_;
    const PropPageMIDI& settings_;
    std::function<std::unique_ptr<TunerWindow>()> tunerFactory_;

    std::vector<Item> items_;
    size_t count_ = 0;
    size_t next_ = 0;          // next note to play
    size_t nextRelease_ = 0;   // next note to release
    PartInstrumentTable instruments_;
    PartInstrumentTable* table_ = &instruments_;
    std::array<uint8_t, 16> channelPrograms_{};
    int timerId_ = 0;
    bool closing_ = false;
    bool sustain_ = false;
    int mode_ = kPreviewOnce;
    int delay_ = 0;
    uint32_t lastNoteTime_ = 0;
    uint32_t holdTime_ = 0;
    std::unique_ptr<TunerWindow> tuner_;
    int previewVelocity_ = kDefaultPreviewVelocity;
    int tunerVelocity_ = 0;
    int velocity_ = kDefaultPreviewVelocity;
    int strings_ = 0;
    int currentString_ = 0;
    std::array<uint8_t, kMaxTunerStrings> stringNotes_{};
    // The tuner's own tone, kept while a clicked note sounds in its place.
    bool tunerPaused_ = false;
    int tunerChannel_ = kPreviewChannel;
    int tunerProgram_ = 0;
    uint32_t tunerHoldTime_ = 0;
    int previewTransposition_ = 0;
    int playMode_ = kPlayAllInstruments;
    uint32_t voiceMask_ = 0;
    int contextId_ = 0;
    const void* contextModel_ = nullptr;
};

} // namespace playback
