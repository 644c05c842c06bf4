// The main frame's playback controls as a user meets them: Play, pause and
// stop from the toolbar into the null sink with the Play button's picture
// following, the start delay, the tempo commands, the MIDI device menu, a
// balloon that times out, and the help book opened at a topic.
#include "app/device_menu.h"
#include "app/commands/frame_ids.h"
#include "app/pellum_doc.h"
#include "app/play_controls.h"
#include "app/playback_session.h"
#include "app/ui/frame_files.h"
#include "app/ui/frame_help.h"
#include "app/ui/frame_balloons.h"
#include "app/ui/frame_devices.h"
#include "app/ui/frame_playback.h"
#include "app/ui/frame_recordings.h"
#include "app/ui/frame_start_delay.h"
#include "app/ui/main_frame.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/goto_dialogs.h"
#include "app/ui/pellum_view.h"
#include "app/ui/splash_window.h"
#include "app/ui/tool_bar_combo.h"
#include "app/document_menus.h"
#include "playback/midi_settings.h"
#include "playback/ui/volume_dialog.h"
#include "playback/performance.h"
#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"
#include "platform/environment.h"
#include "../app_test_scores.h"
#include "main_frame_test.h"
#include "support/cd_image.h"
#include "support/gui_test.h"
#include "support/program_fonts_setup.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"
#include "support/stub_document_host.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/html/htmlwin.h>
#include <wx/uiaction.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/popupwin.h>
#include <wx/slider.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

using playback::ThePerformance;
using playback::VolumeLine;
using playback::kGuitarChordsAlways;
using playback::kGuitarChordsIfGuitarOrLeadsheet;
using playback::kMidiGraceSlider;
using playback::kMidiPageTemplate;

namespace {

using namespace app;

bool HasShownPopup(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (dynamic_cast<wxPopupWindow*>(child) && child->IsShown())
            return true;
        if (HasShownPopup(child))
            return true;
    }
    return false;
}

class FramePlaybackTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (IsSkipped())
            return;
        wxInitAllImageHandlers();
        // The help book is copied beside the program in the build folder.
        if (const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR")) {
            platform::Environment environment = platform::Environment::Current();
            environment.SetProgramDir(binary);
            platform::Environment::SetCurrent(environment);
        }
        // Not a first start: no download balloon.
        options_.firstLogin = 0;
        CreateFrame(1000, 700);
        ASSERT_TRUE(OpenAndShow(app_test::WriteScore(env_.Root() / "piece.mtd", 24, "Toolbar Piece")));
        ASSERT_TRUE(testing_support::PumpUntil([&] { return frame_->View()->HasPaintedPage(); }));
    }
    // A click on a toolbar button.
    void Click(int command)
    {
        wxCommandEvent event(wxEVT_TOOL, ToWindowId(command));
        wxToolBar* row = frame_->ToolBarCombo()->RowOf(ToWindowId(command));
        ASSERT_NE(row, nullptr);
        event.SetEventObject(row);
        row->GetEventHandler()->ProcessEvent(event);
        testing_support::PumpEvents();
    }
    bool Enabled(int command)
    {
        wxUpdateUIEvent update(ToWindowId(command));
        frame_->ProcessWindowEvent(update);
        return update.GetEnabled();
    }
    bool Checked(int command)
    {
        wxUpdateUIEvent update(ToWindowId(command));
        frame_->ProcessWindowEvent(update);
        return update.GetChecked();
    }

};

TEST_F(FramePlaybackTest, PlayPauseAndStopFromTheToolbar)
{
    FramePlayback& playback = frame_->Playback();
    const wxBitmap playPicture = frame_->ToolBarCombo()->FindById(ToWindowId(kCmdPlay))->GetNormalBitmap();
    Click(kCmdPlay);
    ASSERT_EQ(frame_->GetPlayState(), kShowPlaying);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !frame_->View()->Playback().LitNotes().empty(); }));
    // The button now shows the pause picture.
    Enabled(kCmdPlay);
    const wxBitmap pausePicture = frame_->ToolBarCombo()->FindById(ToWindowId(kCmdPlay))->GetNormalBitmap();
    EXPECT_FALSE(pausePicture.ConvertToImage().GetData() == nullptr);
    EXPECT_NE(0, memcmp(playPicture.ConvertToImage().GetData(), pausePicture.ConvertToImage().GetData(),
                        static_cast<size_t>(playPicture.GetWidth() * playPicture.GetHeight() * 3)));
    testing_support::SaveScreenshot(*frame_, "frame_playback_playing");

    // Play while playing pauses; again resumes.
    Click(kCmdPlay);
    EXPECT_EQ(frame_->GetPlayState(), kShowPaused);
    Click(kCmdPlay);
    EXPECT_EQ(frame_->GetPlayState(), kShowPlaying);
    // A device cannot change while the music plays.
    EXPECT_FALSE(Enabled(kCmdMidiDeviceDefault));

    Click(kCmdStop);
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
    EXPECT_FALSE(ThePerformance().IsPlaying());
    EXPECT_TRUE(Enabled(kCmdPlay));
    EXPECT_FALSE(playback.StartDelay().Waiting());
}

// The program's own start leaves the sound side until its first page is on
// screen; a Play before then starts it and plays, at the speed chosen meanwhile.
class LaterDevicesTest : public app_test::MainFrameTest {
protected:
    // A frame that leaves its sound side for later, showing a score of `title`.
    void OpenLater(const char* title)
    {
        options_.firstLogin = 0;
        document_ = std::make_unique<CPellumDoc>(host_);
        frame_ = new CMainFrame(options_, *document_, DeviceStart::kLater);
        frame_->SetSize(1000, 700);
        ASSERT_TRUE(OpenAndShow(app_test::WriteScore(env_.Root() / "piece.mtd", 24, title)));
    }
};

