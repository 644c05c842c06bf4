// The main frame's playback side: commands, menus, dialogs, balloons.
#include "app/ui/frame_playback.h"

#include "app/ui/balloon_tip.h"

#include "app/options/app_options.h"
#include "app/commands/frame_ids.h"
#include "app/instrument_choices.h"
#include "app/pellum_doc.h"
#include "app/playback_session.h"
#include "app/recording_texts.h"
#include "app/ui/frame_help.h"
#include "app/ui/frame_music_manager.h"
#include "app/ui/html_windows.h"
#include "app/ui/main_frame.h"
#include "app/ui/numeric_edit.h"
#include "app/menu_keys.h"
#include "app/ui/options_sheet.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/pellum_view.h"
#include "app/ui/tool_bar_combo.h"
#include "app/ui/tool_icons.h"
#include "app/ui/window_thread.h"
#include "app/desktop/web_links.h"
#include "common/prompt.h"
#include "common/ui/window_placement_ui.h"
#include "platform/cp1252.h"
#include "platform/midi/device_watcher.h"
#include "platform/resources.h"
#include "playback/cdaf_player.h"
#include "playback/controller_dialog_links.h"
#include "playback/midi_generation_config.h"
#include "playback/recordings.h"
#include "playback/ui/instruments_dialog.h"
#include "playback/ui/playback_dialogs.h"
#include "platform/cdaudio/disc_watcher.h"
#include "playback/ui/tuner_window.h"
#include "playback/ui/volume_dialog.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"

#include <wx/colordlg.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <array>

using playback::CMidiStream;
using playback::ConfigureMidiGeneration;
using playback::ControllerInstruments;
using playback::ControllerTuner;
using playback::PlayerSelector;
using playback::PropPageMIDI;
using playback::TunerWindow;
using playback::kGuitarChordsAlways;
using playback::kGuitarChordsIfGuitarOrLeadsheet;
using playback::kPlayPositionMessage;
using playback::kPlayStopped;

using score::AddUserRegion;
using score::CurrentScoreContext;
using score::GetCurrentSource;
using score::ScoreModel;

namespace app {

namespace {

std::string Resource(unsigned id)
{
    const char* text = platform::ResourceString(id);
    return text ? text : "";
}

// The one custom-colour set of the two colour commands, for the run.
std::array<wxColour, 16>& CustomColours()
{
    static std::array<wxColour, 16> colours{};
    return colours;
}

wxColour FromColorRef(uint32_t value)
{
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

uint32_t ToColorRef(const wxColour& colour)
{
    return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
}

PieceInfoLookup PieceInfo(const CPellumDoc& document)
{
    return [&document](const char* tag) -> std::optional<std::string> {
        if (!document.HasInfo(tag))
            return std::nullopt;
        return document.InfoText(tag);
    };
}

// The play source of a Play using id: 3096 to 3098 the MIDI sources 0 to 2,
// 3099 + i recording i as source 4 + i (3 is the loaded audio file, which
// no item chooses).
int PlaySourceForCommand(int id)
{
    return id < kCmdFirstRecording ? id - kCmdPlaySourceFirst : id - kCmdPlaySourceFirst + 1;
}

} // namespace

void ApplyMenuModel(const MenuModel& model, wxMenu* menu)
{
    if (!menu)
        return;
    while (menu->GetMenuItemCount() > 0)
        menu->Destroy(menu->FindItemByPosition(0));
    for (const MenuItemModel& item : model.Items()) {
        if (item.IsSeparator()) {
            menu->AppendSeparator();
            continue;
        }
        // The item shows its key, as the menus made once do.
        const std::string key = MenuKeyText(item.id);
        const wxString label = wxString::FromUTF8(key.empty() ? item.label : item.label + '\t' + key);
        wxMenuItem* added = item.checkable
                                ? menu->AppendCheckItem(ToWindowId(item.id), label, wxString::FromUTF8(item.prompt))
                                : menu->Append(ToWindowId(item.id), label, wxString::FromUTF8(item.prompt));
        if (item.checkable && item.checked)
            added->Check(true);
        if (!item.enabled)
            added->Enable(false);
    }
}

FramePlayback::FramePlayback(CMainFrame& frame, AppOptions& options, CPellumDoc& document)
    : frame_(frame), options_(options), document_(document)
{
    chooser_ = playback_ui::MakeAudioFileChooser(&frame_);
    playback::Recordings::Options recordingOptions;
    recordingOptions.timers = &timers_;
    recordingOptions.playerTick = [this] {
        // The recording's clock drives the performance as MIDI positions do.
        auto* event = new wxThreadEvent(kPlayerMessageEvent);
        event->SetInt(static_cast<int>(kPlayPositionMessage));
        wxQueueEvent(&frame_, event);
    };
    recordingOptions.ownerWindow = &frame_;
    recordingOptions.chooser = chooser_.get();
    players_ = std::make_unique<playback::Recordings>(std::move(recordingOptions));
    manager_ = std::make_unique<FrameMusicManager>(frame_, options_);
    startTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { frame_.StartPlayback(); });
    deviceTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (deviceWatch_)
            deviceWatch_->OnTimer(kTimerDeviceChange);
    });
}

