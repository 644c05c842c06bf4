// PlaybackSession: the program's players and the performance that follows
// them, without the toolkit. Play builds the MIDI sequence from the current
// score context, prepares and starts the performance on the view and starts
// the MIDI stream; the owner hands each player message back here on the
// window thread.
#pragma once

#include "app/play_zoom.h"
#include "playback/midi_playback_controller.h"
#include "playback/midi_settings.h"
#include "playback/midi_stream.h"
#include "playback/performance_actions.h"
#include "playback/player_selector.h"
#include "playback/preview_timer.h"
#include "playback/selector_performance_player.h"
#include "playback/software_gains.h"
#include "platform/midi/midi_output.h"

#include <memory>
#include <utility>

namespace playback {
class PerformanceView;
} // namespace playback

namespace score {
struct ScoreContext;
} // namespace score

namespace app {

// Play states the frame shows.
enum ShownPlayState : int { kShowStopped = 0, kShowPaused = 1, kShowPlaying = 2 };

class PlaybackSession {
public:
    // `owner` receives every player message, from the engine's thread;
    // `recordings` (may be null) gives the CD and audio-file players.
    explicit PlaybackSession(playback::PlayerEventSink* owner, platform::BuiltinSynthOptions options = {},
                             playback::RecordingPlayers* recordings = nullptr, playback::TimerService* timers = nullptr);
    // Stops the player and lets the engine drain its sink.
    ~PlaybackSession();
    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // Plays `context` (the current one when null) from its start on `view`,
    // whose page area is `pageArea`, fitted as `fit` asks. False when there
    // is nothing to play or the output cannot play.
    bool Play(playback::PerformanceView* view, const score::PageRect& pageArea, int shownPage, score::ScoreContext* context = nullptr,
              const PlayFit& fit = {});
    void Pause();
    void Resume();
    void Stop();
    // A player message, on the window thread. True when playback ended.
    bool OnPlayerMessage(unsigned message, intptr_t value);

    // The speed (numerator / denominator times the piece's tempo) of the
    // running play at once, and of every later one. False when the player
    // refuses it.
    bool SetTempoRatio(uint32_t numerator, uint32_t denominator);
    std::pair<uint32_t, uint32_t> TempoRatio() const { return {tempoNumerator_, tempoDenominator_}; }
    // Half steps added to the notes of every later play: the stream adds them
    // as it takes the sequence, so a held sequence of another transposition
    // is built again at the next Play.
    void SetTransposition(int halfSteps) { transposition_ = halfSteps; }
    // What the player plays with now.
    int PlayerTransposition() const { return selector_.GetTransposition(); }

    ShownPlayState State() const { return state_; }
    // The program's own volume lines, which the volume window sets.
    playback::SoftwareGains& Gains() { return gains_; }

    // The MIDI generation settings changed: the next play builds with them.
    void OnMidiSettingsChanged(const playback::PropPageMIDI& settings);
    // The players take the parts' programs from `table` (the document's; null
    // gives them their own back).
    void UseInstruments(playback::PartInstrumentTable* table) { controller_.UseInstruments(table); }
    // Instruments or transposition changed: playback stops and the held
    // sequence goes, so that the next Play is built with them.
    void RebuildPerformance();
    // The MIDI stream plays through `devices` (the machine's when null).
    void SetOutputDevices(platform::MidiOutDevices* devices);
    // The codec plug-ins' copyright texts; false when there are none.
    bool GetCodecCopyrights(std::string* text) { return selector_.GetCodecCopyrights(text); }

    // The view's play-source choice: 0 to 2 the MIDI play modes, 3 + n the
    // recording of timing source n (the selected CD or the open audio file).
    void SetPlaySource(int choice) { playSource_ = choice; }
    int PlaySource() const { return playSource_; }

    playback::PlayerSelector& Selector() { return selector_; }
    playback::CMidiStream& Stream() { return stream_; }
    playback::MidiPlaybackController& Controller() { return controller_; }
    platform::SystemMidiOutDevices& Devices() { return devices_; }

private:
    class NoTimers : public playback::TimerService {
    public:
        bool SetTimer(int, uint32_t, std::function<void()>) override { return false; }
        void KillTimer(int) override {}
        uint32_t NowMilliseconds() override { return 0; }
    };

    playback::SoftwareGains gains_;   // before the synthesizer, which reads it
    platform::SystemMidiOutDevices devices_;
    playback::PropPageMIDI settings_;
    NoTimers noTimers_;
    playback::TimerService& timers_;
    playback::CMidiStream stream_;
    playback::MidiPlaybackController controller_;
    playback::PlayerSelector selector_;
    playback::SelectorPerformancePlayer player_;
    ShownPlayState state_ = kShowStopped;
    uint32_t tempoNumerator_ = 1;
    uint32_t tempoDenominator_ = 1;
    int transposition_ = 0;
    int playSource_ = playback::kPlayChosenInstrument;
};

} // namespace app
