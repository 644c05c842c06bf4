// The control's window side on a score fetched from a loopback server: the
// first page drawn, the toolbar's page box, arrows and zoom buttons, the
// context menu's items, Save into the chosen file, Print to a PDF file and
// Play handing the document over, and the texts of its string provider.
#include "control_fixture.h"

#include "platform/ui/window_capture.h"
#include "support/pdf_tools.h"
#include "app/printing/print_settings.h"
#include "app/printing/ui/print_options_dialog.h"
#include "common/data_folders.h"
#include "common/file_names.h"
#include "common/registry_key.h"
#include "common/settings.h"
#include "platform/environment.h"
#include "resources/string_ids.h"
#include "viewer_control/ui/viewer_save_dialog.h"
#include "viewer_control/ui/viewer_toolbar.h"
#include "viewer_control/viewer_files.h"
#include "platform/gfx/image_memory.h"
#include "platform/gfx/surface.h"

#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace viewer_ui_test {
namespace {

namespace fs = std::filesystem;
using viewer::CWinUI;

// Pixels of the image that are clearly not white (ink of the page).
int InkPixels(const wxImage& image)
{
    int ink = 0;
    const unsigned char* data = image.GetData();
    for (int index = 0; index < image.GetWidth() * image.GetHeight(); ++index) {
        const unsigned char* pixel = data + index * 3;
        if (pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128)
            ++ink;
    }
    return ink;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(ControlTest, ShowsTheFirstPageOfTheScoreTheSrcParamNames)
{
    std::string address = ServeScore(2);
    MakeControl({{"SRC", address}, {"FIT", "WIDE"}});
    ASSERT_TRUE(WaitForDocument(2));
    ASSERT_TRUE(testing_support::PaintNow(*ui_->ViewWindowOf()));
    wxImage view = testing_support::CaptureWindow(*ui_->ViewWindowOf());
    testing_support::SaveScreenshot(*frame_, "viewer_control_first_page");
    EXPECT_GT(InkPixels(view), 500) << "the view shows no page";
    EXPECT_EQ(core_->View().Page(), 0);
    // The toolbar offers what the document allows: Print, and the page box
    // for a document of two pages; Save once the download ended.
    viewer::ViewerToolbar* toolbar = ui_->Toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_NE(toolbar->PrintButton(), nullptr);
    ASSERT_NE(toolbar->PageBox(), nullptr);
    EXPECT_EQ(toolbar->PageBox()->GetValue(), "1");
    EXPECT_TRUE(toolbar->SaveButton()->IsEnabled());
    EXPECT_TRUE(toolbar->ZoomButton(2)->GetValue());
    // A button's tooltip is its menu item's text.
    EXPECT_EQ(toolbar->ZoomButton(1)->GetToolTipText(), "Fit In Window");
}

TEST_F(ControlTest, PageBoxArrowsKeysAndZoomButtonsMoveTheView)
{
    MakeControl({{"SRC", ServeScore(3)}});
    ASSERT_TRUE(WaitForDocument(3));
    viewer::ViewerToolbar* toolbar = ui_->Toolbar();
    ASSERT_NE(toolbar->PageBox(), nullptr);

    // Enter reads the box's number; text without one leaves the page.
    struct BoxCase {
        const char* text;
        int page;
    } cases[] = {{"2", 1}, {"3", 2}, {"0", 0}, {"99", 2}, {"x", 2}, {"2a", 1}, {"abc", 1}};
    for (const BoxCase& test : cases) {
        toolbar->EnterPage(test.text);
        EXPECT_EQ(core_->View().Page(), test.page) << test.text;
        EXPECT_EQ(toolbar->PageBox()->GetValue(), wxString::Format("%d", test.page + 1)) << test.text;
    }

    // Typed into the box: a letter never gets in, digits and Enter go there.
    toolbar->PageBox()->SetFocus();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return wxWindow::FindFocus() == toolbar->PageBox(); }));
    testing_support::PumpEvents();
    wxUIActionSimulator keys;
    keys.Char('a');
    keys.Char('3');
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return core_->View().Page() == 2; })) << "the typed page";
    EXPECT_EQ(toolbar->PageBox()->GetValue(), "3");

    // The arrows step one page either way.
    core_->SetPage(0);
    wxCommandEvent next(wxEVT_BUTTON, toolbar->NextArrow()->GetId());
    next.SetEventObject(toolbar->NextArrow());
    toolbar->NextArrow()->GetEventHandler()->ProcessEvent(next);
    EXPECT_EQ(core_->View().Page(), 1);
    wxCommandEvent back(wxEVT_BUTTON, toolbar->BackArrow()->GetId());
    back.SetEventObject(toolbar->BackArrow());
    toolbar->BackArrow()->GetEventHandler()->ProcessEvent(back);
    EXPECT_EQ(core_->View().Page(), 0);

    // Keys: digits go to pages, "0" to the last, Ctrl+Home to the first.
    EXPECT_TRUE(ui_->OnKeyDown('2', false));
    EXPECT_EQ(core_->View().Page(), 1);
    EXPECT_TRUE(ui_->OnKeyDown('0', false));
    EXPECT_EQ(core_->View().Page(), 2);
    EXPECT_FALSE(ui_->OnKeyDown('0', false)) << "the page did not change";
    EXPECT_TRUE(ui_->OnKeyDown(36 /* Home */, true));
    EXPECT_EQ(core_->View().Page(), 0);

    // Page Down scrolls while the page has more below, then turns the page.
    ui_->OnCommand(viewer::kCommandFullSize, true);
    ASSERT_TRUE(testing_support::PaintNow(*ui_->ViewWindowOf()));
    EXPECT_EQ(core_->View().Zoom(), viewer::kZoomFull);
    EXPECT_TRUE(toolbar->ZoomButton(0)->GetValue());
    EXPECT_FALSE(toolbar->ZoomButton(2)->GetValue());
    int turns = 0;
    for (int step = 0; step < 200 && core_->View().Page() == 0; ++step) {
        ASSERT_TRUE(ui_->OnKeyDown(34 /* Page Down */, false));
        ++turns;
    }
    EXPECT_EQ(core_->View().Page(), 1);
    EXPECT_GT(turns, 1) << "a full-size page is taller than the view and scrolls first";

    // Fit In Window checks its own button.
    ui_->OnCommand(viewer::kCommandFitInWindow, true);
    EXPECT_EQ(core_->View().Zoom(), viewer::kZoomPage);
    EXPECT_TRUE(toolbar->ZoomButton(1)->GetValue());
    testing_support::SaveScreenshot(*frame_, "viewer_control_page_box");
}

