// The sync-source prompt and the CD track dialog.
#include "playback/ui/cd_dialogs.h"

#include "playback/sync_source_messages.h"
#include "platform/resources.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

using playback::CdDriveSource;
using playback::CdTrackChooser;
using playback::kMsgChooseCdTrack;
using playback::kMsgDiscInserted;
using playback::kMsgPlayAudioFile;
using playback::kMsgPlayWithMidi;

namespace playback_ui {

namespace {

// Turns the chooser's UTF-8 strings into toolkit text.
wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

} // namespace

// Lays out the prompt, a read-only box for the disc title and four buttons, each of which reports
// one sync-source message through Choose.
CSeekCDDialog::CSeekCDDialog(const std::string& discTitle, unsigned promptId, wxWindow* parent, SyncSourceOwner& owner,
                             CSeekCDDialog** backReference)
    : wxDialog(parent, wxID_ANY, "Choose Sync Source / Insert Audio CD"), owner_(owner), backReference_(backReference)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    prompt_ = new wxStaticText(this, kIdSeekPrompt, "");
    top->Add(prompt_, 0, wxEXPAND | wxALL, 10);
    title_ = new wxTextCtrl(this, kIdDiscTitle, "", wxDefaultPosition, wxSize(360, 60),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    top->Add(title_, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, wxID_OK, "&OK, Disc Inserted"), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, kIdManualCd, "&Manually Select CD and Track..."), 0, wxEXPAND | wxBOTTOM, 4);
    auto* audioFile = new wxButton(this, kIdAudioFile, "Play using &Digital Audio File...");
    buttons->Add(audioFile, 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Play using MIDI Synth"), 0, wxEXPAND);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    SetTexts(discTitle, promptId);
    // Playing from a digital audio file is offered only when the owner says digital audio is
    // available.
    audioFile->Enable(owner_.IsDigitalAudioAvailable());
    // The dialog is centred on its parent when the application has a top window other than this
    // one, and on the screen otherwise.
    if (wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr; main && main != this)
        CentreOnParent();
    else
        CentreOnScreen();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(kMsgDiscInserted); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(kMsgChooseCdTrack); }, kIdManualCd);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(kMsgPlayAudioFile); }, kIdAudioFile);
    // Cancel is labelled as playing with the MIDI synth and sends the same message as closing the
    // window.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(kMsgPlayWithMidi); }, wxID_CANCEL);
    // Closing the window from its title bar is treated as choosing MIDI, so the owner always gets
    // an answer.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Choose(kMsgPlayWithMidi); });
}

CSeekCDDialog::~CSeekCDDialog()
{
    // The owner's pointer is cleared only while it still points at this dialog, so a newer prompt
    // stored there is left alone.
    if (backReference_ && *backReference_ == this)
        *backReference_ = nullptr;
}

// Can be called again on an open prompt to change the title and the prompt, which is looked up as
// resource text by id.
void CSeekCDDialog::SetTexts(const std::string& discTitle, unsigned promptId)
{
    title_->SetValue(Utf8(discTitle));
    prompt_->SetLabel(wxString::FromUTF8(platform::ResourceText(promptId)));
}

wxString CSeekCDDialog::DiscTitle() const
{
    return title_->GetValue();
}

wxString CSeekCDDialog::PromptText() const
{
    return prompt_->GetLabel();
}

void CSeekCDDialog::Choose(int message)
{
    // The window goes first; the owner may open the next dialog at once.
    Destroy();
    // The back reference is cleared before the owner is told, so the owner sees no open prompt
    // when it handles the choice.
    if (backReference_ && *backReference_ == this)
        *backReference_ = nullptr;
    // The owner reference is copied to a local so that the posted call captures the owner itself
    // and not this dialog; the owner must outlive that call.
    SyncSourceOwner& owner = owner_;
    // Choosing MIDI is reported at once. The other choices are posted to a later pass of the event
    // loop, after this window is gone, because they lead on to another dialog; with no running
    // application they are reported directly.
    if (message == kMsgPlayWithMidi)
        owner.SyncSourceChosen(message);
    else if (wxTheApp)
        wxTheApp->CallAfter([&owner, message] { owner.SyncSourceChosen(message); });
    else
        owner.SyncSourceChosen(message);
}