FramePlayback::~FramePlayback()
{
    Shutdown();
}

void FramePlayback::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    // The manager saves its list and closes before the frame's windows go.
    manager_->Shutdown();
    options_.SaveVolumePosition();
    options_.SaveMidiDeviceIndex();
    startTimer_.Stop();
    deviceTimer_.Stop();
    deviceWatcher_.reset();
    discWatch_.reset();
    volume_.reset();
    if (seekDialog_)
        seekDialog_->Destroy();
}

PlaybackSession& FramePlayback::Session()
{
    return frame_.EnsureSession();
}

void FramePlayback::FillPlayMenu(wxMenu* play)
{
    play->AppendSeparator();
    play->AppendCheckItem(ToWindowId(kCmdAdjustVolume), "Adjust &Volume...\tCtrl+V", "Show or hide the volume controls");
    play->Append(ToWindowId(kCmdChangeInstruments), "Change MIDI &Instruments...", "Give the parts other instruments");
    play->Append(ToWindowId(kCmdConfigureMidiGeneration), "Configure MIDI &Generation...",
                 "Choose how the notes are turned into MIDI");
    playUsingMenu_ = new wxMenu;
    ApplyMenuModel(BuildPlayUsingMenu(nullptr), playUsingMenu_);
    play->AppendSubMenu(playUsingMenu_, "Play &using");
    deviceMenu_ = new wxMenu;
    play->AppendSubMenu(deviceMenu_, "Set MIDI playback &device");
}

void FramePlayback::FillSelectMenu(wxMenu* select)
{
    instrumentMenu_ = new wxMenu;
    instrumentMenu_->Append(ToWindowId(kCmdPlaceholderInstrument), "trk")->Enable(false);
    select->AppendSubMenu(instrumentMenu_, "&Instrument");
    presetMenu_ = new wxMenu;
    ApplyMenuModel(BuildPresetMenu(nullptr), presetMenu_);
    select->AppendSubMenu(presetMenu_, "&Preset Selections");
    savedMenu_ = new wxMenu;
    ApplyMenuModel(saved_.Menu(), savedMenu_);
    select->AppendSubMenu(savedMenu_, "Sa&ved Selections");
    select->Append(ToWindowId(kCmdSaveSelection), "Save &Current Selection", "Keep the selection in this menu");
}

void FramePlayback::FillHelpMenu(wxMenu* help)
{
    help->Insert(0, ToWindowId(kCmdHelpTopics), "&Help Topics", "Show the help's contents");
    help->Insert(1, ToWindowId(kCmdHelpIndex), "Help In&dex", "Show the help's index");
    help->Insert(2, ToWindowId(kCmdContextHelp), "&What's This?\tShift+F1", "Click a part of the window for its help");
    help->Insert(3, ToWindowId(kCmdSearchOnlineHelp), "&Search Online Help", "Search the help on the web site");
    help->InsertSeparator(4);
    help->Insert(5, ToWindowId(kCmdGoOnline), "&Go Online", "Visit the sheet music web site");
    help->Insert(6, ToWindowId(kCmdCheckUpdates), "Check for Player &Updates", "Look for a newer player");
    help->InsertSeparator(7);
}