TEST_F(LaterDevicesTest, TheFirstPlayStartsTheSoundSideAndPlaysAtTheChosenSpeed)
{
    ASSERT_NO_FATAL_FAILURE(OpenLater("Later Piece"));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return frame_->View()->HasPaintedPage(); }));
    EXPECT_FALSE(frame_->Playback().DevicesStarted());
    EXPECT_EQ(frame_->Session(), nullptr);

    Run(kCmdFaster);
    EXPECT_EQ(frame_->Session(), nullptr);
    uint32_t numerator = 0, denominator = 0;
    TempoRatioOfPosition(frame_->TempoControl()->GetPos(), &numerator, &denominator);
    EXPECT_GT(numerator, denominator);

    Run(kCmdPlay);
    EXPECT_TRUE(frame_->Playback().DevicesStarted());
    ASSERT_NE(frame_->Session(), nullptr);
    EXPECT_EQ(frame_->Session()->TempoRatio(), std::make_pair(numerator, denominator));
    ASSERT_EQ(frame_->GetPlayState(), kShowPlaying);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !frame_->View()->Playback().LitNotes().empty(); }));
    ASSERT_NE(frame_->Playback().Devices().Menu(), nullptr);
    EXPECT_GE(frame_->Playback().Devices().Menu()->GetMenuItemCount(), 1u);
    Run(kCmdStop);
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
}

// The sync-source prompt can answer after the frame has shut down, before the
// sound side ever started: every answer then does nothing.
TEST_F(LaterDevicesTest, ASyncSourceAnswerAfterShutdownDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenLater("Late Answer"));
    frame_->Playback().Shutdown();
    for (int message : {kMsgSyncUseMidi, kMsgSyncChooseTrack, kMsgSyncDiscInserted, kMsgSyncAudioFile}) {
        frame_->Playback().Recordings().SyncSourceChosen(message);
        EXPECT_FALSE(frame_->Playback().DevicesStarted()) << message;
    }
}

TEST_F(FramePlaybackTest, StartDelayWaitsAndStopCancels)
{
    FramePlayback& playback = frame_->Playback();
    playback.StartDelay().SetDelay(10000);
    Click(kCmdPlay);
    EXPECT_TRUE(playback.StartDelay().Waiting());
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
    Click(kCmdStop);
    EXPECT_FALSE(playback.StartDelay().Waiting());
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
}

TEST_F(FramePlaybackTest, TempoCommandsMoveTheControl)
{
    CNumericEdit* tempo = frame_->TempoControl();
    ASSERT_NE(tempo, nullptr);
    const int before = tempo->GetPos();
    frame_->RunCommand(kCmdFaster);
    EXPECT_GT(tempo->GetPos(), before);
    EXPECT_EQ(TempoChanger::LastPosition(), tempo->GetPos());
    frame_->RunCommand(kCmdATempo);
    EXPECT_EQ(tempo->GetPos(), kTempoPositionNormal);
    frame_->RunCommand(kCmdSlower);
    EXPECT_LT(tempo->GetPos(), kTempoPositionNormal);
}

TEST_F(FramePlaybackTest, DeviceMenuListsTheDevicesWithTheDefaultChecked)
{
    wxMenu* menu = frame_->Playback().Devices().Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->GetMenuItemCount(), 1u);
    EXPECT_EQ(FromWindowId(menu->FindItemByPosition(0)->GetId()), kCmdMidiDeviceDefault);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "System Default");
    EXPECT_TRUE(Enabled(kCmdMidiDeviceDefault));
    EXPECT_TRUE(Checked(kCmdMidiDeviceDefault));
    // A device that is not there chooses the default.
    frame_->RunCommand(kCmdMidiDeviceLast);
    EXPECT_EQ(frame_->Session()->Stream().GetDevice(), kMidiDefaultDevice);
    EXPECT_EQ(options_.midiDeviceIndex, 0);
    // The watch counts again after its timer and rebuilds nothing when the count holds.
    const int count = frame_->Playback().Devices().MidiOutCount();
    EXPECT_TRUE(frame_->Playback().Devices().Watch().OnTimer(kTimerDeviceChange));
    EXPECT_EQ(frame_->Playback().Devices().MidiOutCount(), count);
}

// Two ports of the machine, by name; nothing is played through them here.
class TwoPorts : public platform::MidiOutDevices {
public:
    int Count() override { return count; }
    std::string Name(int device) override { return device == 0 ? "Port A" : "Port B"; }
    int Open(int, platform::MidiStreamClient*, std::unique_ptr<platform::MidiOutPort>*) override
    {
        return platform::kMidiBadDeviceId;
    }
    int count = 2;
};

TEST_F(FramePlaybackTest, TheChosenMidiDeviceIsKeptAtOnceAndChosenAgainAtTheNextStart)
{
    TwoPorts ports;
    frame_->Session()->SetOutputDevices(&ports);
    frame_->Playback().Devices().RebuildMidiDeviceMenu();
    Run(kCmdMidiDeviceFirst + 1);
    EXPECT_EQ(frame_->Session()->Stream().GetDevice(), 1);
    // In the store the moment it is chosen, not only when the window closes.
    EXPECT_EQ(options_.Profile().GetInt("MIDIDeviceIndex", 0), 2);

    struct Case {
        int portsThere;
        int device;
        int checked;
    } cases[] = {
        {2, 1, kCmdMidiDeviceFirst + 1},
        // The port is gone: the system default plays.
        {1, kMidiDefaultDevice, kCmdMidiDeviceDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portsThere);
        ports.count = c.portsThere;
        // The next start: the option read from the store, the menu built for the ports there.
        options_.midiDeviceIndex = 0;
        options_.Load();
        frame_->Session()->Stream().SetDevice(kMidiDefaultDevice);
        frame_->Playback().Devices().RebuildMidiDeviceMenu();
        EXPECT_EQ(frame_->Session()->Stream().GetDevice(), c.device);
        EXPECT_TRUE(Checked(c.checked));
    }
}