// Pixels of the view (its scroll bars aside) that differ from what the core
// draws for it now; -1 when the window cannot be captured.
long PixelsUnlikeTheView(CWinUI& ui)
{
    wxWindow& view = *ui.ViewWindowOf();
    const wxImage shot = testing_support::CaptureWindow(view);
    bool pageDrawn = false;
    const auto drawn = ui.DrawView(view.GetClientSize(), &pageDrawn);
    if (!shot.IsOk() || !drawn || !pageDrawn)
        return -1;
    long unlike = 0;
    const int width = std::min(shot.GetWidth(), static_cast<int>(drawn->Width())) - 30;
    const int height = std::min(shot.GetHeight(), static_cast<int>(drawn->Height())) - 30;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const platform::gfx::Argb pixel = drawn->Pixel(x, y);
            if (std::abs(shot.GetRed(x, y) - int((pixel >> 16) & 0xFF)) > 1
                || std::abs(shot.GetGreen(x, y) - int((pixel >> 8) & 0xFF)) > 1
                || std::abs(shot.GetBlue(x, y) - int(pixel & 0xFF)) > 1)
                ++unlike;
        }
    return unlike;
}

// The view once drawn is held by the display server, and the control keeps
// none of its pixels at rest; after every change the window shows exactly
// what the core draws, never the view held before.
TEST_F(ControlTest, TheViewHeldByTheDisplayFollowsEveryChange)
{
    MakeControl({{"SRC", ServeScore(3)}, {"FIT", "WIDE"}});
    ASSERT_TRUE(WaitForDocument(3));
    wxWindow& view = *ui_->ViewWindowOf();
    ASSERT_TRUE(testing_support::PaintNow(view));
    ASSERT_TRUE(ui_->ViewKeptByDisplay());
    EXPECT_TRUE(testing_support::PumpUntil([&] {
        return !ui_->HoldsSpareMemory() && platform::gfx::ImageMemory::Shared().KeptBytes() == 0;
    })) << "memory kept for a next view at rest";
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"the first page", [] {}},
        {"full size", [&] { ui_->OnCommand(viewer::kCommandFullSize, true); }},
        {"scrolled down", [&] { ASSERT_TRUE(ui_->OnVScroll(viewer::kScrollPageDown, 0)); }},
        {"scrolled right", [&] { ui_->OnHScroll(viewer::kScrollLineDown, 0); }},
        {"the next page", [&] { ASSERT_TRUE(core_->SetPage(1)); }},
        {"a narrower window", [&] { frame_->SetClientSize(frame_->GetClientSize() - wxSize(150, 80)); }},
        {"fit in window", [&] { ui_->OnCommand(viewer::kCommandFitInWindow, true); }},
        {"a wider window", [&] { frame_->SetClientSize(frame_->GetClientSize() + wxSize(300, 120)); }},
        {"the last page", [&] { ASSERT_TRUE(ui_->OnKeyDown('0', false)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        testing_support::PumpEvents();
        ASSERT_TRUE(testing_support::PaintNow(view));
        EXPECT_TRUE(ui_->ViewKeptByDisplay());
        EXPECT_EQ(PixelsUnlikeTheView(*ui_), 0);
        // An uncovered view is copied, not drawn again, and still exact.
        view.Refresh(false);
        ASSERT_TRUE(testing_support::PaintNow(view));
        EXPECT_EQ(PixelsUnlikeTheView(*ui_), 0) << "repainted unchanged";
        EXPECT_GT(InkPixels(testing_support::CaptureWindow(view)), 100) << "no page shown";
    }
}

// A right click in the view opens the context menu at once, with the items
// the document allows; a chosen item is carried out.
TEST_F(ControlTest, ARightClickOpensTheContextMenu)
{
    using Item = ScriptedDialogs::MenuItemShown;
    struct MenuCase {
        int pages;
        std::vector<Item> expected;
    } cases[] = {
        {1,
         {{"&Full Size\tF", true, false}, {"Fit &In Window\tI", true, false}, {"Fit &Width\tW", true, true},
          {"&Enhanced Graphics", true, true}, {}, {"&Save\tCtrl+S", true, false}, {"&Print\tP", true, false},
          {"P&lay\tL", false, false}, {}, {"&Add to Cart\tA", false, false}}},
        {2,
         {{"&Turn Page\tPgDn", true, false}, {"Turn &Back\tPgUp", false, false}, {}, {"&Full Size\tF", true, false},
          {"Fit &In Window\tI", true, false}, {"Fit &Width\tW", true, true}, {"&Enhanced Graphics", true, true}, {},
          {"&Save\tCtrl+S", true, false}, {"&Print\tP", true, false}, {"P&lay\tL", false, false}, {},
          {"&Add to Cart\tA", false, false}}},
    };
    for (const MenuCase& test : cases) {
        SCOPED_TRACE(test.pages);
        DisposeControl();
        dialogs_.menus.clear();
        MakeControl({{"SRC", ServeScore(test.pages, false, "/music/menu" + std::to_string(test.pages) + ".mtd")},
                     {"FIT", "WIDE"}});
        ASSERT_TRUE(WaitForDocument(test.pages));
        wxWindow* view = ui_->ViewWindowOf();
        const wxPoint centre = view->ClientToScreen(wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 2));
        dialogs_.menuChoice = "Fit &In Window\tI";
        wxUIActionSimulator pointer;
        pointer.MouseMove(centre);
        testing_support::PumpEvents();
        pointer.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(testing_support::PumpUntil([&] { return !dialogs_.menus.empty(); })) << "no menu opened";
        EXPECT_EQ(dialogs_.menus.size(), 1u) << "one click, one menu";
        const std::vector<Item>& shown = dialogs_.menus.front();
        ASSERT_EQ(shown.size(), test.expected.size());
        for (size_t index = 0; index < shown.size(); ++index) {
            EXPECT_EQ(shown[index].text, test.expected[index].text) << index;
            EXPECT_EQ(shown[index].enabled, test.expected[index].enabled) << shown[index].text;
            EXPECT_EQ(shown[index].checked, test.expected[index].checked) << shown[index].text;
        }
        EXPECT_EQ(core_->View().Zoom(), viewer::kZoomPage) << "the chosen item was carried out";
        EXPECT_TRUE(ui_->Toolbar()->ZoomButton(1)->GetValue());
        EXPECT_EQ(ui_->Toolbar()->PageBox() != nullptr, test.pages > 1) << "a page box only for several pages";
    }
}

