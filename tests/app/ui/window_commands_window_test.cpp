// The main window as a user meets it: every option toggle and page-key
// choice is in a menu and does what it says, the menus show their keys and
// no two items of a menu share an access key, the pointer over a note shows
// its hint on the status line with the note pointer, and F1 opens the page
// of the dialog or toolbar control that has the focus.
#include "app/commands/frame_ids.h"
#include "app/help_topics.h"
#include "app/hover_hint.h"
#include "app/hint_text.h"
#include "app/menu_keys.h"
#include "app/option_commands.h"
#include "app/ui/app_cursors.h"
#include "app/ui/frame_help.h"
#include "app/ui/frame_playback.h"
#include "app/ui/frame_start_delay.h"
#include "app/ui/goto_dialogs.h"
#include "app/ui/main_frame.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/pellum_view.h"
#include "app/ui/spin_arrows.h"
#include "app/ui/tool_bar_combo.h"
#include "main_frame_test.h"
#include "score/model/scoremodel.h"
#include "score/model/scoreservices.h"
#include "support/gui_test.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <wx/html/helpctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

using score::HitRecord;
using score::HitTestScore;
using score::PageRecord;
using score::Rect16;
using score::ScoreModel;
using score::kHitTooltip;

namespace {

using namespace app;

// Builds the piece from the score-description text: one part, eight measures of four quarter
// notes, four measures per line. It writes the piece as a score file. A failure to parse or write
// is only recorded as a non-fatal expectation, and the path is returned either way.
std::filesystem::path WritePiece(const std::filesystem::path& path)
{
    std::string text = "title Hover Piece\ncomposer A. Composer\nkey 0\ntime 4/4\ntempo 120\nperline 4\n"
                       "part Tune | program 0 | clef treble\n";
    for (int i = 0; i < 8; ++i)
        text += "measure\nTune: c5/4 d5/4 e5/4 f5/4\n";
    scoregen::ScoreDescription description;
    std::string error;
    EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
    EXPECT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(scoregen::MakeScore(description))));
    return path;
}

// Each test starts with the written piece open in a 1000 by 700 window and its first page already
// painted.
class WindowCommandsTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // When the base SetUp has skipped the test, no frame is made, and every later step is left
        // out.
        if (IsSkipped())
            return;
        // The option is set before CreateFrame, so the frame is built with it.
        options_.firstLogin = 0;
        CreateFrame(1000, 700);
        ASSERT_TRUE(OpenAndShow(WritePiece(env_.Root() / "hover.mtd")));
        ASSERT_TRUE(testing_support::PumpUntil([&] { return View().HasPaintedPage(); }));
    }
    void TearDown() override
    {
        // The help viewer has a top-level frame of its own; it is closed by force (no veto) before
        // the base TearDown removes the main frame.
        if (frame_ && frame_->Help().Controller()) {
            if (wxFrame* helpFrame = frame_->Help().Controller()->GetFrame())
                helpFrame->Close(true);
        }
        MainFrameTest::TearDown();
    }
    // Chooses a menu item as a click on it does.
    void Choose(int command)
    {
        // ProcessCommand returns false when no handler takes the id, for example when the item is
        // disabled, so the failure names the command.
        ASSERT_TRUE(frame_->ProcessCommand(ToWindowId(command))) << command;
        testing_support::PumpEvents();
        // A recursive UI-update pass refreshes check marks and enabled states, which the tests
        // read right after Choose.
        frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    }
    // A depth-first walk records every item, separators and submenu entries included, with its
    // menu path joined by " > ". A submenu's own entry keeps its parent's path, and its children
    // get the longer one.
    static void AllItems(wxMenu* menu, const std::string& path, std::vector<std::pair<std::string, wxMenuItem*>>* out)
    {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            out->emplace_back(path, item);
            if (item->IsSubMenu())
                AllItems(item->GetSubMenu(), path + " > " + item->GetItemLabelText().utf8_string(), out);
        }
    }
};