TEST_F(FramePlaybackTest, AKeyDuringTheSplashOnlyClosesIt)
{
    wxTheApp->SetTopWindow(frame_);
    ASSERT_NE(ShowStartupSplash("1.19.0"), nullptr);
    testing_support::PumpEvents();
    // Space as the toolkit hands a key over: first to the main window's key
    // hook, where it plays. While the splash is up it only closes the splash.
    auto pressSpace = [&] {
        wxKeyEvent space(wxEVT_CHAR_HOOK);
        space.m_keyCode = WXK_SPACE;
        space.m_uniChar = ' ';
        space.SetEventObject(&View());
        frame_->GetEventHandler()->ProcessEvent(space);
    };
    pressSpace();
    EXPECT_EQ(CSplashWnd::Current(), nullptr) << "the splash goes at once";
    testing_support::PumpEvents();
    EXPECT_TRUE(frame_->GetPlayState() == kShowStopped && !frame_->Playback().StartDelay().Waiting())
        << "the key went to the splash alone";
    pressSpace();
    EXPECT_TRUE(testing_support::PumpUntil(
        [&] { return frame_->GetPlayState() != kShowStopped || frame_->Playback().StartDelay().Waiting(); }))
        << "with the splash gone the key plays";
    Click(kCmdStop);
}

TEST_F(FramePlaybackTest, BalloonShownAndTimedOut)
{
    FramePlayback& playback = frame_->Playback();
    EXPECT_FALSE(playback.Balloons().OnInfoBalloon("", 10));
    EXPECT_EQ(playback.Balloons().BalloonsShown(), 0);
    EXPECT_TRUE(playback.Balloons().OnInfoBalloon("Your music is ready.", 1));
    EXPECT_EQ(playback.Balloons().LastBalloonTimeout(), 1);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return HasShownPopup(frame_->ToolBarCombo()); }));
    testing_support::SaveScreenshot(*frame_, "frame_playback_balloon");
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !HasShownPopup(frame_->ToolBarCombo()); }, 400));
    // A time-out of 1000 seconds or more stays until dismissed.
    EXPECT_TRUE(playback.Balloons().OnInfoBalloon("Stays", 1000));
    EXPECT_EQ(playback.Balloons().LastBalloonTimeout(), 0);
    EXPECT_EQ(playback.Balloons().BalloonsShown(), 2);
}

// While a balloon shows, keys and clicks still reach the window: G opens Go
// to Page, and the first click on the page box puts the keyboard there.
TEST_F(FramePlaybackTest, ABalloonLeavesKeysAndClicksToTheWindow)
{
    View().SetFocus();
    if (!testing_support::PumpUntil([&] { return wxWindow::FindFocus() == &View(); }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    ASSERT_TRUE(frame_->Playback().Balloons().OnInfoBalloon("Your music is ready.", 1000));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return HasShownPopup(frame_->ToolBarCombo()); }));
    testing_support::SaveScreenshot(*frame_, "frame_playback_balloon_stays");

    wxUIActionSimulator input;
    input.Char('g');
    EXPECT_TRUE(testing_support::PumpUntil([&] { return View().GoTo().PageDialog() != nullptr; })) << "the key reached the frame";
    if (View().GoTo().PageDialog())
        View().GoTo().PageDialog()->Close();
    testing_support::PumpEvents();

    wxWindow* box = frame_->PageBox();
    const wxRect rect = box->GetScreenRect();
    input.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    testing_support::PumpEvents();
    input.MouseClick();
    EXPECT_TRUE(testing_support::PumpUntil([&] { return wxWindow::FindFocus() == box; }))
        << "the first click reached the page box";
    EXPECT_TRUE(HasShownPopup(frame_->ToolBarCombo())) << "the balloon stays until clicked or timed out";
}

// The balloon is a popup above every window: while a modal dialog runs it
// hides, so that it covers none of the dialog, and it comes back after.
TEST_F(FramePlaybackTest, ABalloonHidesWhileAModalDialogRuns)
{
    ASSERT_TRUE(frame_->Playback().Balloons().OnInfoBalloon("Your music is ready.", 1000));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return HasShownPopup(frame_->ToolBarCombo()); }));

    // File > Open, answered with Cancel once the balloon has gone.
    class Look : public wxModalDialogHook {
    public:
        explicit Look(wxWindow* bar) : bar_(bar) { }
        bool asked = false;
        bool hidden = false;

    protected:
        int Enter(wxDialog* dialog) override
        {
            // Met twice as it starts: answered once.
            if (!asked) {
                asked = true;
                dialog->CallAfter([this, dialog] {
                    hidden = testing_support::PumpUntil([&] { return dialog->IsShown() && !HasShownPopup(bar_); });
                    testing_support::SaveScreenshot(
                        wxRect(wxPoint(0, 0), wxGetDisplaySize()), "frame_playback_balloon_under_open");
                    dialog->EndModal(wxID_CANCEL);
                });
            }
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}

    private:
        wxWindow* bar_;
    } look(frame_->ToolBarCombo());
    look.Register();
    wxCommandEvent open(wxEVT_MENU, ToWindowId(kCmdFileOpen));
    open.SetEventObject(frame_);
    frame_->ProcessWindowEvent(open);
    look.Unregister();
    ASSERT_TRUE(look.asked) << "File > Open ran no dialog";
    EXPECT_TRUE(look.hidden) << "the balloon stayed above the Open dialog";
    EXPECT_TRUE(testing_support::PumpUntil([&] { return HasShownPopup(frame_->ToolBarCombo()); }))
        << "the balloon came back when the dialog ended";
}

