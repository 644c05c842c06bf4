// The main frame's recordings: players, Play using, the disc search and its dialogs.
#include "app/ui/frame_recordings.h"

#include "app/document_menus.h"
#include "app/commands/frame_ids.h"
#include "app/help_topics.h"
#include "app/pellum_doc.h"
#include "app/playback_item_rules.h"
#include "app/playback_session.h"
#include "app/recording_texts.h"
#include "app/ui/frame_playback.h"
#include "app/help/ui/help_popup.h"
#include "app/ui/main_frame.h"
#include "platform/cdaudio/disc_watcher.h"
#include "playback/recordings.h"
#include "playback/ui/playback_dialogs.h"
#include "score/model/scorecontext.h"

#include <wx/menu.h>
#include <wx/utils.h>

namespace app {

namespace {

// The lambda holds the document by reference, so the lookup must not outlive it; an absent tag
// gives nullopt, which is distinct from an empty text.
PieceInfoLookup PieceInfo(const CPellumDoc& document)
{
    return [&document](const char* tag) -> std::optional<std::string> {
        if (!document.HasInfo(tag))
            return std::nullopt;
        return document.InfoText(tag);
    };
}

} // namespace

// chooser_ is declared before players_, so it is destroyed after them and stays valid for the raw
// pointer passed in options.chooser.
FrameRecordings::FrameRecordings(CMainFrame& frame, CPellumDoc& document, playback::TimerService& timers)
    : frame_(frame), document_(document)
{
    chooser_ = playback_ui::MakeAudioFileChooser(&frame_);
    playback::Recordings::Options options;
    options.timers = &timers;
    // The tick posts an event with wxQueueEvent instead of calling in, so the frame handles it on
    // its own event loop whichever thread the tick comes from; the frame takes ownership of the
    // event.
    options.playerTick = [this] {
        // The recording's clock drives the performance as MIDI positions do.
        auto* event = new wxThreadEvent(kPlayerMessageEvent);
        event->SetInt(static_cast<int>(playback::kPlayPositionMessage));
        wxQueueEvent(&frame_, event);
    };
    options.ownerWindow = &frame_;
    options.chooser = chooser_.get();
    players_ = std::make_unique<playback::Recordings>(std::move(options));
}

// Shutdown returns early on a second call, so an earlier explicit call makes this one do nothing.
FrameRecordings::~FrameRecordings()
{
    Shutdown();
}

void FrameRecordings::FillPlayMenu(wxMenu* play)
{
    // After AppendSubMenu the Play menu owns the submenu; playUsingMenu_ is only a pointer used to
    // re-tick its items.
    playUsingMenu_ = new wxMenu;
    ApplyMenuModel(BuildPlayUsingMenu(nullptr), playUsingMenu_);
    play->AppendSubMenu(playUsingMenu_, "Play &using");
}

void FrameRecordings::Start(PlaybackSession& session)
{
    // The order matters: selector_ wraps the session's selector and must exist before source_,
    // which is built on it and on this host.
    players_->SetGains(&session.Gains());
    selector_ = std::make_unique<PlayerSelectorRecordings>(session.Selector());
    source_ = std::make_unique<RecordingSource>(*selector_, *this);
    // Discs put in or taken out: the piece's disc is looked for while watching.
    if (std::vector<std::string> drives = players_->ListCdDrives(); !drives.empty()) {
        // The callback runs on the watcher's thread, so the work is sent to the frame with
        // CallAfter; source_ and shutDown_ are checked at delivery, because Shutdown may have run
        // in between.
        discWatch_ = std::make_unique<platform::cdaudio::DiscWatchThread>(std::move(drives),
            platform::cdaudio::kDiscPollInterval, [this](const platform::cdaudio::DiscNotice& notice) {
                frame_.CallAfter([this, notice] {
                    if (source_ && !shutDown_)
                        source_->OnMediaChange(notice.drive, notice.arrived);
                });
            });
    }
    // A score opened before Start only set the flag in AfterDocumentOpened; it is followed here,
    // once.
    if (documentWaiting_) {
        documentWaiting_ = false;
        FollowDocumentRecording();
    }
}

void FrameRecordings::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    // The watcher is released before the frame's windows go; calls already queued with CallAfter
    // still check shutDown_.
    discWatch_.reset();
    if (seekDialog_)
        seekDialog_->Destroy();
}

bool FrameRecordings::OnCommand(int id)
{
    // The drive index is the offset into the range, for example kCmdSelectDriveFirst + 2 selects
    // drive 2.
    if (id >= kCmdSelectDriveFirst && id <= kCmdSelectDriveLast) {
        SelectDrive(id - kCmdSelectDriveFirst);
        return true;
    }
    if (id >= kCmdPlaySourceFirst && id <= kCmdPlaySourceLast) {
        ChoosePlaySource(id);
        return true;
    }
    switch (id) {
    case kCmdAudioCd:
        // Playback stops first; false means the CD is searched directly, without trying the linked
        // file.
        frame_.StopPlayback();
        SearchPieceRecording(false);
        return true;
    case kCmdDigitalAudioFile:
        // The devices start even before Start; without a source the command does nothing more but
        // still counts as handled.
        frame_.Playback().StartDevices();
        if (source_)
            source_->OpenAudioFile(true);
        return true;
    case kCmdWatchForCds:
        frame_.Playback().StartDevices();
        if (source_)
            source_->ToggleWatch();
        return true;
    default: return false;
    }
}

