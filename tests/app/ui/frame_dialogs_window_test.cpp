// The main window's dialogs as a user meets them: go to page and jump to
// measure move the view, the options sheet writes only what changed, the
// piece information sheet shows a demo score's fields, and the Open dialog
// starts in a folder of scores and remembers where a file came from.
#include "app/commands/frame_ids.h"
#include "app/options/open_folder_settings.h"
#include "app/options/options_model.h"
#include "app/pellum_doc.h"
#include "app/piece_info_model.h"
#include "app/ui/frame_dialogs.h"
#include "app/ui/goto_dialogs.h"
#include "app/ui/main_frame.h"
#include "app/ui/open_music_dialog.h"
#include "app/ui/options_sheet.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/pellum_view.h"
#include "app/ui/piece_info_sheet.h"
#include "platform/environment.h"
#include "playback/midi_settings.h"
#include "../app_test_scores.h"
#include "main_frame_test.h"
#include "support/gui_test.h"
#include "support/program_fonts_setup.h"
#include "support/temp_environment.h"
#include "support/stub_document_host.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/uiaction.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include <gtest/gtest.h>

using playback::ConfigureMidiGeneration;
using playback::OptionsProfile;
using playback::PropPageMIDI;
using playback::kGuitarChordsNever;
using playback::kMidiGraceSlider;
using playback::kMidiGuitarChordsList;
using playback::kMidiPageTemplate;

namespace {

using namespace app;
namespace fs = std::filesystem;

// Records what the options sheet asks of the frame without doing it: each view mode passed to
// ApplyViewMode in call order, and a count of MIDI change notices; the other two effects do
// nothing.
struct NoEffects : OptionsSheetEffects {
    void ApplyViewMode(int mode) override { viewModes.push_back(mode); }
    void PostAutoLogin() override {}
    void ResetDrawingBackEnd() override {}
    void MidiSettingsChanged() override { ++midiChanges; }
    std::vector<int> viewModes;
    // The options test expects exactly 1 here after a single MIDI edit.
    int midiChanges = 0;
};

// Builds the path to a sample score under the build directory named by the environment variable;
// when it is unset the current directory is used, so DemoScore("song.mtd") becomes
// ./samples/song.mtd.
fs::path DemoScore(const char* name)
{
    const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
    return fs::path(build ? build : ".") / "samples" / name;
}

// Each test gets a 900x700 main frame from SetUp, and Open stops the helper when the score cannot
// be opened and shown.
class FrameDialogsWindowTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // When the base SetUp has skipped the test, no frame is created.
        if (IsSkipped())
            return;
        CreateFrame(900, 700);
    }
    // ASSERT_TRUE inside this void helper returns only from the helper, so the calling test goes
    // on after a failed open.
    void Open(const fs::path& score) { ASSERT_TRUE(OpenAndShow(score)); }
};

