// The main frame's playback side: the sound side's start, commands, menus, dialogs.
#include "app/ui/frame_playback.h"

#include "app/desktop/web_links.h"
#include "app/device_menu.h"
#include "app/commands/frame_ids.h"
#include "app/help_topics.h"
#include "app/instrument_choices.h"
#include "app/menu_keys.h"
#include "app/options/app_options.h"
#include "app/pellum_doc.h"
#include "app/playback_session.h"
#include "app/ui/frame_balloons.h"
#include "app/ui/frame_devices.h"
#include "app/ui/frame_help.h"
#include "app/ui/frame_music_manager.h"
#include "app/ui/frame_recordings.h"
#include "app/ui/frame_start_delay.h"
#include "app/help/ui/help_popup.h"
#include "app/ui/main_frame.h"
#include "app/ui/options_sheet.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/pellum_view.h"
#include "app/ui/tool_bar_combo.h"
#include "app/ui/tool_icons.h"
#include "app/ui/window_thread.h"
#include "common/prompt.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "playback/controller_dialog_links.h"
#include "playback/midi_generation_config.h"
#include "playback/ui/instruments_dialog.h"
#include "playback/ui/playback_dialogs.h"
#include "playback/ui/tuner_window.h"
#include "playback/ui/volume_dialog.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"

#include <wx/colordlg.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <array>

using playback::ConfigureMidiGeneration;
using playback::ControllerInstruments;
using playback::ControllerTuner;
using playback::kGuitarChordsAlways;
using playback::kGuitarChordsIfGuitarOrLeadsheet;
using playback::PropPageMIDI;
using playback::TunerWindow;

using score::AddUserRegion;
using score::CurrentScoreContext;
using score::ScoreModel;

namespace app {

namespace {

// The one custom-colour set of the two colour commands, for the run.
std::array<wxColour, 16>& CustomColours()
{
    // A function-local static keeps the 16 custom colours for the whole run, shared by the
    // note-colour and play-box-colour commands. They start default-constructed, and nothing here
    // stores them in the options.
    static std::array<wxColour, 16> colours{};
    return colours;
}

wxColour FromColorRef(uint32_t value)
{
    // Red is the low byte, green the next and blue the third, and the top byte is ignored. For
    // example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

uint32_t ToColorRef(const wxColour& colour)
{
    return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
}

} // namespace

// A null menu is ignored. Otherwise the item at position 0 is destroyed until the menu is empty,
// then each model item is appended in order.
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
        // The label and key are joined with a tab, the wx menu form for showing a shortcut. For
        // example, label "Play" and key "Space" become "Play\tSpace".
        const wxString label = wxString::FromUTF8(key.empty() ? item.label : item.label + '\t' + key);
        wxMenuItem* added = item.checkable
            ? menu->AppendCheckItem(ToWindowId(item.id), label, wxString::FromUTF8(item.prompt))
            : menu->Append(ToWindowId(item.id), label, wxString::FromUTF8(item.prompt));
        // The checked flag matters only for checkable items.
        if (item.checkable && item.checked)
            added->Check(true);
        if (!item.enabled)
            added->Enable(false);
    }
}

// The parts are made here but nothing starts yet; Init and StartDevices do that later. recordings_
// is handed timers_, which is declared before the part pointers, so it is already constructed.
FramePlayback::FramePlayback(CMainFrame& frame, AppOptions& options, CPellumDoc& document)
    : frame_(frame), options_(options), document_(document), devices_(std::make_unique<FrameDevices>(frame, options)),
      recordings_(std::make_unique<FrameRecordings>(frame, document, timers_)),
      balloons_(std::make_unique<FrameBalloons>(frame, options)), startDelay_(std::make_unique<FrameStartDelay>(frame))
{
}

FramePlayback::~FramePlayback()
{
    // shutDown_ guards this call, so after the frame's own earlier call to Shutdown the
    // destructor's call does nothing.
    Shutdown();
}

void FramePlayback::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    // The manager saves its list and closes before the frame's windows go.
    balloons_->Shutdown();
    // The volume position saved here is the one the volume window's callback keeps up to date. The
    // window itself goes only at the end.
    options_.SaveVolumePosition();
    devices_->Shutdown();
    startDelay_->Cancel();
    recordings_->Shutdown();
    volume_.reset();
}

PlaybackSession& FramePlayback::Session()
{
    // EnsureSession makes the session on first use, so any caller of Session may create it.
    return frame_.EnsureSession();
}

void FramePlayback::FillPlayMenu(wxMenu* play)
{
    play->AppendSeparator();
    play->AppendCheckItem(
        ToWindowId(kCmdAdjustVolume), "Adjust &Volume...\tCtrl+V", "Show or hide the volume controls");
    play->Append(ToWindowId(kCmdChangeInstruments), "Change MIDI &Instruments...", "Give the parts other instruments");
    play->Append(ToWindowId(kCmdConfigureMidiGeneration), "Configure MIDI &Generation...",
        "Choose how the notes are turned into MIDI");
    recordings_->FillPlayMenu(play);
    devices_->FillPlayMenu(play);
}