TEST_F(FramePlaybackTest, HelpOpensAtATopic)
{
    FrameHelp& help = frame_->Help();
    ASSERT_TRUE(std::filesystem::exists(help.HelpBookPath())) << help.HelpBookPath();
    ASSERT_TRUE(help.HelpPathSet());
    ASSERT_TRUE(help.ShowHelpTopic(kHelpIdCommandBase + kCmdPlay));
    testing_support::PumpEvents();
    wxHtmlHelpWindow* window = help.Controller()->GetHelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetHtmlWindow()->GetOpenedPage().EndsWith("playing.htm"))
        << window->GetHtmlWindow()->GetOpenedPage();
    // The toolbar's buttons and controls answer with their own topics.
    app::CToolBarCombo* bar = frame_->ToolBarCombo();
    const wxPoint onBar = bar->ClientToScreen(wxPoint(4, bar->GetClientSize().y / 2));
    wxCommandEvent enter(wxEVT_TOOL_ENTER, bar->GetId());
    enter.SetEventObject(bar);
    enter.SetInt(ToWindowId(kCmdPlay));
    bar->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(help.HelpIdAt(bar, onBar), kHelpIdCommandBase + kCmdPlay);
    enter.SetInt(-1);
    bar->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(help.HelpIdAt(bar, onBar), 0) << "the pointer left the buttons";
    wxWindow* box = bar->FindWindow(kIdInstrumentBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(help.HelpIdAt(box, box->GetScreenPosition()), kHelpIdCommandBase + kIdInstrumentBox);
    // An id the book does not know opens its contents.
    EXPECT_TRUE(help.ShowHelpTopic(0x30000));
    if (wxFrame* helpFrame = help.Controller()->GetFrame())
        helpFrame->Close(true);
    testing_support::PumpEvents();
}

TEST_F(FramePlaybackTest, MenusFollowTheScore)
{
    wxMenu* instruments = frame_->Playback().InstrumentMenu();
    ASSERT_NE(instruments, nullptr);
    EXPECT_EQ(FromWindowId(instruments->FindItemByPosition(0)->GetId()), kCmdInstrumentFirst);
    wxMenu* presets = frame_->Playback().PresetMenu();
    EXPECT_EQ(presets->FindItemByPosition(0)->GetItemLabelText(), "Opening");
    wxMenu* saved = frame_->Playback().SavedMenu();
    ASSERT_EQ(saved->GetMenuItemCount(), 1u);
    EXPECT_FALSE(saved->FindItemByPosition(0)->IsEnabled());
    // Each device item carries its prompt for the status bar.
    wxMenu* devices = frame_->Playback().Devices().Menu();
    for (size_t i = 1; i < devices->GetMenuItemCount(); ++i)
        EXPECT_EQ(devices->FindItemByPosition(i)->GetHelp(), "Select this MIDI playback device");
}

} // namespace

namespace {

// Adjust Volume opens the volume window; a second time closes it.
TEST_F(FramePlaybackTest, AdjustVolumeToggles)
{
    frame_->RunCommand(kCmdAdjustVolume);
    testing_support::PumpEvents();
    ASSERT_NE(frame_->Playback().VolumeDialog(), nullptr);
    EXPECT_TRUE(Checked(kCmdAdjustVolume));
    frame_->RunCommand(kCmdAdjustVolume);
    testing_support::PumpEvents();
    EXPECT_EQ(frame_->Playback().VolumeDialog(), nullptr);
}

} // namespace

namespace {

// Ctrl+H twice gives back the piece's own guitar-chord choice.
TEST_F(FramePlaybackTest, GuitarChordsToggleTwiceRestores)
{
    const int before = frame_->MidiSettings().Applied().guitarChords;
    frame_->RunCommand(kCmdGuitarChords);
    EXPECT_EQ(frame_->MidiSettings().Applied().guitarChords,
              before == kGuitarChordsAlways ? kGuitarChordsIfGuitarOrLeadsheet : kGuitarChordsAlways);
    frame_->RunCommand(kCmdGuitarChords);
    EXPECT_EQ(frame_->MidiSettings().Applied().guitarChords,
              before == kGuitarChordsIfGuitarOrLeadsheet || before == kGuitarChordsAlways ? before
                                                                                          : kGuitarChordsAlways);
    // Still plays with the new choice.
    EXPECT_TRUE(frame_->StartPlayback());
    frame_->StopPlayback();
}

} // namespace

namespace {

// A piece with a dynamic mark that explains itself when clicked.
std::filesystem::path WriteScoreWithDynamic(const std::filesystem::path& path)
{
    const std::string text = "title Marked Piece\nkey 0\ntime 4/4\ntempo 100\nperline 4\n"
                             "part Violin | program 40 | clef treble\npart Viola | program 41 | clef treble\n"
                             "part Cello | program 42 | clef bass\n"
                             "dynamic Violin 1 f\n"
                             "measure\nViolin: c5/1\nViola: g4/1\nCello: c3/1\n"
                             "measure\nViolin: d5/1\nViola: a4/1\nCello: d3/1\n";
    scoregen::ScoreDescription description;
    std::string error;
    EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
    EXPECT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(scoregen::MakeScore(description))));
    return path;
}

// The first point of the view (client pixels) whose mark has the help id.
std::optional<wxPoint> FindHelpMark(CPellumView& view, int helpId)
{
    const wxSize size = view.GetClientSize();
    for (int y = 0; y < size.y; y += 3)
        for (int x = 0; x < size.x; x += 3)
            if (view.GetHitCommandId({x, y}) == helpId)
                return wxPoint(x, y);
    return std::nullopt;
}

void SendMouse(wxWindow& window, wxEventType type, const wxPoint& point)
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