TEST_F(FrameDialogsWindowTest, GoToPageMovesTheViewAndFollowsIt)
{
    // The score has 60 measures, as the measure dialog's last button later shows, which is enough
    // for more than three pages.
    Open(app_test::WriteScore(env_.Root() / "long.mtd", 60, "Long Piece"));
    const int pages = document_->PageCount();
    ASSERT_GT(pages, 3);
    Run(kCmdGoToPage);
    // The dialog belongs to the view's go-to helper; the cast checks that it is the page kind and
    // gives access to its controls.
    auto* dialog = dynamic_cast<ChoosePageDialog*>(View().GoTo().PageDialog());
    ASSERT_NE(dialog, nullptr);
    testing_support::PumpEvents();
    EXPECT_TRUE(dialog->IsShown());
    // The box starts at 1 and the last button is labelled with the page count.
    EXPECT_EQ(dialog->NumberBox()->GetValue(), "1");
    EXPECT_EQ(dialog->LastButton()->GetLabel(), wxString::Format("%d", pages));

    // ChangeValue sets the text without a text event, so only the explicit OnEnter acts on it.
    dialog->NumberBox()->ChangeValue("3");
    dialog->OnEnter();
    testing_support::PumpEvents();
    // View pages count from 0 while the dialog and toolbar box count from 1: entering 3 gives view
    // page 2 and toolbar number 3.
    EXPECT_EQ(View().CurrentPage(), 2) << "the page dialog moves the view";
    EXPECT_EQ(frame_->PageBox()->PageNumber(), 3);
    testing_support::SaveScreenshot(*dialog, "go_to_page_dialog");

    // The box takes as many digits as the last page has.
    dialog->NumberBox()->ChangeValue("9");
    // When 9 is past the last page, the entry is clamped: with 5 pages the view goes to index 4
    // and the box is rewritten to 5.
    dialog->OnEnter();
    EXPECT_EQ(View().CurrentPage(), pages - 1) << "a number past the end reads as the last page";
    EXPECT_EQ(dialog->NumberBox()->GetValue(), wxString::Format("%d", pages));

    // The box follows the view with no new entry, and the numbering radios follow the go-to
    // helper's setting.
    Run(kCmdFirstPage);
    EXPECT_EQ(dialog->NumberBox()->GetValue(), "1") << "the dialog follows the view";
    View().GoTo().SetPageNumbering(true);
    EXPECT_TRUE(dialog->AsPrintedRadio()->GetValue()) << "and its numbering";
    View().GoTo().SetPageNumbering(false);
    EXPECT_TRUE(dialog->InOrderRadio()->GetValue());
    Run(kCmdGoToPage);
    // Running the command while the dialog is open hands back the same pointer rather than a
    // second dialog.
    EXPECT_EQ(View().GoTo().PageDialog(), dialog) << "one dialog at most";

    // Moved and closed, the next one opens at the same place.
    const wxPoint moved = frame_->GetScreenPosition() + wxPoint(40, 120);
    // The offset is taken from the frame's screen position, so PageDialogOffset is expected to
    // read 40,120 after the reopen.
    dialog->Move(moved);
    testing_support::PumpEvents();
    dialog->Close();
    testing_support::PumpEvents();
    // After Close and pumped events the helper holds no dialog, so the next command makes a new
    // one.
    EXPECT_EQ(View().GoTo().PageDialog(), nullptr);
    Run(kCmdGoToPage);
    ASSERT_NE(View().GoTo().PageDialog(), nullptr);
    EXPECT_EQ(PageDialogOffset().x, 40);
    EXPECT_EQ(PageDialogOffset().y, 120);
}

// Each window's first go-to dialog of a kind opens where its options put it,
// also after another window has opened and moved one.
TEST_F(FrameDialogsWindowTest, EachWindowsFirstGoToDialogsOpenWhereTheOptionsSay)
{
    const fs::path score = app_test::WriteScore(env_.Root() / "long.mtd", 60, "Long Piece");
    // The option positions for the two dialog kinds in one round.
    struct Round {
        OptionPoint page, measure;
    };
    // Two rounds with different positions; the second round works in a new frame, so each round
    // checks a window's first dialogs.
    for (const Round& round : {Round{{30, 60}, {50, 90}}, Round{{80, 140}, {110, 30}}}) {
        // The frame is replaced only once it has been shown, which the first round's Open does.
        if (frame_->IsShown()) {
            frame_->Destroy();
            // Destroy on a top-level window deletes it later, when events are processed; the
            // pointer is cleared first so nothing else uses it.
            frame_ = nullptr;
            testing_support::PumpEvents();
            CreateFrame(900, 700);
        }
        // Set before the score is opened and the dialogs are first shown, so the new window takes
        // these positions, e.g. 80,140 and 110,30 in round two.
        options_.pagePosition = round.page;
        options_.measurePosition = round.measure;
        Open(score);
        Run(kCmdGoToPage);
        Run(kCmdJumpToMeasure);
        ASSERT_NE(View().GoTo().PageDialog(), nullptr);
        ASSERT_NE(View().GoTo().MeasureDialog(), nullptr);
        EXPECT_EQ(PageDialogOffset().x, round.page.x);
        EXPECT_EQ(PageDialogOffset().y, round.page.y);
        EXPECT_EQ(MeasureDialogOffset().x, round.measure.x);
        EXPECT_EQ(MeasureDialogOffset().y, round.measure.y);
        // Moved, the next dialog of this window opens where it was left.
        View().GoTo().PageDialog()->Move(frame_->GetScreenPosition() + wxPoint(20, 20));
        testing_support::PumpEvents();
        View().GoTo().PageDialog()->Close();
        testing_support::PumpEvents();
        Run(kCmdGoToPage);
        ASSERT_NE(View().GoTo().PageDialog(), nullptr);
        EXPECT_EQ(PageDialogOffset().x, 20);
        EXPECT_EQ(PageDialogOffset().y, 20);
    }
}