void FramePlayback::StartDevices()
{
    if (devicesStarted_ || shutDown_)
        return;
    devicesStarted_ = true;
    PlaybackSession& session = Session();
    session.UseInstruments(&document_.Instruments());
    players_->SetGains(&session.Gains());
    tuner_ = std::make_unique<ControllerTuner>(session.Controller());
    session.Controller().SetTunerWindowFactory([this]() -> std::unique_ptr<TunerWindow> {
        return std::make_unique<playback_ui::WxTunerWindow>(*tuner_, &frame_);
    });
    deviceWatch_ = std::make_unique<MidiDeviceCountWatch>(*this, CountMidiOutDevices());
    RebuildMidiDeviceMenu();
    deviceWatcher_ = std::make_unique<platform::MidiDeviceWatcher>([this] {
        frame_.CallAfter([this] {
            if (deviceWatch_ && !shutDown_)
                deviceWatch_->OnDevicesChanged();
        });
    });
    selector_ = std::make_unique<PlayerSelectorRecordings>(session.Selector());
    recordings_ = std::make_unique<RecordingSource>(*selector_, *this);
    // Discs put in or taken out: the piece's disc is looked for while watching.
    if (std::vector<std::string> drives = players_->ListCdDrives(); !drives.empty()) {
        discWatch_ = std::make_unique<platform::cdaudio::DiscWatchThread>(
            std::move(drives), platform::cdaudio::kDiscPollInterval, [this](const platform::cdaudio::DiscNotice& notice) {
                frame_.CallAfter([this, notice] {
                    if (recordings_ && !shutDown_)
                        recordings_->OnMediaChange(notice.drive, notice.arrived);
                });
            });
    }
    if (documentWaiting_) {
        documentWaiting_ = false;
        FollowDocumentRecording();
    }
}

void FramePlayback::Init()
{
    frame_.Bind(wxEVT_MENU_HIGHLIGHT, &FramePlayback::OnMenuHighlight, this);
    if (CToolBarCombo* bar = frame_.ToolBarCombo()) {
        bar->Bind(wxEVT_TOOL_DROPDOWN, [this](wxCommandEvent& event) {
            if (FromWindowId(event.GetId()) != kCmdPlay) {
                event.Skip();
                return;
            }
            ShowStartDelayMenu(wxGetMousePosition());
        });
    }
}

int FramePlayback::MidiOutCount() const
{
    return deviceWatch_ ? deviceWatch_->Count() : 0;
}

int FramePlayback::CountMidiOutDevices()
{
    platform::SystemMidiOutDevices& devices = Session().Devices();
    devices.Refresh();
    // The built-in synthesizer is always there besides the system's ports.
    return devices.Count() + 1;
}

void FramePlayback::RebuildMidiDeviceMenu()
{
    CMidiStream& stream = Session().Stream();
    const MidiDeviceMenu rebuilt = BuildMidiDeviceMenu(stream.GetMidiOutDeviceNames(), options_.midiDeviceIndex,
                                                       stream.GetDevice());
    options_.midiDeviceIndex = rebuilt.deviceIndex;
    if (rebuilt.changeDevice)
        stream.SetDevice(rebuilt.device);
    MenuModel menu = rebuilt.menu;
    for (MenuItemModel& item : menu.Items())
        item.checkable = true;
    ApplyMenuModel(menu, deviceMenu_);
}

void FramePlayback::ChooseMidiDevice(int command)
{
    CMidiStream& stream = Session().Stream();
    const int device =
        DeviceForCommand(command, static_cast<int>(stream.GetMidiOutDeviceNames().size()));
    stream.SetDevice(device);
    options_.midiDeviceIndex = device + 1;
    // Kept at once: a session that ends without closing the frame keeps the choice too.
    options_.SaveMidiDeviceIndex();
}

void FramePlayback::CloseMidiStream()
{
    Session().Stream().Close();
}

void FramePlayback::ReportNoMidiDevices()
{
    common::ShowMessage(Resource(platform::kIdsNoMidiDevices), Resource(platform::kIdsAppTitle),
                        common::kMbOk | common::kMbIconWarning, &frame_);
}

