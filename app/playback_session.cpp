// The program's players and the performance, wired for Play, Pause and Stop.
#include "app/playback_session.h"

#include "playback/performance.h"
#include "playback/performance_view.h"
#include "score/model/scorecontext.h"
#include "score/model/scorecursor.h"

#include <algorithm>

using playback::CPerformance;
using playback::MusicPlayer;
using playback::PerformanceView;
using playback::PlayerEventSink;
using playback::PrepareArguments;
using playback::PropPageMIDI;
using playback::RecordingPlayers;
using playback::ScrollPoint;
using playback::SoftwareGains;
using playback::ThePerformance;
using playback::TimerService;
using playback::VolumeLine;
using playback::kFitSystem;
using playback::kMciNotifyMessage;
using playback::kPlayChosenInstrument;
using playback::kPlayNoMidi;
using playback::kPlayPositionMessage;
using score::PageRect;

using score::CurrentMeasureEndTick;
using score::CurrentMeasureStartTick;
using score::CurrentScoreContext;
using score::ScoreContext;

namespace app {

namespace {

platform::BuiltinSynthOptions WithSynthesizerLine(platform::BuiltinSynthOptions options, const SoftwareGains& gains)
{
    if (!options.gainFactor)
        options.gainFactor = gains.LineFactor(VolumeLine::Synthesizer);
    return options;
}

} // namespace

PlaybackSession::PlaybackSession(PlayerEventSink* owner, platform::BuiltinSynthOptions options,
                                 RecordingPlayers* recordings, TimerService* timers)
    : devices_(WithSynthesizerLine(std::move(options), gains_)), timers_(timers ? *timers : noTimers_),
      stream_(&devices_), controller_(stream_, timers_, settings_), selector_(stream_, controller_), player_(selector_)
{
    selector_.Init(owner, false, recordings);
    stream_.SetDevice(platform::kMidiBuiltinDevice);
}

PlaybackSession::~PlaybackSession()
{
    Stop();
    ThePerformance().SetPlayer(nullptr);
    MusicPlayer::ClearOwnerWindow();
}

bool PlaybackSession::Play(PerformanceView* view, const PageRect& pageArea, int shownPage, ScoreContext* context,
                           const PlayFit& fit)
{
    Stop();
    ScoreContext* score = context ? context : CurrentScoreContext();
    if (!score || !score->model || !view)
        return false;
    // Without a document's table each play takes the score's own programs.
    if (controller_.UsesOwnInstruments())
        controller_.Instruments().SetInstruments(score->model->programs);
    const bool recording = playSource_ >= kPlayNoMidi;
    // The stream transposes the notes as it takes them in.
    if (selector_.GetTransposition() != transposition_) {
        stream_.Reset();
        selector_.SetTransposition(transposition_);
    }
    // An open audio file is the recording: preparing MIDI would make the stream current in its place.
    const bool audioFile = recording && selector_.IsAudioFileCurrent();
    if (!audioFile && !selector_.PrepareMidi(recording ? kPlayChosenInstrument : playSource_, score))
        return false;
    selector_.SetTempoRatio(tempoNumerator_, tempoDenominator_);
    // A recording plays in place of the MIDI performance and times the
    // performance by its timing source.
    const bool followRecording = recording && selector_.UseSelectedCd();
    if (followRecording) {
        // Source 3 is the current context's own timing source, 4 + i source i.
        const int source = playSource_ == kPlayNoMidi ? score->timingSource : playSource_ - kPlayNoMidi - 1;
        if (source >= 0 && static_cast<size_t>(source) < score->model->timingSources.size())
            score->timingSource = source;
    }

    CPerformance& performance = ThePerformance();
    performance.SetPlayer(&player_);
    PrepareArguments arguments;
    arguments.midiTiming = !followRecording;
    arguments.partKey = fit.partKey;
    arguments.partLayout = fit.partKey > 0;
    int width = 0;
    int height = 0;
    view->ClientSizeInScoreUnits(&width, &height);
    arguments.viewWidth = width;
    arguments.viewHeight = height;
    arguments.viewRect = pageArea;
    arguments.fitMode = kFitSystem;
    arguments.wideLayout = fit.wideLayout;
    arguments.minimumZoom = fit.zoomLowerBound;
    arguments.endTime = selector_.GetLength();
    // MIDI plays the passage built for it from its start; a recording plays
    // from the passage's first measure on its own clock.
    uint32_t start = 0;
    if (followRecording && score == CurrentScoreContext()) {
        start = static_cast<uint32_t>(std::max<int64_t>(0, CurrentMeasureStartTick()));
        const int64_t end = CurrentMeasureEndTick();
        if (end > start && end <= arguments.endTime)
            arguments.endTime = static_cast<uint32_t>(end);
    }
    const double ratio = performance.Prepare(arguments, score);
    if (ratio <= 0)
        return false;
    const double scale = fit.applyZoom ? fit.applyZoom(ratio) : 1.0;
    performance.SetPageScale(width, height, scale);
    if (start != 0)
        selector_.Seek(start, true);
    if (!selector_.Play(start, 0, -1))
        return false;
    state_ = kShowPlaying;
    // The page on screen is only worth keeping at the zoom it was drawn for.
    performance.Start(view, static_cast<int32_t>(start), scale == 1.0 ? shownPage : -1);
    // The start's first jump is not shown while it runs: the view moves to it now.
    if (performance.IsPlaying()) {
        const ScrollPoint origin = performance.GetScrollPosition();
        const PageRect area = performance.ViewRect();
        view->RestoreFromPageImage(origin.x, origin.y, area.right - origin.x, area.bottom - origin.y);
    }
    // A script may end the performance at once.
    if (!performance.IsPlaying() && state_ == kShowPlaying)
        Stop();
    return state_ == kShowPlaying;
}

void PlaybackSession::OnMidiSettingsChanged(const PropPageMIDI& settings)
{
    Stop();
    settings_.Edited() = settings.Edited();
    settings_.Apply(true);
    controller_.ResetPlayback();
}

void PlaybackSession::RebuildPerformance()
{
    Stop();
    stream_.Reset();
}

void PlaybackSession::SetOutputDevices(platform::MidiOutDevices* devices)
{
    Stop();
    stream_.SetOutputDevices(devices);
}

void PlaybackSession::Pause()
{
    if (state_ != kShowPlaying)
        return;
    selector_.Pause();
    state_ = kShowPaused;
}

void PlaybackSession::Resume()
{
    if (state_ != kShowPaused)
        return;
    if (selector_.Resume())
        state_ = kShowPlaying;
}

void PlaybackSession::Stop()
{
    if (state_ == kShowStopped)
        return;
    state_ = kShowStopped;
    selector_.StopCurrent();
    if (ThePerformance().IsPlaying())
        ThePerformance().Stop();
    // A recording waits at the start of the current measure for the next play.
    if (selector_.IsCdCurrent() || selector_.IsAudioFileCurrent())
        selector_.Seek(static_cast<uint32_t>(std::max<int64_t>(0, CurrentMeasureStartTick())), false);
}

bool PlaybackSession::SetTempoRatio(uint32_t numerator, uint32_t denominator)
{
    if (numerator == 0 || denominator == 0)
        return false;
    tempoNumerator_ = numerator;
    tempoDenominator_ = denominator;
    // Between plays the ratio waits for the next one.
    return state_ == kShowStopped || selector_.SetTempoRatio(numerator, denominator);
}

bool PlaybackSession::OnPlayerMessage(unsigned message, intptr_t value)
{
    if (state_ == kShowStopped)
        return false;
    if (message == kPlayPositionMessage) {
        if (ThePerformance().IsPlaying())
            ThePerformance().OnPlayerTick();
        if (!ThePerformance().IsPlaying()) {
            Stop();
            return true;
        }
        return false;
    }
    // The MIDI stream numbers its end notices; a CD or audio file sends 0.
    const bool midiNotice = value != 0;
    if (message == kMciNotifyMessage && midiNotice == selector_.IsMidiCurrent() &&
        (!midiNotice || !stream_.IsStaleNotice(value))) {
        Stop();
        return true;
    }
    return false;
}

} // namespace app