bool FrameRecordings::OnUpdate(wxUpdateUIEvent& event, int id)
{
    const bool playing = frame_.GetPlayState() == kShowPlaying;
    PlayItemState state;
    if (id == kCmdAudioCd || id == kCmdDigitalAudioFile) {
        playback::PlayerSelector& selector = frame_.EnsureSession().Selector();
        RecordingFacts facts;
        facts.playSource = playSource_;
        facts.playing = playing;
        facts.hasRecording = HasRecording();
        facts.seekingDisc = seekDialog_ != nullptr;
        facts.hasAudioCodecs = selector.HasAudioCodecs();
        facts.cdCurrent = selector.IsCdCurrent();
        facts.audioFileCurrent = selector.IsAudioFileCurrent();
        // RecordingItemState decides both enabled and checked from the collected facts.
        state = RecordingItemState(id, facts);
    } else if (id >= kCmdPlaySourceFirst && id <= kCmdPlaySourceLast) {
        state = PlaySourceItemState(id, playSource_, playing, HasRecording());
    } else if (id == kCmdWatchForCds) {
        // Watching can be enabled only after Start (selector_ set) and with at least one drive;
        // the tick shows only while the watch mode is On.
        state.enabled = selector_ && selector_->DriveCount() > 0;
        state.checked = source_ && source_->WatchMode() == CdWatchMode::On;
    } else {
        // Other ids return false so that the frame can offer them elsewhere.
        return false;
    }
    event.Enable(state.enabled);
    event.Check(state.checked);
    return true;
}

void FrameRecordings::AfterDocumentOpened()
{
    // Before Start there is no source: the score is remembered and followed by Start.
    if (!source_) {
        documentWaiting_ = true;
        return;
    }
    FollowDocumentRecording();
}

void FrameRecordings::FollowDocumentRecording()
{
    if (!source_)
        return;
    // Any CD wait and the earlier search end before the player goes back to MIDI, with source 0
    // and no track (-1).
    source_->EndCdWait();
    source_->ResetSourceSearch();
    // The last piece's disc or file is not this one's player.
    selector_->UseMidi();
    SetPlaySource(0, -1);
    // A piece without a recording asks for no disc.
    if (!HasRecordingSource(document_.Model()))
        return;
    SearchPieceRecording(true);
}

bool FrameRecordings::HasRecording() const
{
    return HasRecordingSource(document_.Model());
}

bool FrameRecordings::SearchPieceRecording(bool linkedFirst)
{
    // The devices start even when the search then returns false.
    frame_.Playback().StartDevices();
    score::ScoreModel* model = document_.Model();
    if (!source_ || !HasRecordingSource(model))
        return false;
    const PieceInfoLookup info = PieceInfo(document_);
    uint32_t key = RecordingKey(info);
    const std::string list = RecordingList(info, model);
    // The "Icdf" text, or an empty string when the piece has no such tag.
    const std::string identityFile = info("Icdf").value_or(std::string());
    bool ignore = false;
    return linkedFirst ? source_->LoadLinkedRecording(model, &key, list, identityFile, &ignore)
                       : source_->FindPieceCd(model, &key, list, identityFile, &ignore);
}

void FrameRecordings::ChoosePlaySource(int id)
{
    playback::PlayerSelector& selector = frame_.EnsureSession().Selector();
    // Stops when either the frame shows something other than stopped or the selector is past
    // kPlayStopped.
    if (frame_.GetPlayState() != kShowStopped || selector.GetPlayState() > playback::kPlayStopped)
        frame_.StopPlayback();
    const int choice = PlaySourceForCommand(id);
    // Between recordings of an open audio file the file simply stays.
    if (KeepsOpenAudioFile(playSource_, choice, selector.IsAudioFileCurrent())) {
        // The current cdTrack_ is kept along with the open file.
        SetPlaySource(choice, cdTrack_);
        return;
    }
    int currentSource = 0;
    score::GetCurrentSource(&currentSource);
    // With no source, or when the source refuses the choice, the user hears a bell and the play
    // source stays as it was.
    if (!source_ || !source_->PlayRecordingSource(choice, document_.Model(), currentSource, PieceInfo(document_))) {
        wxBell();
        return;
    }
    // A recording choice keeps cdTrack_; a choice below kPlaySourceFirstRecording, such as MIDI,
    // gets -1.
    SetPlaySource(choice, choice >= kPlaySourceFirstRecording ? cdTrack_ : -1);
}