void FramePlayback::StartTimer(int id, int milliseconds)
{
    if (id == kTimerDeviceChange)
        deviceTimer_.Start(milliseconds, wxTIMER_CONTINUOUS);
}

void FramePlayback::KillTimer(int id)
{
    if (id == kTimerDeviceChange)
        deviceTimer_.Stop();
}

void FramePlayback::OnPlayStateChanged(int state)
{
    if (!playButton_.SetPlayState(state))
        return;
    if (wxToolBar* bar = frame_.ToolBarCombo() ? frame_.ToolBarCombo()->RowOf(ToWindowId(kCmdPlay)) : nullptr)
        bar->SetToolNormalBitmap(
            ToWindowId(kCmdPlay), MakeToolIcon(playButton_.ShowsPlay() ? ToolIcon::kPlay : ToolIcon::kPause));
}

void FramePlayback::ShowStartDelayMenu(const wxPoint& screenPoint)
{
    wxMenu menu;
    ApplyMenuModel(StartDelayMenu(startDelay_), &menu);
    const int chosen = frame_.GetPopupMenuSelectionFromUser(menu, frame_.ScreenToClient(screenPoint));
    startDelay_ = StartDelayForChoice(chosen == wxID_NONE ? 0 : FromWindowId(chosen));
}

bool FramePlayback::PlayWithDelay()
{
    if (startDelay_ <= 0 || frame_.GetPlayState() != kShowStopped)
        return frame_.StartPlayback();
    startTimer_.StartOnce(startDelay_);
    return true;
}

void FramePlayback::ToggleVolumeDialog()
{
    if (!volume_) {
        volume_ = std::make_unique<playback_ui::VolumeWindow>(
            &frame_, Session().Gains(), platform::gfx::Point{options_.volumePosition.x, options_.volumePosition.y},
            [this](platform::gfx::Point offset) { options_.volumePosition = OptionPoint{offset.x, offset.y}; });
    }
    volume_->Toggle();
    if (volume_->Dialog())
        SetWindowHelpId(volume_->Dialog(), kHelpIdDialogBase + kDialogVolume);
}

playback_ui::CAdjAudioDlg* FramePlayback::VolumeDialog() const
{
    return volume_ ? volume_->Dialog() : nullptr;
}

void FramePlayback::OpenInstrumentsDialog()
{
    ScoreModel* model = document_.Model();
    if (!model)
        return;
    PlaybackSession& session = Session();
    frame_.StopPlayback();
    std::vector<std::string> names;
    for (size_t i = 1; i < model->partMenu.size(); ++i)
        names.push_back(platform::Cp1252ToUtf8(model->partMenu[i].name));
    // The dialog edits the document's table, the one the player and the export read.
    ControllerInstruments instruments(session.Controller());
    playback_ui::CInstrListDlg dialog(&frame_, instruments, names);
    SetWindowHelpId(&dialog, kHelpIdDialogBase + kDialogInstruments);
    dialog.Document() = InstrumentDialogSettings(document_, document_.Transposition());
    if (dialog.ShowModal() != wxID_OK || !dialog.Changed())
        return;
    KeepInstrumentChoices(document_, dialog.Document());
    session.SetTransposition(document_.Transposition());
    session.RebuildPerformance();
    frame_.UpdatePanes();
}

void FramePlayback::RunCdTrackDialog()
{
    StartDevices();
    frame_.StopPlayback();
    if (!recordings_)
        return;
    if (trackDialogRunning_) {
        // A dialog already runs: the search simply carries on.
        return;
    }
    trackDialogRunning_ = true;
    playback_ui::CdTrackChoice choice;
    const bool chosen =
        playback_ui::ChooseCdTrack(&frame_, recordings_->WantedLength(), recordings_->PerformanceEntries(), &choice);
    trackDialogRunning_ = false;
    if (chosen && choice.driveEntry >= 0)
        recordings_->OnTrackChosen(choice.driveEntry, choice.track, choice.performance);
    recordings_->SetSyncSourceDialogUp(false);
}

bool FramePlayback::IsHidden() const
{
    return document_.Host().IsMainWindowHidden();
}