TEST_F(FramePlaybackTest, AHelpMarkClickShowsItsPageByThePointer)
{
    ASSERT_TRUE(frame_->OpenDocument(WriteScoreWithDynamic(env_.Root() / "marked.mtd")));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return frame_->View()->HasPaintedPage(); }));
    CPellumView& view = *frame_->View();
    // The piece's first dynamic.
    const std::optional<wxPoint> mark = FindHelpMark(view, kHelpIdDynamicsFirst);
    ASSERT_TRUE(mark) << "the dynamic mark is not under any point of the view";

    wxUIActionSimulator().MouseMove(view.ClientToScreen(*mark));
    testing_support::PumpEvents();
    SendMouse(view, wxEVT_LEFT_DOWN, *mark);
    SendMouse(view, wxEVT_LEFT_UP, *mark);
    testing_support::PumpEvents();
    FrameHelp& help = frame_->Help();
    HelpPopup* popup = help.Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(popup->Page(), "dynamics.htm");
    EXPECT_TRUE(popup->Html()->GetOpenedPage().EndsWith("dynamics.htm")) << popup->Html()->GetOpenedPage();
    EXPECT_EQ(popup->GetTitle(), "Dynamics");
    EXPECT_EQ(popup->GetSize(), wxSize(kHelpPopupWidth, kHelpPopupHeight));
    testing_support::SaveScreenshot(*popup, "frame_help_popup");

    // The main window active again: the popup goes.
    wxActivateEvent activate(wxEVT_ACTIVATE, true);
    activate.SetEventObject(frame_);
    frame_->GetEventHandler()->ProcessEvent(activate);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return help.Popup() == nullptr; }));

    // F1 with the pointer on the mark opens the same page in the help window.
    frame_->View()->SetFocus();
    help.OnF1(frame_->View());
    testing_support::PumpEvents();
    wxHtmlHelpWindow* window = help.Controller()->GetHelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetHtmlWindow()->GetOpenedPage().EndsWith("dynamics.htm"))
        << window->GetHtmlWindow()->GetOpenedPage();
    if (wxFrame* helpFrame = help.Controller()->GetFrame())
        helpFrame->Close(true);
    testing_support::PumpEvents();
}

// "Click the music again to close that window": a click anywhere on the
// music closes the popup, the mark's own included, and opens nothing.
TEST_F(FramePlaybackTest, AClickOnTheMusicClosesTheHelpPopup)
{
    ASSERT_TRUE(frame_->OpenDocument(WriteScoreWithDynamic(env_.Root() / "marked.mtd")));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return frame_->View()->HasPaintedPage(); }));
    CPellumView& view = *frame_->View();
    const std::optional<wxPoint> mark = FindHelpMark(view, kHelpIdDynamicsFirst);
    ASSERT_TRUE(mark);
    FrameHelp& help = frame_->Help();
    const wxSize client = view.GetClientSize();
    struct Place {
        const char* name;
        wxPoint at;
    };
    for (const Place& place : {Place{"the mark", *mark}, Place{"beside the mark", *mark + wxPoint(40, 0)},
                               Place{"below the music", wxPoint(client.x / 2, client.y - 4)}}) {
        SCOPED_TRACE(place.name);
        SendMouse(view, wxEVT_LEFT_DOWN, *mark);
        SendMouse(view, wxEVT_LEFT_UP, *mark);
        ASSERT_TRUE(testing_support::PumpUntil([&] { return help.Popup() && help.Popup()->IsShown(); }));
        SendMouse(view, wxEVT_LEFT_DOWN, place.at);
        SendMouse(view, wxEVT_LEFT_UP, place.at);
        EXPECT_TRUE(testing_support::PumpUntil([&] { return help.Popup() == nullptr; }));
    }
}

// The marks' own topic opens in the help window, not the popup; without the
// book nothing opens.
TEST_F(FramePlaybackTest, TheHelpMarksTopicGoesToTheHelpWindow)
{
    FrameHelp& help = frame_->Help();
    EXPECT_TRUE(help.ShowHelpPopup(kHelpIdHelpMarks));
    testing_support::PumpEvents();
    EXPECT_EQ(help.Popup(), nullptr);
    wxHtmlHelpWindow* window = help.Controller()->GetHelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetHtmlWindow()->GetOpenedPage().EndsWith("helpmarks.htm"))
        << window->GetHtmlWindow()->GetOpenedPage();
    EXPECT_FALSE(help.ShowHelpPopup(1)) << "an id the book does not know shows nothing";
    EXPECT_EQ(help.Popup(), nullptr);
    // A clef's page opens at that clef.
    ASSERT_TRUE(help.ShowHelpPopup(kHelpIdClefsFirst + 6));
    ASSERT_NE(help.Popup(), nullptr);
    EXPECT_EQ(help.Popup()->Page(), "clefs.htm#id3066");
    EXPECT_GT(help.Popup()->Html()->GetViewStart().y, 0) << "scrolled to the G clef";
    if (wxFrame* helpFrame = help.Controller()->GetFrame())
        helpFrame->Close(true);
    testing_support::PumpEvents();
}

// F1 in a dialog opens the dialog's own page.
TEST_F(FramePlaybackTest, F1InADialogOpensItsPage)
{
    auto* dialog = new wxDialog(frame_, wxID_ANY, "Adjust Volume");
    auto* button = new wxButton(dialog, wxID_OK, "OK");
    SetWindowHelpId(dialog, kHelpIdDialogBase + kDialogVolume);
    dialog->Show();
    testing_support::PumpEvents();
    FrameHelp& help = frame_->Help();
    help.OnF1(button);
    testing_support::PumpEvents();
    wxHtmlHelpWindow* window = help.Controller()->GetHelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetHtmlWindow()->GetOpenedPage().Contains("dialogs.htm"))
        << window->GetHtmlWindow()->GetOpenedPage();
    EXPECT_TRUE(window->GetHtmlWindow()->GetOpenedAnchor() == "id131772") << window->GetHtmlWindow()->GetOpenedAnchor();
    dialog->Destroy();
    testing_support::PumpEvents();
    EXPECT_EQ(WindowHelpId(dialog), 0) << "a destroyed window forgets its id";

    // The F1 key anywhere is taken; Shift+F1 (context help), Ctrl+F1 and other keys are not.
    struct Key {
        int code;
        int modifiers;
        int result;
    } const keys[] = {
        {WXK_F1, wxMOD_NONE, wxEventFilter::Event_Processed},
        {WXK_F1, wxMOD_SHIFT, wxEventFilter::Event_Skip},
        {WXK_F1, wxMOD_CONTROL, wxEventFilter::Event_Skip},
        {WXK_F2, wxMOD_NONE, wxEventFilter::Event_Skip},
    };
    for (const Key& k : keys) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = k.code;
        key.SetShiftDown(k.modifiers & wxMOD_SHIFT);
        key.SetControlDown(k.modifiers & wxMOD_CONTROL);
        EXPECT_EQ(help.FilterEvent(key), k.result) << k.code << " " << k.modifiers;
    }
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_F1;
    EXPECT_EQ(help.FilterEvent(up), wxEventFilter::Event_Skip);
    if (wxFrame* helpFrame = help.Controller()->GetFrame())
        helpFrame->Close(true);
    testing_support::PumpEvents();
}