void FrameRecordings::RunCdTrackDialog()
{
    frame_.Playback().StartDevices();
    frame_.StopPlayback();
    if (!source_)
        return;
    if (trackDialogRunning_) {
        // A dialog already runs: the search simply carries on.
        return;
    }
    // The flag is set around the call so that a call made while the dialog is up returns at once.
    trackDialogRunning_ = true;
    playback_ui::CdTrackChoice choice;
    const bool chosen
        = playback_ui::ChooseCdTrack(&frame_, source_->WantedLength(), source_->PerformanceEntries(), &choice);
    trackDialogRunning_ = false;
    // A negative driveEntry is treated like no choice.
    if (chosen && choice.driveEntry >= 0)
        source_->OnTrackChosen(choice.driveEntry, choice.track, choice.performance);
    // The sync-source dialog is marked as closed whatever the outcome.
    source_->SetSyncSourceDialogUp(false);
}

int FrameRecordings::RecordingDiscFlag()
{
    frame_.Playback().StartDevices();
    if (!source_)
        return -1;
    // -1 without a source, which is the "nothing to say" value.
    return source_->FindRecordingDisc(
        document_.Model(), document_.CdIdentity(), PieceInfo(document_)("Icdf").value_or(std::string()));
}

uint32_t FrameRecordings::SelectedDiscId()
{
    // 0 before Start, when there is no selector.
    return selector_ ? selector_->GetSelectedDiscId() : 0u;
}

bool FrameRecordings::IsHidden() const
{
    return document_.Host().IsMainWindowHidden();
}

void FrameRecordings::CloseCdDialogs()
{
    if (seekDialog_)
        seekDialog_->Destroy();
    // Cleared after Destroy, so a later prompt creates a new dialog.
    seekDialog_ = nullptr;
}

void FrameRecordings::ShowSyncSourceDialog(const std::string& discTitle, unsigned promptId)
{
    // A second prompt reuses the open dialog, replacing its texts and focusing it.
    if (seekDialog_) {
        seekDialog_->SetTexts(discTitle, promptId);
        seekDialog_->SetFocus();
        return;
    }
    seekDialog_ = new playback_ui::CSeekCDDialog(discTitle, promptId, nullptr, *this, &seekDialog_);
    SetWindowHelpId(seekDialog_, kHelpIdDialogBase + kDialogSeekCd);
    // It has no parent, so that it stays up beside the frame: it is centred
    // on the frame by hand.
    if (frame_.IsShown()) {
        const wxRect area = frame_.GetScreenRect();
        const wxSize size = seekDialog_->GetSize();
        // Example: a frame at x 100 and 800 wide, with a dialog 400 wide, puts the dialog at 100 +
        // (800 - 400) / 2 = 300; a hidden frame leaves the default position.
        seekDialog_->Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    }
    seekDialog_->Show();
}

void FrameRecordings::RecordCd(uint32_t discId, int track)
{
    // The track is stored as 16 bits.
    document_.SetCd(discId, static_cast<uint16_t>(track));
}

void FrameRecordings::SetPlaySource(int choice, int cdTrack)
{
    playSource_ = choice;
    cdTrack_ = cdTrack;
    // The session is told as well, so the player and the menu ticks agree.
    frame_.EnsureSession().SetPlaySource(choice);
    // The toolkit unticks a ticked item that is chosen again: the ticks follow the source.
    if (playUsingMenu_) {
        for (wxMenuItem* item : playUsingMenu_->GetMenuItems()) {
            if (!item->IsCheckable())
                continue;
            wxUpdateUIEvent update(item->GetId());
            // OnUpdate takes the command id, so the window id is converted back; an item is
            // re-ticked only when the update actually set its check state.
            if (OnUpdate(update, FromWindowId(item->GetId())) && update.GetSetChecked())
                item->Check(update.GetChecked());
        }
    }
}

std::string FrameRecordings::LinkedRecording() const
{
    return document_.LinkedRecording().string();
}

void FrameRecordings::SetLinkedRecording(const std::string& path)
{
    // Written only on a change, so repeating the same path leaves the document untouched.
    if (document_.LinkedRecording().string() != path)
        document_.SetLinkedRecording(path);
}

void FrameRecordings::StopViewPlayback()
{
    frame_.StopPlayback();
}

void FrameRecordings::SelectDrive(int drive)
{
    // The drive starts at track 0.
    frame_.EnsureSession().Selector().SelectCdTrack(drive, 0);
}

void FrameRecordings::SyncSourceChosen(int message)
{
    frame_.Playback().StartDevices();
    // After shutdown the sound side never starts, so a late answer finds no source.
    if (!source_)
        return;
    switch (message) {
    case kMsgSyncUseMidi:
        source_->OnUseMidiChosen();
        // Choosing MIDI also resets the menu to source 0 and no track.
        SetPlaySource(0, -1);
        break;
    case kMsgSyncChooseTrack: RunCdTrackDialog(); break;
    case kMsgSyncDiscInserted:
        source_->OnDiscInserted();
        // After a disc is inserted, the CD is searched directly, without trying the linked file
        // first.
        SearchPieceRecording(false);
        break;
    case kMsgSyncAudioFile: source_->OpenAudioFile(false); break;
    default: break;
    }
}

bool FrameRecordings::IsDigitalAudioAvailable()
{
    // false before Start, when there is no selector.
    return selector_ && selector_->HasAudioCodecs();
}

} // namespace app