void FramePlayback::StartDevices()
{
    // This runs at most once and never after Shutdown, so a late call during close does not
    // restart the sound side.
    if (devicesStarted_ || shutDown_)
        return;
    devicesStarted_ = true;
    PlaybackSession& session = Session();
    // The session plays from the document's instrument table, the same table OpenInstrumentsDialog
    // edits.
    session.UseInstruments(&document_.Instruments());
    // tuner_ must exist before the factory runs. The factory captures this and builds each tuner
    // window from tuner_, parented to the frame.
    tuner_ = std::make_unique<ControllerTuner>(session.Controller());
    session.Controller().SetTunerWindowFactory([this]() -> std::unique_ptr<TunerWindow> {
        return std::make_unique<playback_ui::WxTunerWindow>(*tuner_, &frame_);
    });
    devices_->Start();
    recordings_->Start(session);
}

void FramePlayback::Init()
{
    // OnMenuHighlight sees every highlighted item, to track menu help and to keep the status text
    // for some items.
    frame_.Bind(wxEVT_MENU_HIGHLIGHT, &FramePlayback::OnMenuHighlight, this);
    startDelay_->Init();
}

playback::Recordings* FramePlayback::RecordingPlayers()
{
    return recordings_->Players();
}

void FramePlayback::AfterDocumentOpened()
{
    ApplyDocumentMenus();
    balloons_->OnDocumentShown();
    recordings_->AfterDocumentOpened();
}

void FramePlayback::FillSelectMenu(wxMenu* select)
{
    instrumentMenu_ = new wxMenu;
    // A disabled placeholder fills the submenu until a score's non-empty instrument model replaces
    // it.
    instrumentMenu_->Append(ToWindowId(kCmdPlaceholderInstrument), "trk")->Enable(false);
    select->AppendSubMenu(instrumentMenu_, "&Instrument");
    presetMenu_ = new wxMenu;
    // With a null model, the preset menu starts as the version for no score.
    ApplyMenuModel(BuildPresetMenu(nullptr), presetMenu_);
    select->AppendSubMenu(presetMenu_, "&Preset Selections");
    savedMenu_ = new wxMenu;
    ApplyMenuModel(saved_.Menu(), savedMenu_);
    select->AppendSubMenu(savedMenu_, "Sa&ved Selections");
    select->Append(ToWindowId(kCmdSaveSelection), "Save &Current Selection", "Keep the selection in this menu");
}

void FramePlayback::FillHelpMenu(wxMenu* help)
{
    // The fixed positions 0 to 7 put these entries above whatever the help menu already held.
    help->Insert(0, ToWindowId(kCmdHelpTopics), "&Help Topics", "Show the help's contents");
    help->Insert(1, ToWindowId(kCmdHelpIndex), "Help In&dex", "Show the help's index");
    help->Insert(2, ToWindowId(kCmdContextHelp), "&What's This?\tShift+F1", "Click a part of the window for its help");
    help->Insert(3, ToWindowId(kCmdSearchOnlineHelp), "&Search Online Help", "Search the help on the web site");
    help->InsertSeparator(4);
    help->Insert(5, ToWindowId(kCmdGoOnline), "&Go Online", "Visit the sheet music web site");
    help->Insert(6, ToWindowId(kCmdCheckUpdates), "Check for Player &Updates", "Look for a newer player");
    help->InsertSeparator(7);
}

void FramePlayback::OnPlayStateChanged(ShownPlayState state)
{
    // SetPlayState reports whether the shown state changed. Only then is the toolbar bitmap
    // swapped, so the repeated update events from OnUpdate do not redraw it.
    if (!playButton_.SetPlayState(state))
        return;
    // The Play tool may sit on any row of the combo toolbar, so its row is looked up. With no
    // combo or no row, nothing changes.
    if (wxToolBar* bar = frame_.ToolBarCombo() ? frame_.ToolBarCombo()->RowOf(ToWindowId(kCmdPlay)) : nullptr)
        bar->SetToolNormalBitmap(
            ToWindowId(kCmdPlay), MakeToolIcon(playButton_.ShowsPlay() ? ToolIcon::kPlay : ToolIcon::kPause));
}