TEST_F(WindowCommandsTest, EveryOptionToggleAndPageKeyIsInAMenuAndTakesEffect)
{
    wxMenuBar* bar = frame_->GetMenuBar();
    for (const OptionCommandItem& entry : OptionToggleItems()) {
        SCOPED_TRACE(entry.label);
        wxMenuItem* item = bar->FindItem(ToWindowId(entry.command));
        ASSERT_NE(item, nullptr) << "reachable from a menu";
        ASSERT_TRUE(item->IsCheckable());
        // ToggleValue is 1 for on; the check mark must match the value before the command flips it
        // and after.
        const int before = options_.ToggleValue(entry.command);
        EXPECT_EQ(item->IsChecked(), before == 1);
        Choose(entry.command);
        EXPECT_EQ(options_.ToggleValue(entry.command), before == 0 ? 1 : 0);
        EXPECT_EQ(item->IsChecked(), before == 0) << "the tick follows the option";
        // Page numbering also changes how the view's Go To helper numbers pages, so that is
        // checked as well.
        if (entry.command == kCmdTogglePageNumbering) {
            EXPECT_EQ(View().GoTo().PageNumbering(), options_.pageNoOption != 0) << "the view numbers pages the new way";
        }
    }
    // The page-number option reaches an open Go to Page dialog.
    Run(kCmdGoToPage);
    ASSERT_NE(View().GoTo().PageDialog(), nullptr);
    const bool numbering = View().GoTo().PageNumbering();
    Choose(kCmdTogglePageNumbering);
    EXPECT_NE(View().GoTo().PageNumbering(), numbering);

    for (const OptionCommandItem& entry : PageKeyItems()) {
        SCOPED_TRACE(entry.label);
        wxMenuItem* item = bar->FindItem(ToWindowId(entry.command));
        ASSERT_NE(item, nullptr);
        Choose(entry.command);
        // The page-key ids run on from kCmdPageKeyFirst, and the option stores the offset: the id
        // kCmdPageKeyFirst + 2 stores 2.
        EXPECT_EQ(options_.pgKeyOption, entry.command - kCmdPageKeyFirst);
        EXPECT_TRUE(item->IsChecked());
    }
}

TEST_F(WindowCommandsTest, ZoomLevelsAreOneRadioChoiceThatFollowsTheZoom)
{
    wxMenuBar* bar = frame_->GetMenuBar();
    wxMenuItem* first = bar->FindItem(ToWindowId(kCmdZoomFirst));
    ASSERT_NE(first, nullptr);
    wxMenu* menu = first->GetMenu();
    // The group's hidden member (on between levels) is the item after the
    // last level; it shows nowhere.
    using WidgetVisible = int (*)(void*);
    // The GTK function is looked up at run time, so no GTK headers are needed; if the symbol is
    // missing, the assertion below stops the test.
    const auto visible = reinterpret_cast<WidgetVisible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    ASSERT_NE(visible, nullptr);
    // The hidden radio member sits right after the last zoom level in the same menu.
    int position = menu->GetMenuItems().IndexOf(bar->FindItem(ToWindowId(kCmdZoomLast)));
    ASSERT_NE(position, wxNOT_FOUND);
    wxMenuItem* between = menu->FindItemByPosition(size_t(position) + 1);
    ASSERT_EQ(between->GetKind(), wxITEM_RADIO);
    EXPECT_FALSE(visible(between->GetMenuItem()));

    // Every level must be a visible radio item, and only the one equal to on may be checked. When
    // on is 0, no level applies, and the hidden member holds the group's mark instead.
    auto expectOn = [&](int on, const char* when) {
        for (int id = kCmdZoomFirst; id <= kCmdZoomLast; ++id) {
            wxMenuItem* item = bar->FindItem(ToWindowId(id));
            ASSERT_EQ(item->GetKind(), wxITEM_RADIO) << id;
            EXPECT_TRUE(visible(item->GetMenuItem())) << id;
            EXPECT_EQ(item->IsChecked(), id == on) << when << ": level " << id;
        }
        EXPECT_EQ(between->IsChecked(), on == 0) << when;
    };
    // A UI-update pass first brings the radio group in line with the zoom the piece opened at.
    frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    expectOn(View().ZoomCommand(), "opened");
    Choose(621);
    expectOn(621, "2x chosen");
    // A fit leaves every level unchecked, while the fit item itself, a check item, is ticked.
    Choose(kCmdFitWidth);
    expectOn(0, "fitted to the width");
    EXPECT_TRUE(bar->FindItem(ToWindowId(kCmdFitWidth))->IsChecked());
    EXPECT_EQ(bar->FindItem(ToWindowId(kCmdFitWidth))->GetKind(), wxITEM_CHECK) << "a fit is a toggle";
    // Choosing a level must clear the fit's tick.
    Choose(624);
    expectOn(624, "half size chosen");
    EXPECT_FALSE(bar->FindItem(ToWindowId(kCmdFitWidth))->IsChecked());
    // Choosing Fit Into Window twice turns the fit on and then off, after which level 620 is the
    // one expected to be checked.
    Choose(kCmdFitIntoWindow);
    Choose(kCmdFitIntoWindow);
    expectOn(620, "the fit toggled off again: full size");
}