void FramePlayback::CloseCdDialogs()
{
    if (seekDialog_)
        seekDialog_->Destroy();
    seekDialog_ = nullptr;
}

void FramePlayback::ShowSyncSourceDialog(const std::string& discTitle, unsigned promptId)
{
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
        seekDialog_->Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    }
    seekDialog_->Show();
}

void FramePlayback::RecordCd(uint32_t discId, int track)
{
    document_.SetCd(discId, static_cast<uint16_t>(track));
}

void FramePlayback::SetPlaySource(int choice, int cdTrack)
{
    playSource_ = choice;
    cdTrack_ = cdTrack;
    Session().SetPlaySource(choice);
    // The toolkit unticks a ticked item that is chosen again: the ticks follow the source.
    if (playUsingMenu_) {
        for (wxMenuItem* item : playUsingMenu_->GetMenuItems()) {
            if (!item->IsCheckable())
                continue;
            wxUpdateUIEvent update(item->GetId());
            if (OnUpdate(update, FromWindowId(item->GetId())) && update.GetSetChecked())
                item->Check(update.GetChecked());
        }
    }
}

std::string FramePlayback::LinkedRecording() const
{
    return document_.LinkedRecording().string();
}

void FramePlayback::SetLinkedRecording(const std::string& path)
{
    if (document_.LinkedRecording().string() != path)
        document_.SetLinkedRecording(path);
}

void FramePlayback::StopViewPlayback()
{
    frame_.StopPlayback();
}

void FramePlayback::SelectDrive(int drive)
{
    Session().Selector().SelectCdTrack(drive, 0);
}

void FramePlayback::SyncSourceChosen(int message)
{
    StartDevices();
    switch (message) {
    case kMsgSyncUseMidi:
        recordings_->OnUseMidiChosen();
        SetPlaySource(0, -1);
        break;
    case kMsgSyncChooseTrack:
        RunCdTrackDialog();
        break;
    case kMsgSyncDiscInserted:
        recordings_->OnDiscInserted();
        SearchPieceRecording(false);
        break;
    case kMsgSyncAudioFile:
        recordings_->OpenAudioFile(false);
        break;
    default:
        break;
    }
}

bool FramePlayback::IsDigitalAudioAvailable()
{
    return selector_ && selector_->HasAudioCodecs();
}

void FramePlayback::AfterDocumentOpened()
{
    ApplyDocumentMenus();
    // The frame shows a score again: after the first sign-in, once, the
    // balloon that points at the library.
    if (!shutDown_) {
        ManagerStartup startup(*manager_, options_, manager_->FirstInstance());
        if (const auto balloon = startup.OnLaterActivation())
            ShowBalloon(*balloon);
    }
    if (!devicesStarted_) {
        documentWaiting_ = true;
        return;
    }
    FollowDocumentRecording();
}

void FramePlayback::FollowDocumentRecording()
{
    if (!recordings_)
        return;
    recordings_->EndCdWait();
    recordings_->ResetSourceSearch();
    // The last piece's disc or file is not this one's player.
    selector_->UseMidi();
    SetPlaySource(0, -1);
    // A piece without a recording asks for no disc.
    if (!HasRecordingSource(document_.Model()))
        return;
    SearchPieceRecording(true);
}

bool FramePlayback::SearchPieceRecording(bool linkedFirst)
{
    StartDevices();
    ScoreModel* model = document_.Model();
    if (!recordings_ || !HasRecordingSource(model))
        return false;
    const PieceInfoLookup info = PieceInfo(document_);
    uint32_t key = RecordingKey(info);
    const std::string list = RecordingList(info, model);
    const std::string identityFile = info("Icdf").value_or(std::string());
    bool ignore = false;
    return linkedFirst ? recordings_->LoadLinkedRecording(model, &key, list, identityFile, &ignore)
                       : recordings_->FindPieceCd(model, &key, list, identityFile, &ignore);
}