TEST_F(FramePlaybackTest, SaveAsMidiComesOutAndGoesBackOnce)
{
    wxMenu* file = frame_->GetMenuBar()->GetMenu(0);
    const int id = ToWindowId(kCmdSaveAsMidi);
    size_t position = 0;
    ASSERT_NE(file->FindChildItem(id, &position), nullptr);
    const size_t count = file->GetMenuItemCount();
    frame_->Files().ShowSaveAsMidi(true);
    frame_->Files().ShowSaveAsMidi(true);
    EXPECT_EQ(file->FindChildItem(id), nullptr);
    EXPECT_EQ(file->GetMenuItemCount(), count - 1);
    frame_->Files().ShowSaveAsMidi(false);
    frame_->Files().ShowSaveAsMidi(false);
    size_t back = 0;
    wxMenuItem* item = file->FindChildItem(id, &back);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(back, position);
    EXPECT_EQ(item->GetItemLabel(), "Save as &MIDI...");
    EXPECT_EQ(file->GetMenuItemCount(), count);
    // Opening a score keeps it there.
    frame_->Files().ShowSaveAsMidi(true);
    ASSERT_TRUE(frame_->OpenDocument(app_test::WriteScore(env_.Root() / "again.mtd", 4)));
    EXPECT_NE(file->FindChildItem(id), nullptr);
}

TEST_F(FramePlaybackTest, TheInstrumentBoxSelectsByTheBeginningOfAName)
{
    ASSERT_TRUE(frame_->OpenDocument(WriteScoreWithDynamic(env_.Root() / "strings.mtd")));
    auto* box = dynamic_cast<wxChoice*>(frame_->ToolBarCombo()->FindWindow(kIdInstrumentBox));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetCount(), 4u) << "all instruments and three parts";
    EXPECT_EQ(frame_->InstrumentMenuText(2), box->GetString(2).utf8_string());
    EXPECT_EQ(frame_->InstrumentMenuText(9), "");
    frame_->SelectInstrumentText("viol");
    EXPECT_EQ(box->GetSelection(), 1) << "Violin, the first after the first item";
    frame_->SelectInstrumentText("VIOLA");
    EXPECT_EQ(box->GetSelection(), 2);
    frame_->SelectInstrumentText("Trumpet");
    EXPECT_EQ(box->GetSelection(), 2) << "no match keeps the selection";
    frame_->SelectInstrumentText(box->GetString(0).utf8_string());
    EXPECT_EQ(box->GetSelection(), 0);
}

} // namespace

namespace {

// Play using through the frame: a MIDI choice is ticked and reaches the
// player, the CD and audio-file items are check items the frame answers
// (greyed for a piece without a recording), and a recording item of such a
// piece keeps the old choice.
TEST_F(FramePlaybackTest, PlayUsingChoicesReachThePlayer)
{
    wxMenu* playUsing = frame_->Playback().Recordings().PlayUsingMenu();
    ASSERT_NE(playUsing, nullptr);
    for (int id : {kCmdAudioCd, kCmdDigitalAudioFile}) {
        wxMenuItem* item = playUsing->FindItem(ToWindowId(id));
        ASSERT_NE(item, nullptr) << id;
        EXPECT_TRUE(item->IsCheckable()) << id;
        EXPECT_FALSE(Enabled(id)) << "the piece names no recording";
        EXPECT_FALSE(Checked(id));
    }
    frame_->RunCommand(kCmdPlaySourceFirst + 1);
    EXPECT_EQ(frame_->Playback().Recordings().PlaySource(), 1);
    EXPECT_EQ(frame_->EnsureSession().PlaySource(), 1);
    EXPECT_TRUE(Checked(kCmdPlaySourceFirst + 1));
    EXPECT_FALSE(Checked(kCmdPlaySourceFirst));
    frame_->RunCommand(kCmdFirstRecording);
    EXPECT_EQ(frame_->Playback().Recordings().PlaySource(), 1);
    EXPECT_FALSE(Enabled(kCmdFirstRecording));
    EXPECT_FALSE(frame_->Playback().Recordings().HasRecording());
    EXPECT_EQ(frame_->Playback().Recordings().RecordingDiscFlag(), -1);
    EXPECT_EQ(frame_->Playback().Recordings().SeekCdDialog(), nullptr) << "no disc is asked for";
}

// Configure MIDI Generation from the Play menu: the page's OK applies.
TEST_F(FramePlaybackTest, ConfigureMidiGenerationFromThePlayMenu)
{
    ASSERT_NE(frame_->GetMenuBar()->FindItem(ToWindowId(kCmdConfigureMidiGeneration)), nullptr);
    EXPECT_TRUE(Enabled(kCmdConfigureMidiGeneration));
    bool seen = false;
    frame_->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* modal = dynamic_cast<wxDialog*>(window);
            wxWindow* page = modal ? modal->FindWindow(kMidiPageTemplate) : nullptr;
            if (page && modal->IsModal()) {
                if (auto* grace = dynamic_cast<wxSlider*>(page->FindWindow(kMidiGraceSlider)))
                    grace->SetValue(5);
                seen = true;
                modal->EndModal(wxID_OK);
            }
        }
    });
    frame_->RunCommand(kCmdConfigureMidiGeneration);
    EXPECT_TRUE(seen);
    EXPECT_EQ(frame_->MidiSettings().Applied().grace, 5);
}

