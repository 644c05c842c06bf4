// The control's window side on a score fetched from a loopback server: the
// first page drawn, the toolbar's page box, arrows and zoom buttons, the
// context menu's items, Save into the chosen file, Print to a PDF file and
// Play handing the document over.
#include "control_fixture.h"

#include "platform/ui/window_capture.h"
#include "support/pdf_tools.h"
#include "viewer_control/ui/viewer_toolbar.h"
#include "viewer_control/viewer_files.h"

#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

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
    EXPECT_EQ(core_->Page(), 0);
    // The toolbar offers what the document allows: Print, and the page box
    // for a document of two pages; Save once the download ended.
    viewer::ViewerToolbar* toolbar = ui_->Toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_NE(toolbar->PrintButton(), nullptr);
    ASSERT_NE(toolbar->PageBox(), nullptr);
    EXPECT_EQ(toolbar->PageBox()->GetValue(), "1");
    EXPECT_TRUE(toolbar->SaveButton()->IsEnabled());
    EXPECT_TRUE(toolbar->ZoomButton(2)->GetValue());
}

TEST_F(ControlTest, PageBoxArrowsKeysAndZoomButtonsMoveTheView)
{
    MakeControl({{"SRC", ServeScore(3)}});
    ASSERT_TRUE(WaitForDocument(3));
    viewer::ViewerToolbar* toolbar = ui_->Toolbar();
    ASSERT_NE(toolbar->PageBox(), nullptr);

    struct BoxCase {
        const char* text;
        int page;
    } cases[] = {{"2", 1}, {"3", 2}, {"0", 0}, {"99", 2}, {"x", 0}};
    for (const BoxCase& test : cases) {
        toolbar->EnterPage(test.text);
        EXPECT_EQ(core_->Page(), test.page) << test.text;
        EXPECT_EQ(toolbar->PageBox()->GetValue(), wxString::Format("%d", test.page + 1)) << test.text;
    }

    // The arrows step one page either way.
    core_->SetPage(0);
    wxCommandEvent next(wxEVT_BUTTON, toolbar->NextArrow()->GetId());
    next.SetEventObject(toolbar->NextArrow());
    toolbar->NextArrow()->GetEventHandler()->ProcessEvent(next);
    EXPECT_EQ(core_->Page(), 1);
    wxCommandEvent back(wxEVT_BUTTON, toolbar->BackArrow()->GetId());
    back.SetEventObject(toolbar->BackArrow());
    toolbar->BackArrow()->GetEventHandler()->ProcessEvent(back);
    EXPECT_EQ(core_->Page(), 0);

    // Keys: digits go to pages, "0" to the last, Ctrl+Home to the first.
    EXPECT_TRUE(ui_->OnKeyDown('2', false));
    EXPECT_EQ(core_->Page(), 1);
    EXPECT_TRUE(ui_->OnKeyDown('0', false));
    EXPECT_EQ(core_->Page(), 2);
    EXPECT_FALSE(ui_->OnKeyDown('0', false)) << "the page did not change";
    EXPECT_TRUE(ui_->OnKeyDown(36 /* Home */, true));
    EXPECT_EQ(core_->Page(), 0);

    // Page Down scrolls while the page has more below, then turns the page.
    ui_->OnCommand(viewer::kCommandFullSize, true);
    ASSERT_TRUE(testing_support::PaintNow(*ui_->ViewWindowOf()));
    EXPECT_EQ(core_->ZoomMode(), viewer::kZoomFull);
    EXPECT_TRUE(toolbar->ZoomButton(0)->GetValue());
    EXPECT_FALSE(toolbar->ZoomButton(2)->GetValue());
    int turns = 0;
    for (int step = 0; step < 200 && core_->Page() == 0; ++step) {
        ASSERT_TRUE(ui_->OnKeyDown(34 /* Page Down */, false));
        ++turns;
    }
    EXPECT_EQ(core_->Page(), 1);
    EXPECT_GT(turns, 1) << "a full-size page is taller than the view and scrolls first";

    // Fit In Window checks its own button.
    ui_->OnCommand(viewer::kCommandFitInWindow, true);
    EXPECT_EQ(core_->ZoomMode(), viewer::kZoomPage);
    EXPECT_TRUE(toolbar->ZoomButton(1)->GetValue());
    testing_support::SaveScreenshot(*frame_, "viewer_control_page_box");
}

TEST_F(ControlTest, ContextMenuOffersPageItemsOnlyForSeveralPages)
{
    MakeControl({{"SRC", ServeScore(1)}, {"FIT", "WIDE"}});
    ASSERT_TRUE(WaitForDocument(1));
    auto has = [](const std::vector<CWinUI::MenuEntry>& entries, int command) {
        for (const auto& entry : entries)
            if (entry.command == command)
                return true;
        return false;
    };
    std::vector<CWinUI::MenuEntry> entries = ui_->ContextMenuEntries();
    EXPECT_FALSE(has(entries, viewer::kCommandTurnPage));
    EXPECT_FALSE(has(entries, viewer::kCommandTurnBack));
    EXPECT_TRUE(has(entries, viewer::kCommandPrint));
    EXPECT_EQ(ui_->Toolbar()->PageBox(), nullptr) << "a one-page document has no page box";
    for (const auto& entry : entries) {
        if (entry.command == viewer::kCommandFitWidth) {
            EXPECT_TRUE(entry.checked);
        }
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
    EXPECT_EQ(dialogs_.requests.back().title, ui_->GetString(viewer::kStringSaveSampleTitle)) << "a sample";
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