void FramePlayback::ChoosePlaySource(int id)
{
    if (frame_.GetPlayState() != kShowStopped || Session().Selector().GetPlayState() > kPlayStopped)
        frame_.StopPlayback();
    const int choice = PlaySourceForCommand(id);
    // Between recordings of an open audio file the file simply stays.
    if (playSource_ >= kPlaySourceFirstRecording && choice >= kPlaySourceFirstRecording &&
        Session().Selector().IsAudioFileCurrent()) {
        SetPlaySource(choice, cdTrack_);
        return;
    }
    int currentSource = 0;
    GetCurrentSource(&currentSource);
    if (!recordings_ ||
        !recordings_->PlayRecordingSource(choice, document_.Model(), currentSource, PieceInfo(document_))) {
        wxBell();
        return;
    }
    SetPlaySource(choice, choice >= kPlaySourceFirstRecording ? cdTrack_ : -1);
}

bool FramePlayback::HasRecording() const
{
    return HasRecordingSource(document_.Model());
}

int FramePlayback::RecordingDiscFlag()
{
    StartDevices();
    if (!recordings_)
        return -1;
    return recordings_->FindRecordingDisc(document_.Model(), document_.CdIdentity(),
                                          PieceInfo(document_)("Icdf").value_or(std::string()));
}

void FramePlayback::ApplyDocumentMenus()
{
    const ScoreModel* model = document_.Model();
    MenuModel instruments = BuildInstrumentMenu(model);
    // The chosen part is ticked.
    for (MenuItemModel& item : instruments.Items())
        item.checkable = !item.IsSeparator();
    if (!instruments.Empty())
        ApplyMenuModel(instruments, instrumentMenu_);
    const MenuModel presets = BuildPresetMenu(model);
    ApplyMenuModel(presets, presetMenu_);
    saved_.Reset();
    ApplyMenuModel(saved_.Menu(), savedMenu_);
    ApplyMenuModel(BuildPlayUsingMenu(model), playUsingMenu_);
    if (wxMenuBar* bar = frame_.GetMenuBar()) {
        auto enable = [bar](wxMenu* submenu, bool enabled) {
            for (size_t top = 0; top < bar->GetMenuCount(); ++top) {
                for (wxMenuItem* item : bar->GetMenu(top)->GetMenuItems()) {
                    if (item->GetSubMenu() == submenu)
                        item->Enable(enabled);
                }
            }
        };
        enable(instrumentMenu_, instruments.enabled);
        enable(presetMenu_, presets.enabled);
        enable(savedMenu_, saved_.Menu().enabled);
        enable(playUsingMenu_, model != nullptr);
    }
}

void FramePlayback::ShowBalloon(const BalloonRequest& request)
{
    wxToolBar* bar = frame_.ToolBarCombo() ? frame_.ToolBarCombo()->FirstRow() : nullptr;
    if (!bar || bar->GetToolsCount() == 0)
        return;
    // The first button sits at the bar's start; the balloon hangs below the bar.
    const wxRect rect(wxPoint(0, 0), wxSize(bar->GetToolSize().x, bar->GetClientSize().y));
    // Not the toolkit's rich tooltip: that one grabs the keyboard and eats
    // the first click, so Ctrl+S or a menu would not answer while it shows.
    BalloonTip::Show(bar, rect, wxString::FromUTF8(request.title), wxString::FromUTF8(request.text),
                     static_cast<unsigned>(request.timeoutSeconds) * 1000u);
    lastBalloonTimeout_ = request.timeoutSeconds;
    ++balloonsShown_;
}

void FramePlayback::OnStartupRequest()
{
    if (shutDown_)
        return;
    ManagerStartup startup(*manager_, options_, manager_->FirstInstance());
    if (const auto balloon = startup.OnStartupRequest())
        ShowBalloon(*balloon);
}

bool FramePlayback::OnOpenManagerRequest()
{
    return !shutDown_ && manager_->OnOpenManagerRequest();
}

bool FramePlayback::OnInfoBalloon(const std::string& text, long timeoutSeconds)
{
    const auto balloon = InfoBalloon(text, timeoutSeconds);
    if (!balloon)
        return false;
    ShowBalloon(*balloon);
    return true;
}

void FramePlayback::OnMenuHighlight(wxMenuEvent& event)
{
    const int id = FromWindowId(event.GetMenuId());
    frame_.Help().TrackMenuItem(event.GetMenuId());
    // These items keep the status bar's text as it is.
    if (id >= 32945 && id <= 33071 && !IsMidiDeviceCommand(id))
        return;
    event.Skip();
}