TEST_F(ControlTest, SaveWritesTheDocumentWhereChosen)
{
    MakeControl({{"SRC", ServeScore(2)}, {"SAV", "YES"}});
    ASSERT_TRUE(WaitForDocument(2, true));
    fs::path chosen = environment_.Root() / "chosen" / "My score.mtd";
    fs::create_directories(chosen.parent_path());
    dialogs_.savePath = chosen.string();
    ui_->OnCommand(viewer::kCommandSave, true);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return fs::exists(chosen) && fs::file_size(chosen) >= served_.size(); }));
    EXPECT_EQ(FileBytes(chosen), served_);
    // The first dialog came when the download ended, and was cancelled.
    ASSERT_EQ(dialogs_.requests.size(), 2u);
    EXPECT_FALSE(dialogs_.requests.back().defaultName.empty());
    EXPECT_EQ(dialogs_.requests.back().title, ui_->GetString(platform::kIdsSaveSampleTitle)) << "a sample";
}

TEST_F(ControlTest, TheStringProviderHasTheDefaultHostAndBothFontQuestions)
{
    MakeControl({{"SRC", ServeScore(2)}});
    const struct {
        unsigned id;
        const char* text;
    } cases[] = {
        {platform::kIdsDefaultWebHost, "www.velmora.example"},
        {platform::kIdsFontNeededQuestion,
         "\n\nYour system doesn't seem to have this font, yet.\nWould you like to get it?"},
        {platform::kIdsFontsNeededQuestion,
         "\n\nYour system doesn't seem to have these fonts, yet.\nWould you like to get them?"},
        {platform::kIdsNoPrinterDevice, "No printer device?\nPlease choose a printer."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui_->GetString(c.id), c.text) << c.id;
}

TEST_F(ControlTest, PrintWritesEveryPageToThePdfFile)
{
    MakeControl({{"SRC", ServeScore(2)}});
    ASSERT_TRUE(WaitForDocument(2));
    ui_->OnCommand(viewer::kCommandPrint, true);
    fs::path pdf = environment_.Root() / "printed.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(FileBytes(pdf).substr(0, 5), "%PDF-");
    // The cover page and the two pages.
    EXPECT_EQ(testing_support::PdfPageCount(pdf), 3);
    EXPECT_FALSE(CWinUI::PrintBusy());
}

// The first Save of a downloaded document: the save dialog opens in the
// offered folder with its box ticked; the user goes elsewhere and ticks the
// box there; the file is written, logged, and that folder is remembered, so
// the next dialog opens there with the box ticked.
TEST_F(ControlTest, TheFirstSaveIsLoggedAndTheSaveDialogsBoxIsRemembered)
{
    MakeControl({{"SRC", ServeScore(2)}});
    ASSERT_TRUE(WaitForDocument(2));
    // A home as the user has it: documents and desktop folders.
    const platform::Environment& home = platform::Environment::Current();
    fs::create_directories(home.Documents());
    fs::create_directories(home.Desktop());
    const fs::path offered = home.Documents() / viewer::kSaveFolderName / viewer::kSampleFolderName;
    const fs::path chosenFolder = environment_.Root() / "chosen";
    fs::create_directories(chosenFolder);
    const fs::path chosen = chosenFolder / "Kept score.mtd";
    dialogs_.realSaveDialog = true;

    struct FirstDialog {
        bool openedInOffered = false, tickedThere = false;
        std::string site;
    } first;
    int phase = 0;
    DriveDialog<viewer::ViewerSaveDialog>([&](viewer::ViewerSaveDialog& dialog) {
        wxFileCtrl& chooser = *dialog.Chooser();
        if (phase == 0) {
            // The chooser shows its start folder once it has loaded.
            if (fs::path(chooser.GetDirectory().utf8_string()) != offered)
                return false;
            first.openedInOffered = true;
            first.tickedThere = dialog.AlwaysBox()->IsChecked();
            first.site = dialog.SiteText()->GetLabel().utf8_string();
            // The user goes to another folder.
            chooser.SetDirectory(wxString::FromUTF8(chosenFolder.string()));
            wxFileCtrlEvent moved(wxEVT_FILECTRL_FOLDERCHANGED, &chooser, chooser.GetId());
            moved.SetDirectory(wxString::FromUTF8(chosenFolder.string()));
            chooser.GetEventHandler()->ProcessEvent(moved);
            phase = 1;
            return false;
        }
        if (fs::path(chooser.GetDirectory().utf8_string()) != chosenFolder || dialog.AlwaysBox()->IsChecked())
            return false;
        // There the box is clear; the user ticks it and saves.
        dialog.AlwaysBox()->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, dialog.AlwaysBox()->GetId());
        tick.SetEventObject(dialog.AlwaysBox());
        tick.SetInt(1);
        dialog.AlwaysBox()->GetEventHandler()->ProcessEvent(tick);
        chooser.SetFilename(wxString::FromUTF8(chosen.filename().string()));
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.FindWindow(wxID_OK));
        dialog.GetEventHandler()->ProcessEvent(ok);
        return true;
    });
    ui_->OnCommand(viewer::kCommandSave, true);
    EXPECT_TRUE(first.openedInOffered);
    EXPECT_TRUE(first.tickedThere);
    EXPECT_EQ(first.site.rfind("The full product is available at ", 0), 0u) << first.site;
    ASSERT_TRUE(testing_support::PumpUntil([&] {
        return fs::exists(chosen) && fs::file_size(chosen) >= served_.size() && core_->Saving().SavedPath().IsSet();
    }));
    EXPECT_EQ(FileBytes(chosen), served_);
    EXPECT_FALSE(fs::exists(offered.parent_path())) << "the folders made for the dialog went again";

    // The download log has the file.
    fs::path log;
    ASSERT_TRUE(common::GetDataFolderPath(true, log, common::file_names::kDownloadLog, false));
    const std::string logged = FileBytes(log);
    EXPECT_EQ(logged.rfind("# Vldown.log Rev 1.0\r\n", 0), 0u) << logged;
    EXPECT_NE(logged.find("Fre\t"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\t\"" + chosen.string() + "\"\r\n"), std::string::npos) << logged;

    // The box's choice is remembered: the next dialog opens there, ticked.
    common::CSettingsKey key;
    ASSERT_TRUE(key.Open());
    EXPECT_EQ(key.QueryString(common::settings_keys::kSamples).value_or(""), chosenFolder.string());
    bool reopenedThere = false, tickedAgain = false;
    DriveDialog<viewer::ViewerSaveDialog>([&](viewer::ViewerSaveDialog& dialog) {
        if (fs::path(dialog.Chooser()->GetDirectory().utf8_string()) != chosenFolder)
            return false;
        reopenedThere = fs::path(dialog.Chooser()->GetDirectory().utf8_string()) == chosenFolder;
        tickedAgain = dialog.AlwaysBox()->IsChecked();
        dialog.EndModal(wxID_CANCEL);
        return true;
    });
    ui_->OnCommand(viewer::kCommandSave, true);
    EXPECT_TRUE(reopenedThere);
    EXPECT_TRUE(tickedAgain);
    ASSERT_EQ(dialogs_.requests.size(), 2u);
    EXPECT_TRUE(dialogs_.requests.back().always);
}