// The volume window's toggle shows the program's lines; the synthesizer's
// slider sets the gain the synthesizer plays with.
TEST_F(FramePlaybackTest, VolumeWindowLinesSetTheSessionsGains)
{
    frame_->RunCommand(kCmdAdjustVolume);
    testing_support::PumpEvents();
    playback_ui::CAdjAudioDlg* dialog = frame_->Playback().VolumeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->Toggle();
    auto* synthesizer = dynamic_cast<wxSlider*>(dialog->FindWindow(playback_ui::kIdSynthesizerSlider));
    ASSERT_NE(synthesizer, nullptr);
    EXPECT_TRUE(synthesizer->IsShown());
    wxScrollEvent scrolled(wxEVT_SCROLL_CHANGED, playback_ui::kIdSynthesizerSlider, 255, wxVERTICAL);
    scrolled.SetEventObject(synthesizer);
    dialog->GetEventHandler()->ProcessEvent(scrolled);
    EXPECT_FLOAT_EQ(frame_->EnsureSession().Gains().Factor(VolumeLine::Synthesizer), 255.0f / 65535.0f);
    EXPECT_FLOAT_EQ(frame_->EnsureSession().Gains().Factor(VolumeLine::CompactDisc), 1.0f);
    frame_->RunCommand(kCmdAdjustVolume);
    testing_support::PumpEvents();
}

// Play-along with a recording on a disc image, heard through the paced sink
// as a sound card would take it.
class RecordingPlayAlongTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (IsSkipped())
            return;
        setenv("VELMORA_PCM", "null", 1);
        // Track 2 (9 s) is the recording of an 8 s piece.
        image_ = testing_support::MakeCdImage(env_.Root(), "disc", {{440, 150}, {660, 675}, {880, 150}});
        setenv(platform::cdaudio::kImagesVariable, image_.string().c_str(), 1);
        std::string error;
        const auto drive = platform::cdaudio::CdDrive::Open(image_.string(), error);
        ASSERT_NE(drive, nullptr) << error;
        const auto toc = drive->ReadToc();
        ASSERT_TRUE(toc.has_value());
        disc_ = platform::cdaudio::ClassicDiscIdentity(*toc);
        options_.firstLogin = 0;
        CreateFrame(1000, 700);
    }
    void TearDown() override
    {
        MainFrameTest::TearDown();
        unsetenv(platform::cdaudio::kImagesVariable);
        unsetenv("VELMORA_PCM");
    }
    // Four measures of 4/4 at 120 beats a minute, with or without the recording.
    std::filesystem::path WritePiece(const std::string& name, bool withRecording)
    {
        char recording[64];
        std::snprintf(recording, sizeof recording, "recording %X 2\n", disc_);
        std::string text = "title " + name + "\ncomposer A. Composer\nkey 0\ntime 4/4\ntempo 120\nperline 4\n"
                           "part Right | program 0 | clef treble\n";
        if (withRecording)
            text += recording;
        for (int i = 0; i < 4; ++i)
            text += "measure\nRight: c5/4 d5/4 e5/4 f5/4\n";
        scoregen::ScoreDescription description;
        std::string error;
        EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
        const std::filesystem::path path = env_.Root() / (name + ".mtd");
        EXPECT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(scoregen::MakeScore(description))));
        return path;
    }
    bool Enabled(int command)
    {
        wxUpdateUIEvent update(ToWindowId(command));
        frame_->ProcessWindowEvent(update);
        return update.GetEnabled();
    }

    std::filesystem::path image_;
    uint32_t disc_ = 0;
};

TEST_F(RecordingPlayAlongTest, TheRecordingPlaysToItsEndAndTheNextPieceWithoutOneHasItsTempo)
{
    ASSERT_TRUE(OpenAndShow(WritePiece("Along", true)));
    ASSERT_TRUE(frame_->Playback().Recordings().HasRecording());
    Run(kCmdFirstRecording);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return frame_->Session()->Selector().IsCdCurrent(); }))
        << "the piece's disc is found in the image";
    Run(kCmdPlay);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return frame_->GetPlayState() == kShowPlaying; }));
    // Heard as it plays, in 40 ms units of the track: the last measure starts at 6 s.
    uint32_t heard = 0;
    std::optional<uint32_t> first;
    EXPECT_TRUE(testing_support::PumpUntil(
        [&] {
            if (frame_->GetPlayState() == kShowPlaying) {
                const uint32_t position = frame_->Session()->Selector().GetPosition();
                first = first.value_or(position);
                heard = std::max(heard, position);
            }
            return frame_->GetPlayState() == kShowStopped;
        },
        100000))
        << "the piece ends";
    ASSERT_TRUE(first.has_value());
    EXPECT_LE(*first, 25u) << "the recording starts with the piece's first measure";
    EXPECT_GE(heard, 150u) << "the recording played into the piece's last measure";
    EXPECT_LE(heard, 225u);

    // A piece without a recording: MIDI plays it, at the speed the tempo controls set.
    ASSERT_TRUE(frame_->OpenDocument(WritePiece("Plain", false)));
    testing_support::PumpEvents();
    for (int command : {kIdTempoControl, kCmdFaster, kCmdSlower, kCmdATempo})
        EXPECT_TRUE(Enabled(command)) << command;
}

} // namespace