void FramePlayback::OnMissingFonts()
{
    std::vector<std::string> fonts;
    std::string face;
    for (int index = document_.File().NextMissingFont(&face, -1); index >= 0;
         index = document_.File().NextMissingFont(&face, index)) {
        fonts.push_back(platform::Cp1252ToUtf8(face));
    }
    const std::string question = MissingFontsQuestion(fonts);
    if (question.empty())
        return;
    if (common::ShowMessage(question, document_.Title(), common::kMbYesNo | common::kMbIconQuestion, &frame_) !=
        common::kIdYes)
        return;
    const std::string extra = MissingFontsLinkText(fonts);
    WebLinkRequest request;
    request.onWindowThread = RunOnWindowThread;
    OpenWebLink(request, platform::kIdsPageGetFont, &extra, -1);
}

void FramePlayback::PickColor(bool noteColor)
{
    const uint32_t initial = noteColor ? InvertColor(static_cast<uint32_t>(options_.foreColorOption))
                                       : static_cast<uint32_t>(options_.backColorOption);
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(FromColorRef(initial));
    for (int i = 0; i < 16; ++i)
        data.SetCustomColour(i, CustomColours()[static_cast<size_t>(i)]);
    wxColourDialog dialog(&frame_, &data);
    uint32_t chosen = initial;
    if (dialog.ShowModal() == wxID_OK) {
        chosen = ToColorRef(dialog.GetColourData().GetColour());
        for (int i = 0; i < 16; ++i)
            CustomColours()[static_cast<size_t>(i)] = dialog.GetColourData().GetCustomColour(i);
    }
    if (noteColor)
        options_.SetForeColor(InvertColor(chosen));
    else
        options_.SetBackColor(chosen);
    if (frame_.View())
        frame_.View()->Refresh();
}

void FramePlayback::ToggleGuitarChords()
{
    // In memory only: the options keep the stored choice.
    PropPageMIDI& settings = frame_.MidiSettings();
    settings.Edited().guitarChords =
        settings.Applied().guitarChords == kGuitarChordsAlways ? kGuitarChordsIfGuitarOrLeadsheet : kGuitarChordsAlways;
    settings.Apply(true);
    frame_.StopPlayback();
    Session().OnMidiSettingsChanged(settings);
}

bool FramePlayback::OnCommand(int id)
{
    if (IsMidiDeviceCommand(id)) {
        ChooseMidiDevice(id);
        return true;
    }
    if (id >= kCmdSelectDriveFirst && id <= kCmdSelectDriveLast) {
        Session().Selector().SelectCdTrack(id - kCmdSelectDriveFirst, 0);
        return true;
    }
    if (id == kCmdAudioCd) {
        frame_.StopPlayback();
        SearchPieceRecording(false);
        return true;
    }
    if (id == kCmdDigitalAudioFile) {
        StartDevices();
        if (recordings_)
            recordings_->OpenAudioFile(true);
        return true;
    }
    if (id >= kCmdPlaySourceFirst && id <= kCmdPlaySourceLast) {
        ChoosePlaySource(id);
        return true;
    }
    WebLinkRequest link;
    link.discId = [this] { return selector_ ? selector_->GetSelectedDiscId() : 0u; };
    link.onWindowThread = RunOnWindowThread;
    switch (id) {
    case kCmdPlay:
        if (frame_.GetPlayState() == kShowPlaying) {
            frame_.PausePlayback();
            return true;
        }
        PlayWithDelay();
        return true;
    case kCmdStop:
        startTimer_.Stop();
        return false;
    case kCmdFocusPageBox:
        if (frame_.PageBox())
            frame_.PageBox()->SetFocus();
        return true;
    case kCmdAdjustVolume:
        ToggleVolumeDialog();
        return true;
    case kCmdChangeInstruments:
        OpenInstrumentsDialog();
        return true;
    case kCmdWatchForCds:
        StartDevices();
        if (recordings_)
            recordings_->ToggleWatch();
        return true;
    case kCmdConfigureMidiGeneration: {
        MidiGenerationPageDialog dialog(&frame_);
        PropPageMIDI& settings = frame_.MidiSettings();
        if (ConfigureMidiGeneration(settings, dialog, [this] { frame_.StopPlayback(); }))
            Session().OnMidiSettingsChanged(settings);
        return true;
    }
    case kCmdSaveSelection: {
        std::string label;
        const int region = AddUserRegion(document_.Model(), CurrentScoreContext(), &label);
        if (region < 0)
            return true;
        saved_.Add(platform::Cp1252ToUtf8(label), region);
        ApplyMenuModel(saved_.Menu(), savedMenu_);
        ApplyDocumentMenus();
        return true;
    }
    case kCmdSearchOnlineHelp:
        OpenWebLink(link, platform::kIdsPageOnlineHelp, nullptr, RecordingDiscFlag());
        return true;
    case kCmdGoOnline:
        OpenWebLink(link, platform::kIdsPageGoOnline, nullptr, -1);
        return true;
    case kCmdCheckUpdates:
        OpenWebLink(link, platform::kIdsPageUpgradePlayer, nullptr, -1);
        return true;
    case kCmdManageMusic:
        manager_->OnManageMusicFiles();
        return true;
    case kCmdGuitarChords:
        ToggleGuitarChords();
        return true;
    case kCmdNoteColor:
        PickColor(true);
        return true;
    case kCmdPlayBoxColor:
        PickColor(false);
        return true;
    default:
        return false;
    }
}