TEST_F(WindowCommandsTest, MenusShowTheirKeysAndNoMenuSharesAnAccessKey)
{
    wxMenuBar* bar = frame_->GetMenuBar();
    std::vector<std::string> titles;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        titles.push_back(bar->GetMenuLabel(i).utf8_string());
    // DuplicateAccessKeys returns the repeated keys, so the bar's own titles must give none.
    EXPECT_TRUE(DuplicateAccessKeys(titles).empty());
    std::vector<std::pair<std::string, wxMenuItem*>> items;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        AllItems(bar->GetMenu(i), titles[i], &items);
    int keysShown = 0;
    for (const auto& [path, item] : items) {
        // MenuKeyText gives the key shown for a command; items without a key, separators and
        // submenu entries are skipped.
        const std::string key = MenuKeyText(FromWindowId(item->GetId()));
        if (key.empty() || item->IsSeparator() || item->IsSubMenu())
            continue;
        ++keysShown;
        // The key text must follow a tab at the end of the label, where wx takes an item's
        // accelerator from.
        EXPECT_TRUE(item->GetItemLabel().EndsWith("\t" + wxString::FromUTF8(key)))
            << path << ": " << item->GetItemLabel();
        // GetAccel returns a new entry the caller owns, so the unique_ptr frees it; null means the
        // toolkit parsed no key from the label.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        EXPECT_NE(accel, nullptr) << path << ": the toolkit takes " << key;
    }
    // At least 20 keyed items must be seen, so a key table that gives none fails instead of
    // passing on an empty loop.
    EXPECT_GE(keysShown, 20);
    // Each menu on its own: no access key twice.
    std::map<std::string, std::vector<std::string>> labels;
    // Labels are grouped per menu path, with the key text after the tab cut off, because access
    // keys only have to differ within one menu.
    for (const auto& [path, item] : items)
        if (!item->IsSeparator())
            labels[path].push_back(item->GetItemLabel().BeforeFirst('\t').utf8_string());
    for (const auto& [path, menu] : labels) {
        const std::vector<std::string> duplicates = DuplicateAccessKeys(menu);
        for (const std::string& duplicate : duplicates)
            ADD_FAILURE() << path << ": " << duplicate << " repeats an access key";
    }
}

TEST_F(WindowCommandsTest, HoveringANoteShowsItsHintAndPointer)
{
    ScoreModel* model = document_->Model();
    ASSERT_NE(model, nullptr);
    const PageRecord& page = model->pages[0];
    wxPoint onNote;
    std::string hint;
    int kind = 0;
    // The centre of each note's rectangle on the first page is probed until the tooltip hit test
    // finds something. For a rectangle with left 100 and right 120 the probe is at x 110. The
    // hint, the hit kind and the device point all come from that same hit.
    for (uint32_t n = 0; n < page.noteCount && hint.empty(); ++n) {
        const Rect16& rect = page.firstNote[n].rect;
        const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        HitRecord record;
        // The hit test may fill record, and only the pointer it returns is read.
        if (const HitRecord* hit = HitTestScore(kHitTooltip, 0, 0, x, y, model, &record)) {
            hint = BuildHintText(*hit, host_.PieceStrings());
            kind = hit->hitKind;
            // The point is converted from page coordinates to the view's device pixels, where the
            // motion event must land.
            const DevicePoint at = View().Geometry().PageToDevice({x, y});
            onNote = wxPoint(at.x, at.y);
        }
    }
    ASSERT_FALSE(hint.empty());
    EXPECT_NE(hint.find("click to hear"), std::string::npos) << hint;

    // A synthetic motion event goes straight to the view's handler, so no real pointer is needed.
    auto move = [&](const wxPoint& point) {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(point);
        event.SetEventObject(&View());
        View().GetEventHandler()->ProcessEvent(event);
        testing_support::PumpEvents();
    };
    move(onNote);
    // Status field 0 must show exactly the hint built from the same hit.
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0).utf8_string(), hint);
    // AppCursor(kind) is the pointer for that hit kind, and AppCursor(0) is the plain arrow, which
    // it must not be.
    EXPECT_TRUE(View().GetCursor().IsSameAs(AppCursor(kind))) << "the note's pointer";
    EXPECT_FALSE(View().GetCursor().IsSameAs(AppCursor(0)));
    ASSERT_NE(View().GetToolTip(), nullptr);
    EXPECT_FALSE(View().GetToolTip()->GetTip().empty());
    testing_support::SaveScreenshot(*frame_, "window_commands_hover_hint");

    // Off the music the hint goes and the arrow comes back.
    move(wxPoint(2, 2));
    // The point (2,2) is expected to be off the music, so the hint clears and the arrow returns.
    EXPECT_TRUE(frame_->GetStatusBar()->GetStatusText(0).empty());
    EXPECT_TRUE(View().GetCursor().IsSameAs(AppCursor(0)));
}