namespace {

// The demo song names a recording, and the build makes its disc image: with
// the image listed as a drive, the player finds the piece's disc, and the
// CD and audio-file choices of Play Using are offered for it.
class DemoRecordingTest : public FramePlaybackTest {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
        samples_ = std::filesystem::path(binary ? binary : ".") / "samples";
        if (!std::filesystem::exists(samples_ / "song.cue"))
            GTEST_SKIP() << "the build's demo recording is not here";
        // The drives are listed as the frame starts.
        setenv(platform::cdaudio::kImagesVariable, (samples_ / "song.cue").c_str(), 1);
        setenv("VELMORA_PCM", "null", 1);
        FramePlaybackTest::SetUp();
    }
    void TearDown() override
    {
        FramePlaybackTest::TearDown();
        unsetenv(platform::cdaudio::kImagesVariable);
        unsetenv("VELMORA_PCM");
    }
    // Play > Play Using > Digital Audio File..., picking `file` in the file
    // dialog once it runs; false when no dialog came.
    bool ChooseAudioFile(const std::filesystem::path& file)
    {
        // The desktop's file dialog is no window of the toolkit's list: it is
        // met as it starts to run.
        class Answer : public wxModalDialogHook {
        public:
            explicit Answer(const std::filesystem::path& file) : path_(wxString::FromUTF8(file.string())) {}
            bool answered = false;

        protected:
            int Enter(wxDialog* dialog) override
            {
                // Met twice as it starts: answered once.
                auto* files = dynamic_cast<wxFileDialog*>(dialog);
                if (files && !asked_) {
                    asked_ = true;
                    files->CallAfter([this, files] {
                        files->SetPath(path_);
                        testing_support::PumpUntil([&] { return files->GetPath() == path_; });
                        answered = true;
                        files->EndModal(wxID_OK);
                    });
                }
                return wxID_NONE;
            }
            void Exit(wxDialog*) override {}

        private:
            wxString path_;
            bool asked_ = false;
        } answer(file);
        answer.Register();
        wxCommandEvent chosen(wxEVT_MENU, ToWindowId(kCmdDigitalAudioFile));
        chosen.SetEventObject(frame_);
        frame_->ProcessWindowEvent(chosen);
        testing_support::PumpEvents();
        answer.Unregister();
        return answer.answered;
    }
    std::filesystem::path samples_;
};

TEST_F(DemoRecordingTest, TheSongsRecordingIsFoundOnItsDiscImage)
{
    ASSERT_TRUE(frame_->OpenDocument(samples_ / "song.mtd"));
    testing_support::PumpEvents();
    EXPECT_TRUE(frame_->Playback().Recordings().HasRecording());
    EXPECT_EQ(frame_->Playback().Recordings().RecordingDiscFlag(), 1) << "a drive holds the piece's disc";
    for (int id : {kCmdAudioCd, kCmdDigitalAudioFile})
        EXPECT_TRUE(Enabled(id)) << id;
}

// Playing along with the song's recording as a WAV file: a file the codec
// cannot read is told and leaves MIDI; the recording replaces MIDI, its item
// is ticked and Play runs it through the sink.
TEST_F(DemoRecordingTest, TheChosenAudioFilePlaysAlongAndAnUnusableOneIsTold)
{
    ASSERT_TRUE(std::filesystem::exists(samples_ / "song.wav"));
    ASSERT_TRUE(frame_->OpenDocument(samples_ / "song.mtd"));
    testing_support::PumpEvents();
    auto& selector = frame_->Session()->Selector();

    const std::filesystem::path broken = env_.Root() / "broken.wav";
    std::ofstream(broken) << "not a sound";
    {
        testing_support::ScriptedPrompt prompt;
        prompt.Expect("The following error occured when loading the audio file", common::kIdCancel);
        ASSERT_TRUE(ChooseAudioFile(broken));
    }
    EXPECT_FALSE(Checked(kCmdDigitalAudioFile));
    EXPECT_EQ(frame_->Playback().Recordings().PlaySource(), 0);

    ASSERT_TRUE(ChooseAudioFile(samples_ / "song.wav"));
    EXPECT_TRUE(selector.IsAudioFileCurrent());
    EXPECT_TRUE(Checked(kCmdDigitalAudioFile));
    EXPECT_FALSE(Checked(kCmdAudioCd));
    Click(kCmdPlay);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return frame_->GetPlayState() == kShowPlaying; }));
    // Half a second of the file heard, with the file still the player.
    EXPECT_TRUE(testing_support::PumpUntil([&] { return selector.GetPosition() >= 12 || !selector.IsAudioFileCurrent(); }));
    EXPECT_TRUE(selector.IsAudioFileCurrent()) << "MIDI took over from the file";
    EXPECT_GE(selector.GetPosition(), 12u);
    Click(kCmdStop);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return frame_->GetPlayState() == kShowStopped; }));
}

} // namespace

namespace {

// Every menu item the frame gives the toolkit has an id the toolkit takes
// (below 0x7FFF, or one of its own automatic ids): none reports a failed
// check while the frame builds its menus for a piece with recordings,
// sections and parts.
TEST_F(DemoRecordingTest, EveryMenuItemIdIsOneTheToolkitTakes)
{
    static int itemIdChecks = 0;
    const wxAssertHandler_t previous =
        wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString& cond, const wxString& msg) {
            if (msg.Contains("itemid") || cond.Contains("itemid"))
                ++itemIdChecks;
        });
    ASSERT_TRUE(frame_->OpenDocument(samples_ / "song.mtd"));
    testing_support::PumpEvents();
    frame_->Playback().Recordings().RecordingDiscFlag();
    testing_support::PumpEvents();
    wxSetAssertHandler(previous);
    EXPECT_EQ(itemIdChecks, 0);

    std::vector<wxMenu*> menus;
    for (size_t i = 0; i < frame_->GetMenuBar()->GetMenuCount(); ++i)
        menus.push_back(frame_->GetMenuBar()->GetMenu(i));
    int items = 0;
    while (!menus.empty()) {
        wxMenu* menu = menus.back();
        menus.pop_back();
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->GetSubMenu())
                menus.push_back(item->GetSubMenu());
            if (item->IsSeparator())
                continue;
            ++items;
            const int id = item->GetId();
            EXPECT_TRUE((id >= 0 && id < 0x7FFF) || (id >= wxID_AUTO_LOWEST && id <= wxID_AUTO_HIGHEST))
                << id << " " << item->GetItemLabelText().utf8_string();
        }
    }
    EXPECT_GT(items, 40);
}

} // namespace