// Typed as a user types: a letter leaves the number in Go to Page's box and
// in the toolbar's; a typed page moves the view and the arrows step on from it.
TEST_F(FrameDialogsWindowTest, PageBoxesTakeDigitsOnlyAndTheArrowsStepFromATypedPage)
{
    // The arrow step below reaches view page 3, the fourth page, so more than four pages are
    // required.
    Open(app_test::WriteScore(env_.Root() / "long.mtd", 60, "Long Piece"));
    ASSERT_GT(document_->PageCount(), 4);
    View().SetFocus();
    // Simulated keys only reach the view when it has focus; without it the test is skipped rather
    // than failed.
    if (!testing_support::PumpUntil([&] { return wxWindow::FindFocus() == &View(); }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    // The simulator sends input through the platform, so the controls' own key filtering is
    // exercised rather than bypassed.
    wxUIActionSimulator input;
    // Typing g in the view opens Go to Page; the wait also requires focus in its number box so the
    // next keys land there.
    input.Char('g');
    ChoosePageDialog* dialog = nullptr;
    ASSERT_TRUE(testing_support::PumpUntil([&] {
        dialog = dynamic_cast<ChoosePageDialog*>(View().GoTo().PageDialog());
        return dialog && wxWindow::FindFocus() == dialog->NumberBox();
    }));
    testing_support::PumpEvents();
    input.Char('a');
    testing_support::PumpEvents();
    EXPECT_EQ(dialog->NumberBox()->GetValue(), "1") << "a letter is refused and the number stays";

    // Return enters the typed page; the wait ends when the view reaches index 2, the third page.
    input.Char('3');
    input.Char(WXK_RETURN);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return View().CurrentPage() == 2; }));
    // The spin control takes the entered page as its value.
    EXPECT_EQ(dialog->Spin()->GetValue(), 3) << "the arrows step from the typed page";
    // What the arrows do: one step up from the shown page.
    wxSpinEvent up(wxEVT_SPIN, dialog->Spin()->GetId());
    up.SetPosition(dialog->Spin()->GetValue() + 1);
    up.SetEventObject(dialog->Spin());
    dialog->Spin()->SetValue(up.GetPosition());
    dialog->Spin()->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(View().CurrentPage(), 3);
    // Closing the dialog returns keyboard input to the main window for the toolbar part.
    dialog->Close();
    testing_support::PumpEvents();

    // The toolbar's page box: clicked, a letter typed, the page number stays.
    wxWindow* box = frame_->PageBox();
    // Kept so the box's text after a refused letter can be compared with it.
    const wxString shown = frame_->PageBox()->GetValue();
    const wxRect rect = box->GetScreenRect();
    // The mouse moves to the box's centre and clicks, giving the box focus as a user would.
    input.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    testing_support::PumpEvents();
    input.MouseClick();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return wxWindow::FindFocus() == box; }));
    testing_support::PumpEvents();
    input.Char('a');
    testing_support::PumpEvents();
    EXPECT_EQ(frame_->PageBox()->GetValue(), shown);
    // A digit and Return are still accepted and move the view to index 1.
    input.Char('2');
    input.Char(WXK_RETURN);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return View().CurrentPage() == 1; })) << "digits still go in";
}

TEST_F(FrameDialogsWindowTest, JumpToMeasureClampsAndShowsTheMeasure)
{
    Open(app_test::WriteScore(env_.Root() / "long.mtd", 60, "Long Piece"));
    Run(kCmdJumpToMeasure);
    auto* dialog = dynamic_cast<ChooseMeasureDialog*>(View().GoTo().MeasureDialog());
    ASSERT_NE(dialog, nullptr);
    testing_support::PumpEvents();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->NumberBox()->GetValue(), "1");
    EXPECT_EQ(dialog->LastButton()->GetLabel(), "60");
    // 99 is past the score's 60 measures.
    dialog->NumberBox()->ChangeValue("99");
    dialog->OnEnter();
    testing_support::PumpEvents();
    // The entry is clamped to 60 and written back into the box.
    EXPECT_EQ(dialog->NumberBox()->GetValue(), "60") << "clamped to the last measure";
    // Measure 60 lies on the last page, at view index PageCount minus 1.
    EXPECT_EQ(View().CurrentPage(), document_->PageCount() - 1);
    EXPECT_EQ(View().Band().State(), BandState::kMarked) << "the measure is marked";
    testing_support::SaveScreenshot(*frame_, "jump_to_measure_frame");
    testing_support::SaveScreenshot(*dialog, "jump_to_measure_dialog");
    dialog->Close();
    testing_support::PumpEvents();
    // Closing clears the helper's pointer, as with the page dialog.
    EXPECT_EQ(View().GoTo().MeasureDialog(), nullptr);
}