// The hot spots' pointers are made from the resource module's pictures, not
// the desktop's stock shapes; an id the module lacks makes no cursor, so the
// table falls back to the desktop's pointer.
TEST_F(WindowCommandsTest, ThePointersAreTheResourceModulesPictures)
{
    // The toolkit is GTK: a cursor made from a picture has the pixmap type.
    using CursorType = int (*)(void*);
    const auto cursorType = reinterpret_cast<CursorType>(dlsym(RTLD_DEFAULT, "gdk_cursor_get_cursor_type"));
    ASSERT_NE(cursorType, nullptr);
    constexpr int kPixmapCursor = -1;
    // Index 0 is skipped: it is the plain pointer every other cursor is compared with.
    for (int index = 1; index < kAppCursorCount; ++index) {
        SCOPED_TRACE(index);
        const wxCursor& cursor = AppCursor(index);
        ASSERT_TRUE(cursor.IsOk());
        ASSERT_NE(cursor.GetCursor(), nullptr);
        // GDK reports -1 as the cursor type of a cursor built from an image.
        EXPECT_EQ(cursorType(cursor.GetCursor()), kPixmapCursor);
        EXPECT_FALSE(cursor.IsSameAs(AppCursor(0)));
    }
    // A resource id from the table loads a cursor; 999 and 0 load none, the case in which the
    // table falls back to the desktop's pointer.
    EXPECT_TRUE(LoadResourceCursor(AppCursorResource(3)).IsOk());
    EXPECT_FALSE(LoadResourceCursor(999).IsOk());
    EXPECT_FALSE(LoadResourceCursor(0).IsOk());
}

TEST_F(WindowCommandsTest, F1OpensThePageOfTheDialogOrControlWithTheFocus)
{
    FrameHelp& help = frame_->Help();
    const struct {
        int command;
        std::string page;
    } dialogs[] = {
        {kCmdGoToPage, "dialogs.htm#id" + std::to_string(kHelpIdDialogBase + kDialogGoToPage)},
        {kCmdJumpToMeasure, "dialogs.htm#id" + std::to_string(kHelpIdDialogBase + kDialogJumpToMeasure)},
    };
    // For each dialog, F1 is asked for on the dialog's text box. It must lead to the dialogs page,
    // at the anchor "id" followed by kHelpIdDialogBase plus that dialog's number.
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.page);
        Run(d.command);
        GoToDialogBase* dialog = d.command == kCmdGoToPage ? View().GoTo().PageDialog() : View().GoTo().MeasureDialog();
        ASSERT_NE(dialog, nullptr);
        wxWindow* box = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (dynamic_cast<wxTextCtrl*>(child))
                box = child;
        ASSERT_NE(box, nullptr);
        // One F1 must add exactly one help request.
        const int requests = help.HelpRequests();
        help.OnF1(box);
        EXPECT_EQ(help.HelpRequests(), requests + 1);
        EXPECT_EQ(help.LastHelpPage(), d.page);
        EXPECT_FALSE(HelpPageForId(kHelpIdDialogBase + kDialogGoToPage).empty());
    }

    // A click on the tempo's arrows leaves the focus there: F1 opens the toolbar's page.
    CSpinArrows* spin = nullptr;
    // The arrows are found by type among the tempo control's children; if several matched, the
    // last one would win.
    for (wxWindow* child : frame_->TempoControl()->GetChildren())
        if (auto* found = dynamic_cast<CSpinArrows*>(child))
            spin = found;
    ASSERT_NE(spin, nullptr);
    // Both the arrows and the edit box lie inside a toolbar control, so both lead to the toolbar's
    // page.
    help.OnF1(spin);
    EXPECT_EQ(help.LastHelpPage(), "toolbar.htm");
    help.OnF1(frame_->TempoControl()->EditBox());
    EXPECT_EQ(help.LastHelpPage(), "toolbar.htm");

    // The main window with nothing under the pointer: the score window's section.
    help.OnF1(frame_);
    EXPECT_FALSE(help.LastHelpPage().empty());
}

} // namespace