// The chooser holds the drive, track and performance state; this window only shows it and passes
// the user's picks back.
CInsertCDDlg::CInsertCDDlg(wxWindow* parent, CdDriveSource& drives, uint32_t wantedLength,
                           std::vector<std::string> performances)
    : wxDialog(parent, wxID_ANY, "Choose Track & Performance", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      chooser_(drives, wantedLength, std::move(performances))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    driveBox_ = new wxChoice(this, kIdDriveBox);
    top->Add(driveBox_, 0, wxEXPAND | wxALL, 10);
    tracks_ = new wxListCtrl(this, kIdTrackList, wxDefaultPosition, wxSize(320, 200),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    // The Track column is as wide as its header text plus 18 pixels; the Length column starts at
    // 200.
    tracks_->AppendColumn("Track", wxLIST_FORMAT_CENTRE, tracks_->GetTextExtent("Track").x + 18);
    tracks_->AppendColumn("Length (mm:ss)", wxLIST_FORMAT_CENTRE, 200);
    top->Add(tracks_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    playTime_ = new wxStaticText(this, kIdPlayTime, "");
    top->Add(playTime_, 0, wxEXPAND | wxALL, 10);
    auto* performanceLabel = new wxStaticText(this, kIdPerformanceLabel, "Performance:");
    top->Add(performanceLabel, 0, wxLEFT | wxRIGHT, 10);
    performanceBox_ = new wxChoice(this, kIdPerformanceBox);
    top->Add(performanceBox_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxBOTTOM, 10);

    for (const std::string& performance : chooser_.Performances())
        performanceBox_->Append(Utf8(performance));
    if (!chooser_.Performances().empty())
        performanceBox_->SetSelection(0);
    // When the chooser does not show performances, the label and the box are both hidden and
    // disabled, so keyboard focus cannot reach them.
    if (!chooser_.ShowsPerformances()) {
        performanceLabel->Hide();
        performanceLabel->Disable();
        performanceBox_->Hide();
        performanceBox_->Disable();
    }
    SetSizerAndFit(top);
    // The fitted size becomes the minimum, so resizing cannot shrink the layout.
    SetMinSize(GetSize());

    // The chooser is opened before the lists are filled, because the drive and track lists are
    // read from it.
    chooser_.Open();
    ShowDrives();
    ShowTracks();
    playTime_->SetLabel(Utf8(chooser_.PlayTimeText()));
    // The chooser decides which control starts with the focus.
    if (chooser_.FocusOnTracks())
        tracks_->SetFocus();
    else
        driveBox_->SetFocus();

    driveBox_->Bind(wxEVT_CHOICE, &CInsertCDDlg::OnDrive, this);
    Bind(wxEVT_BUTTON, &CInsertCDDlg::OnOk, this, wxID_OK);
}

void CInsertCDDlg::ShowDrives()
{
    wxWindowUpdateLocker lock(driveBox_);
    driveBox_->Clear();
    for (const CdTrackChooser::DriveEntry& entry : chooser_.Drives())
        driveBox_->Append(Utf8(entry.text));
    // A negative drive index means none is selected and is passed on as wxNOT_FOUND.
    driveBox_->SetSelection(chooser_.SelectedDrive() >= 0 ? chooser_.SelectedDrive() : wxNOT_FOUND);
}

void CInsertCDDlg::ShowTracks()
{
    wxWindowUpdateLocker lock(tracks_);
    // The list is rebuilt from the chooser's rows on every call; the update lock stops it from
    // redrawing row by row.
    tracks_->DeleteAllItems();
    // The Title column is added once, the first time the chooser has titles, and stays for later
    // calls; when a later disc has no titles, its rows leave that column empty.
    if (chooser_.HasTitles() && tracks_->GetColumnCount() < 3)
        tracks_->AppendColumn("Title", wxLIST_FORMAT_LEFT, 200);
    // Every cell widens its column, never narrows it.
    auto widen = [this](int column, const wxString& text) {
        // 12 pixels are allowed beside each cell's text.
        int wanted = tracks_->GetTextExtent(text).x + 12;
        if (tracks_->GetColumnWidth(column) < wanted)
            tracks_->SetColumnWidth(column, wanted);
    };
    long row = 0;
    for (const CdTrackChooser::TrackRow& track : chooser_.Tracks()) {
        tracks_->InsertItem(row, Utf8(track.number));
        tracks_->SetItem(row, 1, Utf8(track.length));
        widen(0, Utf8(track.number));
        widen(1, Utf8(track.length));
        // Title cells are filled only when the third column exists.
        if (chooser_.HasTitles() && tracks_->GetColumnCount() >= 3) {
            tracks_->SetItem(row, 2, Utf8(track.title));
            widen(2, Utf8(track.title));
        }
        ++row;
    }
    // A negative track index leaves no row selected; otherwise that row is selected, given the
    // focus and scrolled into view.
    if (chooser_.SelectedTrack() >= 0) {
        tracks_->SetItemState(chooser_.SelectedTrack(), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        tracks_->EnsureVisible(chooser_.SelectedTrack());
    }
}

void CInsertCDDlg::OnDrive(wxCommandEvent&)
{
    // The box's index goes to the chooser, which may change the selected track, so the track list
    // is rebuilt afterwards.
    chooser_.SelectDrive(driveBox_->GetSelection());
    ShowTracks();
}

CInsertCDDlg::~CInsertCDDlg()
{
    // Joined before the window goes, so nothing is posted to a dead window.
    watcher_.reset();
}

void CInsertCDDlg::OnMediaArrived(const std::string& drive)
{
    // A disc that comes or goes can change both the drive entries and the tracks, so both lists
    // are redrawn.
    chooser_.OnMediaArrived(drive);
    ShowDrives();
    ShowTracks();
}

void CInsertCDDlg::OnMediaRemoved(const std::string& drive)
{
    chooser_.OnMediaRemoved(drive);
    ShowDrives();
    ShowTracks();
}

void CInsertCDDlg::PostDiscNotice(const platform::cdaudio::DiscNotice& notice)
{
    // The notice is copied into the queued call, so it stays valid after the watcher thread's
    // notice is gone, and the lists are changed only on the window's thread.
    CallAfter([this, notice] {
        if (notice.arrived)
            OnMediaArrived(notice.drive);
        else
            OnMediaRemoved(notice.drive);
    });
}

void CInsertCDDlg::WatchDiscs(std::chrono::milliseconds interval)
{
    // Only the drives the chooser listed when this is called are watched.
    std::vector<std::string> drives;
    for (const CdTrackChooser::DriveEntry& entry : chooser_.Drives())
        drives.push_back(entry.drive);
    // The old watcher is reset before the new one is made, so two watchers never post to the
    // window at the same time.
    watcher_.reset();
    // The watcher's callback captures this dialog, which is why the destructor resets the watcher
    // first.
    watcher_ = std::make_unique<platform::cdaudio::DiscWatchThread>(
        std::move(drives), interval, [this](const platform::cdaudio::DiscNotice& notice) { PostDiscNotice(notice); });
}

void CInsertCDDlg::OnOk(wxCommandEvent&)
{
    // The first selected row is passed, or -1 when no row is selected; a performance box with no
    // selection passes wxNOT_FOUND.
    chooser_.SelectTrack(static_cast<int>(tracks_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)));
    chooser_.SelectPerformance(performanceBox_->GetSelection());
    switch (chooser_.Ok()) {
    case CdTrackChooser::OkOutcome::Accepted:
        EndModal(wxID_OK);
        break;
    case CdTrackChooser::OkOutcome::Cancelled:
        EndModal(wxID_CANCEL);
        break;
    // The chooser may keep the dialog open, in which case nothing is done.
    case CdTrackChooser::OkOutcome::StayOpen:
        break;
    }
}

} // namespace playback_ui