TEST_F(FrameDialogsWindowTest, OptionsSheetWritesOnlyWhatChanged)
{
    Open(DemoScore("song.mtd"));
    // The sheet edits options_ and the frame's MIDI settings directly, and nothing is written
    // until Store.
    OptionsSheet sheet(frame_, options_, frame_->MidiSettings(), "/opt/velmora/Brevilon", true);
    sheet.Show();
    testing_support::PumpEvents();
    testing_support::SaveScreenshot(sheet, "options_startup");
    // Selection 3, the fourth page, is the one saved as the MIDI screenshot.
    sheet.GetBookCtrl()->SetSelection(3);
    testing_support::PumpEvents();
    testing_support::SaveScreenshot(sheet, "options_midi");

    sheet.Radio(1703)->SetValue(true);   // "Pg &Across"
    sheet.Check(1704)->SetValue(true);   // "&Stop Play goes Back To Web"
    // One edit on the MIDI page, so exactly one MIDI change notice is expected from Store.
    sheet.MidiPage()->Choice(kMidiGuitarChordsList)->SetSelection(kGuitarChordsNever);
    NoEffects effects;
    // After Store the three edited controls have keys written, e.g. PgKeyOption reads 2, while
    // untouched keys still read the -1 default, meaning they were not written.
    sheet.Store(options_, effects);
    EXPECT_EQ(options_.Profile().GetInt("PgKeyOption", -1), 2);
    EXPECT_EQ(options_.Profile().GetInt("AutoBackStop", -1), 1);
    EXPECT_EQ(options_.Profile().GetInt("AutoOpenManager", -1), -1) << "unchanged options are not written";
    EXPECT_EQ(options_.Profile().GetInt("StartupViewMode", -1), -1);
    // No startup view mode was changed, so no mode is applied to the frame.
    EXPECT_TRUE(effects.viewModes.empty());
    EXPECT_EQ(effects.midiChanges, 1);
    // A new PropPageMIDI reads the edited value back, so the change outlives this sheet.
    EXPECT_EQ(PropPageMIDI().Edited().guitarChords, kGuitarChordsNever) << "saved for the next start";
}

TEST_F(FrameDialogsWindowTest, MidiPageOnItsOwnTakesTheControlsOnOk)
{
    Open(DemoScore("song.mtd"));
    PropPageMIDI settings;
    MidiGenerationPageDialog dialog(frame_);
    // ConfigureMidiGeneration blocks in a modal loop, so the queued lambda runs inside it: it
    // finds the modal dialog holding the MIDI page, sets the grace slider to 6 and ends with OK.
    frame_->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* modal = dynamic_cast<wxDialog*>(window);
            auto* page = modal ? dynamic_cast<MidiGenerationPage*>(modal->FindWindow(kMidiPageTemplate)) : nullptr;
            // Only a dialog that is both modal and holds the page is touched; other top-level
            // windows are left alone.
            if (page && modal->IsModal()) {
                page->Slider(kMidiGraceSlider)->SetValue(6);
                testing_support::SaveScreenshot(*modal, "midi_generation_dialog");
                modal->EndModal(wxID_OK);
            }
        }
    });
    bool dropped = false;
    // OK makes the call return true, and the test expects the third argument to be called as well.
    EXPECT_TRUE(ConfigureMidiGeneration(settings, dialog, [&] { dropped = true; }));
    EXPECT_TRUE(dropped);
    // The slider value reaches both the applied settings and the saved ones read by a new
    // PropPageMIDI.
    EXPECT_EQ(settings.Applied().grace, 6);
    EXPECT_EQ(PropPageMIDI().Edited().grace, 6) << "saved";
}