namespace {

using namespace app;

// After a click on the tempo's + or - the frame still takes Space: Play.
TEST_F(WindowCommandsTest, SpaceAfterAClickOnTheTempoArrowsPlays)
{
    CSpinArrows* spin = nullptr;
    for (wxWindow* child : frame_->TempoControl()->GetChildren())
        if (auto* found = dynamic_cast<CSpinArrows*>(child))
            spin = found;
    ASSERT_NE(spin, nullptr);
    // The focus is set directly, as a click on the arrows leaves it.
    spin->SetFocus();
    if (!testing_support::PumpUntil([&] { return wxWindow::FindFocus() == spin; }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    wxKeyEvent space(wxEVT_CHAR_HOOK);
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(spin);
    // The key goes in as a char hook through the frame, the stage where the frame sees it before
    // the focused arrows do.
    frame_->GetEventHandler()->ProcessEvent(space);
    testing_support::PumpEvents();
    // Play may first wait out a start delay, so either a nonzero play state or a waiting delay
    // counts.
    EXPECT_TRUE(frame_->GetPlayState() != 0 || frame_->Playback().StartDelay().Waiting()) << "Space reached Play";
    // Stop is run so that playback does not carry on into the rest of the test.
    Run(kCmdStop);

    // Up and Down stay the arrows' own.
    wxKeyEvent up(wxEVT_CHAR_HOOK);
    up.m_keyCode = WXK_UP;
    up.SetEventObject(spin);
    frame_->GetEventHandler()->ProcessEvent(up);
    // A skipped event means the frame passed Up on to the arrows instead of handling it.
    EXPECT_TRUE(up.GetSkipped());
}

// Tab leaves the score for the toolbar's controls, where the focus is seen.
TEST_F(WindowCommandsTest, TabMovesTheFocusFromTheScoreIntoTheToolbar)
{
    View().SetFocus();
    if (!testing_support::PumpUntil([&] { return wxWindow::FindFocus() == &View(); }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    wxKeyEvent tab(wxEVT_CHAR_HOOK);
    tab.m_keyCode = WXK_TAB;
    tab.SetEventObject(&View());
    frame_->GetEventHandler()->ProcessEvent(tab);
    // The focus leaves the view only once events are pumped, so the test waits for it.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return wxWindow::FindFocus() != &View(); }));
    // Its first button, which is no window of its own.
    EXPECT_NE(frame_->ToolBarCombo()->RowWithFocus(), nullptr);
    EXPECT_EQ(frame_->ToolBarCombo()->FocusedToolId(), ToWindowId(kCmdManageMusic));

    // On through every control and round to the score; Shift+Tab comes back.
    int steps = 0;
    // At most 20 Tabs are sent, so a cycle that never comes back to the view ends the loop and
    // fails below.
    while (wxWindow::FindFocus() != &View() && steps < 20) {
        wxKeyEvent next(wxEVT_CHAR_HOOK);
        next.m_keyCode = WXK_TAB;
        frame_->GetEventHandler()->ProcessEvent(next);
        testing_support::PumpEvents();
        ++steps;
    }
    EXPECT_EQ(wxWindow::FindFocus(), &View());
    // At least two Tabs must pass through toolbar controls before the focus comes back to the
    // score.
    EXPECT_GE(steps, 2) << "the page and instrument boxes, and every enabled control, are on the way";
    wxKeyEvent back(wxEVT_CHAR_HOOK);
    back.m_keyCode = WXK_TAB;
    back.SetShiftDown(true);
    frame_->GetEventHandler()->ProcessEvent(back);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return wxWindow::FindFocus() != &View(); }));
    // Shift+Tab from the score must land on the last button of the bar.
    EXPECT_EQ(frame_->ToolBarCombo()->FocusedToolId(), ToWindowId(kCmdGoOnline)) << "the last button";
    testing_support::SaveScreenshot(*frame_, "window_commands_tab_focus");
}

} // namespace