bool FramePlayback::OnUpdate(wxUpdateUIEvent& event, int id)
{
    const bool playing = frame_.GetPlayState() == kShowPlaying;
    if (IsMidiDeviceCommand(id)) {
        const int device = frame_.Session() ? frame_.Session()->Stream().GetDevice() : kMidiDefaultDevice;
        event.Enable(!playing && MidiOutCount() > 0);
        event.Check(CommandForDevice(device) == id);
        return true;
    }
    if (id == kCmdAudioCd || id == kCmdDigitalAudioFile) {
        PlayerSelector& selector = Session().Selector();
        const bool recording = HasRecording() && !seekDialog_;
        const bool cd = id == kCmdAudioCd;
        event.Enable(recording && !playing && (cd || selector.HasAudioCodecs()));
        event.Check(playSource_ >= kPlaySourceFirstRecording &&
                    (cd ? selector.IsCdCurrent() : selector.IsAudioFileCurrent()));
        return true;
    }
    if (id >= kCmdInstrumentFirst && id <= kCmdInstrumentLast) {
        event.Enable(document_.Model() != nullptr);
        event.Check(id - kCmdInstrumentFirst == document_.CurrentInstrument());
        return true;
    }
    if (id >= kCmdPlaySourceFirst && id <= kCmdPlaySourceLast) {
        event.Check(PlaySourceForCommand(id) == playSource_ ||
                    (id == kCmdFirstRecording && playSource_ == kPlaySourceFirstRecording));
        event.Enable(!playing && (id < kCmdFirstRecording || HasRecording()));
        return true;
    }
    switch (id) {
    case kCmdPlay:
        OnPlayStateChanged(frame_.GetPlayState());
        event.Enable(document_.HasPages() && CurrentScoreContext() != nullptr);
        return true;
    case kCmdAdjustVolume:
        event.Enable(MidiOutCount() > 0);
        event.Check(VolumeDialog() != nullptr);
        return true;
    case kCmdChangeInstruments:
        event.Enable(document_.Model() != nullptr && !playing);
        return true;
    case kCmdWatchForCds:
        event.Enable(selector_ && selector_->DriveCount() > 0);
        event.Check(recordings_ && recordings_->WatchMode() == kWatchOn);
        return true;
    case kCmdConfigureMidiGeneration:
        event.Enable(!playing);
        return true;
    case kCmdSaveSelection:
        event.Enable(document_.Model() != nullptr && CurrentScoreContext() != nullptr);
        return true;
    case kCmdGuitarChords:
        event.Enable(true);
        return true;
    case kCmdManageMusic:
        event.Enable(true);
        event.Check(manager_->IsVisible());
        return true;
    default:
        return false;
    }
}

} // namespace app