void FramePlayback::ToggleVolumeDialog()
{
    // The volume window is made once, on first toggle, at the stored position. Its callback writes
    // each new offset back to options_.volumePosition.
    if (!volume_) {
        volume_ = std::make_unique<playback_ui::VolumeWindow>(&frame_, Session().Gains(),
            platform::gfx::Point{options_.volumePosition.x, options_.volumePosition.y},
            [this](platform::gfx::Point offset) {
                options_.volumePosition = OptionPoint{offset.x, offset.y};
            });
    }
    volume_->Toggle();
    // Dialog() can be null, so the help id is set only when a dialog is present.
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
    // Index 0 of partMenu is skipped. The names start at the second entry and are converted from
    // CP-1252 to UTF-8 for the dialog.
    for (size_t i = 1; i < model->partMenu.size(); ++i)
        names.push_back(platform::Cp1252ToUtf8(model->partMenu[i].name));
    // The dialog edits the document's table, the one the player and the export read.
    ControllerInstruments instruments(session.Controller());
    playback_ui::CInstrListDlg dialog(&frame_, instruments, names);
    SetWindowHelpId(&dialog, kHelpIdDialogBase + kDialogInstruments);
    dialog.Document() = InstrumentDialogSettings(document_, document_.Transposition());
    // Nothing changes on cancel or when the dialog reports no change. Otherwise the document keeps
    // the choices, and the session takes the transposition and rebuilds its performance before the
    // panes update.
    if (dialog.ShowModal() != wxID_OK || !dialog.Changed())
        return;
    KeepInstrumentChoices(document_, dialog.Document());
    session.SetTransposition(document_.Transposition());
    session.RebuildPerformance();
    frame_.UpdatePanes();
}

void FramePlayback::ApplyDocumentMenus()
{
    const ScoreModel* model = document_.Model();
    MenuModel instruments = BuildInstrumentMenu(model);
    // The chosen part is ticked.
    for (MenuItemModel& item : instruments.Items())
        item.checkable = !item.IsSeparator();
    // An empty instrument model leaves the previous items, or the placeholder, in place.
    if (!instruments.Empty())
        ApplyMenuModel(instruments, instrumentMenu_);
    const MenuModel presets = BuildPresetMenu(model);
    ApplyMenuModel(presets, presetMenu_);
    // Saved selections are cleared each time the document menus are rebuilt.
    saved_.Reset();
    ApplyMenuModel(saved_.Menu(), savedMenu_);
    ApplyMenuModel(BuildPlayUsingMenu(model), recordings_->PlayUsingMenu());
    if (wxMenuBar* bar = frame_.GetMenuBar()) {
        // wx enables a submenu through the item that holds it, so each top-level menu's items are
        // searched for the one whose submenu matches.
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
        // Play using follows only whether a score is loaded.
        enable(recordings_->PlayUsingMenu(), model != nullptr);
    }
}

void FramePlayback::OnMenuHighlight(wxMenuEvent& event)
{
    // The raw window id goes to help tracking, and the converted id is used for the range test.
    const int id = FromWindowId(event.GetMenuId());
    frame_.Help().TrackMenuItem(event.GetMenuId());
    // These items keep the status bar's text as it is.
    if (id >= 32945 && id <= 33071 && !IsMidiDeviceCommand(id))
        return;
    // Skip lets the default handling show the item's prompt in the status bar.
    event.Skip();
}

void FramePlayback::OnMissingFonts()
{
    std::vector<std::string> fonts;
    std::string face;
    // NextMissingFont is walked from -1. Each call gives the next index and its face name, until
    // the index is negative.
    for (int index = document_.File().NextMissingFont(&face, -1); index >= 0;
         index = document_.File().NextMissingFont(&face, index)) {
        fonts.push_back(platform::Cp1252ToUtf8(face));
    }
    const std::string question = MissingFontsQuestion(fonts);
    if (question.empty())
        return;
    // Only a Yes answer opens the font page, with the missing fonts passed as extra link text.
    if (common::ShowMessage(question, document_.Title(), common::kMbYesNo | common::kMbIconQuestion, &frame_)
        != common::kIdYes)
        return;
    const std::string extra = MissingFontsLinkText(fonts);
    WebLinkRequest request;
    request.onWindowThread = RunOnWindowThread;
    OpenWebLink(request, platform::kIdsPageGetFont, &extra, -1);
}

void FramePlayback::PickColor(bool noteColor)
{
    // The note colour is stored inverted, so it is inverted for the dialog and inverted back when
    // stored. The play-box colour is used as stored.
    const uint32_t initial = noteColor ? InvertColor(static_cast<uint32_t>(options_.foreColorOption))
                                       : static_cast<uint32_t>(options_.backColorOption);
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(FromColorRef(initial));
    for (int i = 0; i < 16; ++i)
        data.SetCustomColour(i, CustomColours()[static_cast<size_t>(i)]);
    wxColourDialog dialog(&frame_, &data);
    // On cancel, chosen keeps the initial value, so the option is set to what it already held and
    // the view still refreshes. The custom colours are kept only on OK.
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
    // The choice flips on the applied value: always becomes if-guitar-or-leadsheet, and any other
    // value becomes always.
    settings.Edited().guitarChords = settings.Applied().guitarChords == kGuitarChordsAlways
        ? kGuitarChordsIfGuitarOrLeadsheet
        : kGuitarChordsAlways;
    settings.Apply(true);
    // Playback stops before the session takes the changed settings.
    frame_.StopPlayback();
    Session().OnMidiSettingsChanged(settings);
}