TEST_F(FrameDialogsWindowTest, OptionsCommandOpensTheSheet)
{
    Open(DemoScore("song.mtd"));
    bool seen = false;
    // The sheet runs modally inside Run, so it is found and cancelled from a queued lambda; seen
    // proves it opened.
    frame_->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* sheet = dynamic_cast<OptionsSheet*>(window)) {
                seen = true;
                sheet->EndModal(wxID_CANCEL);
            }
        }
    });
    Run(kCmdOptions);
    EXPECT_TRUE(seen);
    // Cancel leaves the key unwritten, reading back the -1 default.
    EXPECT_EQ(options_.Profile().GetInt("PgKeyOption", -1), -1) << "Cancel writes nothing";
}

TEST_F(FrameDialogsWindowTest, PieceInformationShowsTheDemoScoresFields)
{
    Open(DemoScore("song.mtd"));
    Run(kCmdAboutPiece);
    CAboutPieceDialog* sheet = frame_->Dialogs().PieceInfo();
    ASSERT_NE(sheet, nullptr);
    testing_support::PumpEvents();
    EXPECT_TRUE(sheet->IsShown());
    // The sheet has seven pages and opens on the music page.
    EXPECT_EQ(sheet->Book()->GetPageCount(), 7u);
    EXPECT_EQ(sheet->Book()->GetSelection(), kPieceInfoMusicPage);
    const std::string title = document_->InfoText("INAM");
    // A non-empty title keeps the comparisons below from passing on two empty strings.
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(sheet->GetTitle(), wxString::FromUTF8("About : " + title));
    // Looks a text field up by id on the current page only; a field that is absent reads as
    // "<missing>", which names the problem in the failure message.
    auto text = [&](int id) {
        auto* field = dynamic_cast<wxTextCtrl*>(sheet->Book()->GetCurrentPage()->FindWindow(id));
        return field ? field->GetValue() : wxString("<missing>");
    };
    EXPECT_EQ(text(821), wxString::FromUTF8(title));
    EXPECT_EQ(text(830), wxString::FromUTF8(document_->InfoText("IART")));
    EXPECT_EQ(text(838), "[Unknown]");
    testing_support::SaveScreenshot(*sheet, "piece_info_music");
    sheet->SelectPage(1);
    testing_support::PumpEvents();
    EXPECT_EQ(text(839), wxString::FromUTF8(document_->InfoText("ICOP")));
    EXPECT_EQ(text(833), wxString::FromUTF8(document_->InfoText("ISRC")));
    EXPECT_NE(text(839), "[N/A]");
    testing_support::SaveScreenshot(*sheet, "piece_info_copyright");
    sheet->SelectPage(6);
    testing_support::PumpEvents();
    testing_support::SaveScreenshot(*sheet, "piece_info_comment");

    // Asking for page 15 while the sheet is open keeps the same sheet and is expected to select
    // page 0.
    frame_->Dialogs().ShowPieceInfo(15);
    EXPECT_EQ(frame_->Dialogs().PieceInfo(), sheet) << "an open sheet is reused";
    EXPECT_EQ(sheet->Book()->GetSelection(), 0);

    // Escape is sent as a char-hook event straight to the sheet; after pumped events the frame's
    // dialogs holder has dropped its pointer.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(sheet);
    sheet->ProcessWindowEvent(escape);
    testing_support::PumpEvents();
    EXPECT_EQ(frame_->Dialogs().PieceInfo(), nullptr) << "Escape closes the sheet and the frame forgets it";
}

TEST_F(FrameDialogsWindowTest, ClosingTheMainWindowTakesItsDialogsAlong)
{
    Open(app_test::WriteScore(env_.Root() / "long.mtd", 60, "Long Piece"));
    Run(kCmdAboutPiece);
    Run(kCmdGoToPage);
    Run(kCmdJumpToMeasure);
    ASSERT_NE(frame_->Dialogs().PieceInfo(), nullptr);
    ASSERT_NE(View().GoTo().PageDialog(), nullptr);
    // Destroy is deferred until events run; afterwards no wxDialog may remain among the top-level
    // windows, covering the piece sheet and both go-to dialogs.
    frame_->Destroy();
    frame_ = nullptr;
    testing_support::PumpEvents();
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxDialog*>(window), nullptr) << "no dialog outlives the main window";
}