// Print from the viewer runs the program's print dialog and prints through
// the desktop's print path; a printer name that is a ".pdf" path prints to
// that file. The cover page starts only the first copy unless "Each copy
// has cover page" is ticked.
TEST_F(ControlTest, PrintGoesThroughTheDesktopPrintPathToAPdfFile)
{
    MakeControl({{"SRC", ServeScore(2)}});
    ASSERT_TRUE(WaitForDocument(2));
    dialogs_.realPrintDialog = true;
    struct CoverCase {
        bool eachCopy;
        int sheets;
    } cases[] = {{false, 1 + 2 * 2}, {true, 2 * (1 + 2)}};
    for (const CoverCase& test : cases) {
        SCOPED_TRACE(test.eachCopy);
        const fs::path pdf = environment_.Root() / (test.eachCopy ? "each.pdf" : "once.pdf");
        bool boxShownAsStored = false;
        DriveDialog<app::CPrintOptionsDlg>([&](app::CPrintOptionsDlg& dialog) {
            wxCheckBox* box = dialog.Option(app::kIdCoverEachCopy);
            boxShownAsStored = !box->GetValue();
            box->SetValue(test.eachCopy);
            wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
            click.SetEventObject(box);
            click.SetInt(test.eachCopy ? 1 : 0);
            box->GetEventHandler()->ProcessEvent(click);
            dialog.PrinterList()->SetValue(wxString::FromUTF8(pdf.string()));
            dialog.Copies()->SetValue(2);
            dialog.EndModal(wxID_OK);
            return true;
        });
        ui_->Toolbar()->PrintButton()->Click();
        EXPECT_TRUE(boxShownAsStored) << "a two-copy job with the box clear stores it clear";
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_EQ(testing_support::PdfPageCount(pdf), test.sheets);
        EXPECT_FALSE(CWinUI::PrintBusy());
    }
    // The options are kept with the control's other settings.
    common::CSettingsKey key;
    uint32_t eachCopy = 0;
    ASSERT_TRUE(key.Open());
    EXPECT_TRUE(key.QueryDword(common::print_option_names::kCoverEachCopy, eachCopy));
    EXPECT_EQ(eachCopy, 1u);
}

TEST_F(ControlTest, PlayHandsTheSavedDocumentOver)
{
    MakeControl({{"SRC", ServeScore(2, true)}, {"SAV", "YES"}, {"PLY", "YES"}});
    ASSERT_TRUE(WaitForDocument(2, true));
    ui_->OnCommand(viewer::kCommandPlay, false);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !launcher_.handOffs.empty(); }));
    const auto& call = launcher_.handOffs.front();
    EXPECT_FALSE(call.guitar);
    EXPECT_EQ(FileBytes(call.path), served_);
}

} // namespace
} // namespace viewer_ui_test