bool FramePlayback::OnCommand(int id)
{
    // The device and recording parts look first, and a true from either ends the search.
    if (devices_->OnCommand(id) || recordings_->OnCommand(id))
        return true;
    WebLinkRequest link;
    // The disc id is read only when a link asks for it.
    link.discId = [this] { return recordings_->SelectedDiscId(); };
    link.onWindowThread = RunOnWindowThread;
    switch (id) {
    case kCmdPlay: startDelay_->OnPlay(); return true;
    // Stop cancels a pending start delay but returns false, so the frame's own Stop handling still
    // runs.
    case kCmdStop: startDelay_->Cancel(); return false;
    case kCmdFocusPageBox:
        if (frame_.PageBox())
            frame_.PageBox()->SetFocus();
        return true;
    case kCmdAdjustVolume: ToggleVolumeDialog(); return true;
    case kCmdChangeInstruments: OpenInstrumentsDialog(); return true;
    case kCmdConfigureMidiGeneration: {
        MidiGenerationPageDialog dialog(&frame_);
        PropPageMIDI& settings = frame_.MidiSettings();
        // The stop is passed as a callback. The session hears of the change only when
        // ConfigureMidiGeneration returns true.
        if (ConfigureMidiGeneration(settings, dialog, [this] { frame_.StopPlayback(); }))
            Session().OnMidiSettingsChanged(settings);
        return true;
    }
    case kCmdSaveSelection: {
        std::string label;
        const int region = AddUserRegion(document_.Model(), CurrentScoreContext(), &label);
        // A negative region means nothing was added, and the menus are left alone.
        if (region < 0)
            return true;
        saved_.Add(platform::Cp1252ToUtf8(label), region);
        ApplyMenuModel(saved_.Menu(), savedMenu_);
        ApplyDocumentMenus();
        return true;
    }
    case kCmdSearchOnlineHelp:
        OpenWebLink(link, platform::kIdsPageOnlineHelp, nullptr, recordings_->RecordingDiscFlag());
        return true;
    case kCmdGoOnline: OpenWebLink(link, platform::kIdsPageGoOnline, nullptr, -1); return true;
    case kCmdCheckUpdates: OpenWebLink(link, platform::kIdsPageUpgradePlayer, nullptr, -1); return true;
    case kCmdManageMusic: balloons_->Manager().OnManageMusicFiles(); return true;
    case kCmdGuitarChords: ToggleGuitarChords(); return true;
    case kCmdNoteColor: PickColor(true); return true;
    case kCmdPlayBoxColor: PickColor(false); return true;
    default: return false;
    }
}

bool FramePlayback::OnUpdate(wxUpdateUIEvent& event, int id)
{
    if (devices_->OnUpdate(event, id) || recordings_->OnUpdate(event, id))
        return true;
    // Once the device and recording parts decline, the remaining checks use whether the frame
    // shows playback as playing.
    const bool playing = frame_.GetPlayState() == kShowPlaying;
    if (id >= kCmdInstrumentFirst && id <= kCmdInstrumentLast) {
        event.Enable(document_.Model() != nullptr);
        // The tick goes to the item whose offset from kCmdInstrumentFirst equals the document's
        // current instrument.
        event.Check(id - kCmdInstrumentFirst == document_.CurrentInstrument());
        return true;
    }
    switch (id) {
    case kCmdPlay:
        // Every Play update also refreshes the Play button's picture through OnPlayStateChanged,
        // which redraws only on a change.
        OnPlayStateChanged(frame_.GetPlayState());
        event.Enable(document_.HasPages() && CurrentScoreContext() != nullptr);
        return true;
    case kCmdAdjustVolume:
        // Volume needs at least one MIDI output. Its check shows whether the volume dialog exists.
        event.Enable(devices_->MidiOutCount() > 0);
        event.Check(VolumeDialog() != nullptr);
        return true;
    case kCmdChangeInstruments: event.Enable(document_.Model() != nullptr && !playing); return true;
    case kCmdConfigureMidiGeneration: event.Enable(!playing); return true;
    case kCmdSaveSelection: event.Enable(document_.Model() != nullptr && CurrentScoreContext() != nullptr); return true;
    case kCmdGuitarChords: event.Enable(true); return true;
    case kCmdManageMusic:
        event.Enable(true);
        // The check mirrors whether the manager window is shown.
        event.Check(balloons_->Manager().IsVisible());
        return true;
    default: return false;
    }
}

} // namespace app