TEST_F(FrameDialogsWindowTest, SheetAndCopyrightDialogLeadToEachOther)
{
    Open(DemoScore("song.mtd"));
    frame_->Dialogs().ShowPieceInfo(kPieceInfoCopyrightPage);
    CAboutPieceDialog* sheet = frame_->Dialogs().PieceInfo();
    ASSERT_NE(sheet, nullptr);
    testing_support::PumpEvents();
    wxWindow* more = sheet->Book()->GetCurrentPage()->FindWindow(kMoreAboutCopyrightButton);
    ASSERT_NE(more, nullptr);
    // The press is handled directly on the button, without mouse input.
    wxCommandEvent press(wxEVT_BUTTON, kMoreAboutCopyrightButton);
    press.SetEventObject(more);
    more->ProcessWindowEvent(press);
    bool sawCopyright = false;
    frame_->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* copyright = dynamic_cast<CAboutCopyright*>(window); copyright && copyright->IsModal()) {
                sawCopyright = true;
                EXPECT_EQ(frame_->Dialogs().PieceInfo(), nullptr) << "the sheet closed first";
                wxWindow* back = copyright->FindWindow(kMoreAboutCopyrightButton);
                wxCommandEvent again(wxEVT_BUTTON, kMoreAboutCopyrightButton);
                again.SetEventObject(back);
                back->ProcessWindowEvent(again);
            }
        }
    });
    // The wait's result is not checked here; the expectations below report which half did not
    // happen.
    testing_support::PumpUntil([&] { return sawCopyright && frame_->Dialogs().PieceInfo() != nullptr; });
    EXPECT_TRUE(sawCopyright);
    ASSERT_NE(frame_->Dialogs().PieceInfo(), nullptr) << "the copyright dialog opens the sheet again";
    EXPECT_EQ(frame_->Dialogs().PieceInfo()->Book()->GetSelection(), kPieceInfoCopyrightPage);
}

TEST_F(FrameDialogsWindowTest, CopyrightDialogShowsTheNoticeAndLeadsToTheSheet)
{
    Open(DemoScore("song.mtd"));
    int shown = -1;
    // Built directly rather than through the frame; the notice is expected non-empty, and the
    // dialog is shown modelessly only for a screenshot.
    CAboutCopyright dialog(frame_, document_.get(), [] { return std::string(); }, [&](int page) { shown = page; });
    EXPECT_FALSE(dialog.Notice().empty());
    dialog.Show();
    testing_support::PumpEvents();
    testing_support::SaveScreenshot(dialog, "about_copyright");
    dialog.Hide();
}

// True when `control` shows whole on the screen inside `dialog`: mapped, at
// least its best size, and within the dialog's rectangle.
::testing::AssertionResult ShowsWhole(wxWindow& dialog, wxWindow* control)
{
    // Each check fails with a message naming the control, so a failing child in a loop can be told
    // apart.
    if (!control)
        return ::testing::AssertionFailure() << "no control";
    const wxString name = control->GetLabel();
    if (!control->IsShownOnScreen())
        return ::testing::AssertionFailure() << name << " is not on the screen";
    const wxSize best = control->GetBestSize();
    const wxRect rect = control->GetScreenRect();
    // Smaller than its best size in either direction counts as cut, e.g. 80x20 against a best
    // 90x20.
    if (rect.width < best.x || rect.height < best.y)
        return ::testing::AssertionFailure() << name << " is cut: " << rect.width << "x" << rect.height << " of "
                                             << best.x << "x" << best.y;
    // The dialog's rectangle comes from NativeScreenRect, and an empty one fails before
    // containment is tested.
    const wxRect within = testing_support::NativeScreenRect(dialog);
    if (within.IsEmpty())
        return ::testing::AssertionFailure() << "the dialog's window has no size";
    if (!within.Contains(rect))
        return ::testing::AssertionFailure() << name << " at " << rect.x << "," << rect.y << " " << rect.width << "x"
                                             << rect.height << " lies outside the dialog " << within.x << ","
                                             << within.y << " " << within.width << "x" << within.height;
    return ::testing::AssertionSuccess();
}

// At the size the desktop gives the dialog, the row of shortcut buttons and
// the default-folder row with both its check boxes show whole.
TEST_F(FrameDialogsWindowTest, OpenDialogShowsItsWholeExtraRowAtItsFirstSize)
{
    // Reset before and after, so the dialog starts as on first use and the next test finds the
    // same state.
    OpenMusicModel::ResetFirstUse();
    OpenMusicDialog dialog(frame_, env_.Root() / "program");
    std::vector<wxWindow*> controls;
    bool panelShown = false;
    // The handler runs while the native dialog is up; the wait requires the extra panel on screen
    // and wider than 1 pixel, so a panel mapped but not yet sized does not pass.
    dialog.SetShownHandler([&](wxFileDialog& files, OpenMusicDialog& open) {
        panelShown = testing_support::PumpUntil([&] {
            return open.Panel() && open.Panel()->IsShownOnScreen() && open.Panel()->GetSize().x > 1;
        });
        testing_support::PumpEvents();
        if (open.Panel()) {
            for (wxWindow* child : open.Panel()->GetChildren())
                EXPECT_TRUE(ShowsWhole(files, child));
        }
        // Three shortcut buttons and two check boxes are collected and must all exist, five
        // controls in all.
        for (int id : {kOpenProgramFolderButton, kOpenOwnFolderButton, kOpenSampleFolderButton})
            controls.push_back(open.Button(id));
        for (int id : {kOpenOwnFolderCheck, kOpenSampleFolderCheck})
            controls.push_back(open.CheckBox(id));
        testing_support::SaveScreenshot(testing_support::NativeScreenRect(files), "open_sheet_music_dialog");
        // Cancel makes DoModal return false.
        files.EndModal(wxID_CANCEL);
    });
    fs::path path;
    EXPECT_FALSE(dialog.DoModal(path));
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(controls.size(), 5u);
    for (wxWindow* control : controls)
        EXPECT_NE(control, nullptr);
    OpenMusicModel::ResetFirstUse();
}

TEST_F(FrameDialogsWindowTest, OpenDialogStartsAmongScoresAndRemembersTheFolder)
{
    Open(DemoScore("song.mtd"));
    const fs::path scores = env_.Root() / "scores";
    fs::create_directories(scores);
    // A small four-measure score in its own folder, the folder the dialog is expected to remember.
    const fs::path piece = app_test::WriteScore(scores / "piece.mtd", 4, "Small");
    OpenMusicModel::ResetFirstUse();
    // Without an own sheet music folder under the temporary root, the own-folder button is
    // expected disabled.
    OpenMusicDialog dialog(frame_, env_.Root() / "program");
    bool ownEnabled = true;
    fs::path shownAfterMove;
    bool checksOnDesktop = true;
    dialog.SetShownHandler([&](wxFileDialog& files, OpenMusicDialog& open) {
        testing_support::PumpEvents();
        // ownEnabled is true only when the button exists and the model enables it.
        ownEnabled = open.Button(kOpenOwnFolderButton) != nullptr && open.Model().ButtonEnabled(kOpenOwnFolderButton);
        // The user walks to the desktop: the check boxes cannot make it a default.
        fs::create_directories(env_.Env().Desktop());
        // After moving to the desktop, the wait lasts until the dialog reports that folder; the
        // model is then asked whether the check boxes are enabled there.
        files.SetDirectory(wxString::FromUTF8(env_.Env().Desktop().string()));
        testing_support::PumpUntil([&] { return open.ShownFolder() == env_.Env().Desktop(); });
        shownAfterMove = open.ShownFolder();
        checksOnDesktop = open.Model().ShownFolder(open.ShownFolder()).enabled;
        // Going back to the scores folder before selecting, so the chosen file's folder is the one
        // remembered.
        files.SetDirectory(wxString::FromUTF8(scores.string()));
        testing_support::PumpUntil([&] { return open.ShownFolder() == scores; });
        // The desktop's own dialog: what the screen shows over the main window.
        testing_support::SaveScreenshot(*frame_, "open_sheet_music");
        // The chooser selects the file once it has read the folder.
        files.SetPath(wxString::FromUTF8(piece.string()));
        // The path is set only after the chooser has read the folder, so the wait lasts until it
        // reads back.
        testing_support::PumpUntil([&] { return files.GetPath() == wxString::FromUTF8(piece.string()); });
        // OK makes DoModal return true and fill path.
        files.EndModal(wxID_OK);
    });
    fs::path path = piece;
    ASSERT_TRUE(dialog.DoModal(path));
    EXPECT_FALSE(ownEnabled) << "no own sheet music folder yet";
    EXPECT_EQ(shownAfterMove, env_.Env().Desktop()) << "the dialog reports the folder it shows";
    EXPECT_FALSE(checksOnDesktop);
    EXPECT_EQ(path, piece);
    // The remembered folder is the chosen file's parent, the scores folder.
    EXPECT_EQ(app::OpenFolderSettings().LastFolder(), scores);
    OpenMusicModel::ResetFirstUse();
}

} // namespace
