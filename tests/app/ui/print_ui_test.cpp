// Printing's windows: the program's print dialog opens over the print
// settings and returns the choices, a library piece prints through it to a
// PDF file, and a print preview of the engine's sheets builds.
#include "app/commands/frame_ids.h"
#include "app/printing/ui/desktop_printing.h"
#include "app/ui/main_frame.h"
#include "app/printing/ui/print_options_dialog.h"
#include "common/settings.h"

#include "platform/environment.h"
#include "support/gui_test.h"
#include "support/pdf_tools.h"
#include "support/program_fonts_setup.h"
#include "support/temp_environment.h"
#include "support/stub_document_host.h"
#include "tools/writer/demo_page.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using playback::OptionsProfile;

using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::kMtdOk;

namespace {

using namespace app;

// The toolkit's printer counts the whole sheet as its page while the print
// service prints only inside its margins: the layout takes the service's
// margins, so that the cover's last line (the distributor's) is not cut at
// the bottom of the sheet.
TEST(PrinterMarginsTest, TheWholeSheetBecomesThePrintServicesPrintableArea)
{
    // Builds a sheet whose printable area is the whole sheet with zero offsets, the way the
    // toolkit measures it.
    auto wholeSheet = [](int32_t width, int32_t height) {
        PaperMetrics paper;
        paper.width = paper.printableWidth = width;
        paper.height = paper.printableHeight = height;
        return paper;
    };
    const PaperMetrics a4 = wholeSheet(11906, 16838);
    const PaperMetrics letter = wholeSheet(kLetterWidth, kLetterHeight);
    // A sheet with its own 200-unit border on each side. The expected results keep that border,
    // with offsets of 200 and sizes less 400, instead of applying the service's margins.
    const PaperMetrics ownArea = PaperMetrics::WithMargin(11906, 16838, 200);
    // Stands in no number for one margin in the "no number" case.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Margins are in points and the sheet in twentieths of a point: 18 gives 360 and 40.32 gives
    // 806.4, rounded down to 806. Margins that do not fit, such as 300 + 300 points (12000 units,
    // wider than 11906), negative ones or NaN leave the whole sheet with zero offsets.
    const struct {
        const char* name;
        PaperMetrics measured;
        PrinterMargins margins;
        int32_t offsetX, offsetY, printableWidth, printableHeight;
    } cases[] = {
        // A quarter inch around, 0.56 inch at the bottom.
        {"A4", a4, {18, 18, 18, 40.32}, 360, 360, 11906 - 720, 16838 - 360 - 806},
        {"letter", letter, {18, 18, 18, 40.32}, 360, 360, kLetterWidth - 720, kLetterHeight - 360 - 806},
        {"no margins", a4, {0, 0, 0, 0}, 0, 0, 11906, 16838},
        {"a device with its own area", ownArea, {18, 18, 18, 40.32}, 200, 200, 11906 - 400, 16838 - 400},
        {"margins wider than the sheet", a4, {300, 18, 300, 18}, 0, 0, 11906, 16838},
        {"a negative margin", a4, {-5, 18, 18, 18}, 0, 0, 11906, 16838},
        {"no number", a4, {18, nan, 18, 18}, 0, 0, 11906, 16838},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In every case the sheet size stays the same; only the offsets and the printable size
        // change.
        const PaperMetrics paper = ApplyPrinterMargins(c.measured, c.margins);
        EXPECT_EQ(paper.width, c.measured.width);
        EXPECT_EQ(paper.height, c.measured.height);
        EXPECT_EQ(paper.offsetX, c.offsetX);
        EXPECT_EQ(paper.offsetY, c.offsetY);
        EXPECT_EQ(paper.printableWidth, c.printableWidth);
        EXPECT_EQ(paper.printableHeight, c.printableHeight);
    }
}

class PrintWindows : public testing_support::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        testing_support::InstallProgramFonts();
    }
    std::filesystem::path Score(int pages, const char* name = "piece.mtd")
    {
        mtdwriter::ScoreSpec spec = mtdwriter::MakeDemoScore(pages, false);
        // The title is a single Latin-1 byte for the accented letter. The caption test below
        // expects it shown as UTF-8 "é".
        spec.info = {{"INAM", "Caf\xe9 Waltz"}};
        const std::filesystem::path path = env.Root() / name;
        // The write result is not checked here; the callers' Load assertions fail on a bad file.
        mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(spec));
        return path;
    }
    // Runs the dialog; `choose` acts on it once it shows, then OK (or
    // Cancel) is pressed.
    PrintDialogOutcome RunDialog(PrintSettings& settings, const std::function<void(CPrintOptionsDlg&)>& choose,
                                 int button = wxID_OK)
    {
        // Offers two printer names in the printer list.
        CPrintOptionsDlg dialog(nullptr, settings, {"Studio Inkjet", "Office Laser"});
        // The queued call runs once Run has entered the dialog's modal loop.
        dialog.CallAfter([&dialog, &choose, button] {
            choose(dialog);
            wxCommandEvent press(wxEVT_BUTTON, button);
            press.SetEventObject(dialog.FindWindow(button));
            // Goes through the button's own event path, so the dialog's OK or Cancel handler
            // collects the values.
            dialog.FindWindow(button)->ProcessWindowEvent(press);
            // If the handler did not end the dialog, it ends with wxID_ABORT, so the test cannot
            // hang in the modal loop.
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        return dialog.Run();
    }
    static void Check(CPrintOptionsDlg& dialog, int id, bool on)
    {
        // In wx, SetValue on a check box sends no wxEVT_CHECKBOX, so a click event carrying the
        // new state is built to let the dialog's handler react.
        wxCheckBox* box = dialog.Option(id);
        box->SetValue(on);
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetEventObject(box);
        click.SetInt(on);
        box->ProcessWindowEvent(click);
    }
    testing_support::TempEnvironment env;
};

class NoWindowHost : public WebPrintHost {
public:
    // Returns a default outcome without showing a window, and printing always fails. This lets
    // WebPrint load a piece and expose its settings in the tests that run the dialog themselves.
    PrintDialogOutcome RunPrintDialog(PrintSettings&) override { return {}; }
    int PrintOnPrinter(const MtdFile&, const PrintJob&, const PrintSettings&) override { return kPrintFailed; }
};

TEST_F(PrintWindows, TheDialogShowsTheSettingsAndReturnsTheChoices)
{
    NoWindowHost none;
    WebPrint print(none);
    ASSERT_TRUE(print.Load(Score(3)));
    PrintSettings& settings = print.Settings();
    settings.hasPreferredPrinter = true;
    settings.preferredPrinter = "Office Laser";
    wxString caption, horizontalEntry;
    bool titleOptionEnabled = false;
    const PrintDialogOutcome outcome = RunDialog(settings, [&](CPrintOptionsDlg& dialog) {
        caption = dialog.GetTitle();
        // Index 3 of the horizontal list, checked below against its label.
        horizontalEntry = dialog.HorizontalList()->GetString(3);
        titleOptionEnabled = dialog.Option(kIdTitleAboveEveryPage)->IsEnabled();
        EXPECT_EQ(dialog.PrinterList()->GetValue(), "Office Laser") << "the preferred printer is preselected";
        EXPECT_TRUE(dialog.Option(kIdEnhancedGraphics)->GetValue());
        testing_support::SaveScreenshot(dialog, "print_options_dialog");
        dialog.PrinterList()->SetValue("Studio Inkjet");
        Check(dialog, kIdIgnoreBorders, true);
        Check(dialog, kIdEnhancedGraphics, false);
        dialog.HorizontalList()->SetSelection(kPlacePagewiseRightLeft);
        dialog.VerticalList()->SetSelection(kPlaceTop);
        dialog.Copies()->SetValue(2);
        dialog.PagesRange()->SetValue(true);
        dialog.FromPage()->SetValue(2);
        dialog.ToPage()->SetValue(3);
    });
    // Checked after the dialog has closed, from values the queued call copied out.
    EXPECT_EQ(caption, wxString::FromUTF8("Caf\u00e9 Waltz"));
    EXPECT_EQ(horizontalEntry, "Pagewise Right-Left");
    EXPECT_TRUE(titleOptionEnabled);
    EXPECT_EQ(outcome.kind, PrintDialogOutcome::kOk);
    EXPECT_TRUE(outcome.hasPrinter);
    EXPECT_EQ(outcome.copies, 2);
    EXPECT_EQ(outcome.fromPage, 2);
    EXPECT_EQ(outcome.toPage, 3);
    // The dialog wrote the choices back into the shared settings on OK.
    EXPECT_TRUE(settings.ignoreBorders);
    EXPECT_FALSE(settings.enhancedGraphics);
    EXPECT_EQ(settings.horizontal, kPlacePagewiseRightLeft);
    EXPECT_EQ(settings.vertical, kPlaceTop);
    EXPECT_FALSE(settings.noPrinterChosen);
    EXPECT_EQ(settings.chosenPrinter, "Studio Inkjet");

    // Cancelled, and a one-page piece cannot ask for its title above pages.
    WebPrint single(none);
    ASSERT_TRUE(single.Load(Score(1, "single.mtd")));
    const PrintDialogOutcome cancelled = RunDialog(single.Settings(), [&](CPrintOptionsDlg& dialog) {
        titleOptionEnabled = dialog.Option(kIdTitleAboveEveryPage)->IsEnabled();
    }, wxID_CANCEL);
    EXPECT_EQ(cancelled.kind, PrintDialogOutcome::kCancelled);
    EXPECT_FALSE(titleOptionEnabled);
}

TEST_F(PrintWindows, ALibraryPiecePrintsThroughTheDialogToAPdfFile)
{
    const std::filesystem::path pdf = env.Root() / "library.pdf";
    DesktopWebPrintHost host(nullptr);
    WebPrint print(host);
    ASSERT_TRUE(print.Load(Score(2)));
    CPrintOptionsDlg* shown = nullptr;
    // The dialog the host makes is found among the windows once it shows.
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<CPrintOptionsDlg*>(window)) {
                shown = dialog;
                dialog->PrinterList()->SetValue(wxString::FromUTF8(pdf.string()));
                dialog->Copies()->SetValue(2);
                dialog->EndModal(wxID_OK);
            }
        }
    });
    EXPECT_EQ(print.Print(), kPrintDone);
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(testing_support::PdfPageCount(pdf), 1 + 2 * 2) << "the cover, then two passes";
    // The printer chosen in the dialog is saved as the preferred printer in the profile.
    EXPECT_EQ(OptionsProfile().GetString(common::print_option_names::kPreferredPrinter), pdf.string());
}

TEST_F(PrintWindows, APrintPreviewOfTheSheetsBuilds)
{
    mtdwriter::ScoreSpec spec = mtdwriter::MakeDemoScore(2, false);
    spec.info = {{"INAM", "Preview Piece"}};
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(spec);
    // Reads the score from memory, with no file on disk.
    MemorySource source{bytes.data(), bytes.size()};
    MtdFile score;
    ASSERT_EQ(score.Read(ReadFromMemorySource, &source), kMtdOk);
    PrintJob job;
    // Zero-based page range covering both pages of the score.
    job.firstPage = 0;
    job.lastPage = 1;
    // One printout for display and one for printing from the preview. wxPrintPreview owns both
    // printouts and wxPreviewFrame owns the preview, so none is deleted here.
    auto* shown = new PellumPrintout(score, job);
    wxPrintDialogData data;
    auto* preview = new wxPrintPreview(shown, new PellumPrintout(score, job), &data);
    ASSERT_TRUE(preview->IsOk());
    auto* frame = new wxPreviewFrame(preview, nullptr, "Print Preview", wxDefaultPosition, wxSize(700, 800));
    frame->Initialize();
    ASSERT_TRUE(testing_support::ShowAndWait(*frame));
    EXPECT_EQ(preview->GetMaxPage(), 3) << "cover and two pages";
    // Pages are drawn when the preview paints, so the test waits for at least one.
    testing_support::PumpUntil([&] { return shown->DrawnPages() > 0; });
    EXPECT_GT(shown->DrawnPages(), 0);
    EXPECT_EQ(shown->DamagedPages(), 0);
    // Page 2 is the second sheet after the cover.
    EXPECT_TRUE(preview->SetCurrentPage(2));
    testing_support::PumpEvents();
    testing_support::SaveScreenshot(*frame, "print_preview");
    frame->Close(true);
    testing_support::PumpEvents();
}

TEST_F(PrintWindows, TheFramesPrintPreviewShowsTheOpenDocument)
{
    testing_support::StubDocumentHost host;
    AppOptions options;
    options.Load();
    CPellumDoc document(host);
    auto* frame = new CMainFrame(options, document);
    ASSERT_TRUE(frame->OpenDocument(Score(2)));
    ASSERT_TRUE(testing_support::ShowAndWait(*frame));
    // The preview window appears later, so the test polls the top-level windows for it.
    frame->RunCommand(kCmdPrintPreview);
    wxPreviewFrame* preview = nullptr;
    testing_support::PumpUntil([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* found = dynamic_cast<wxPreviewFrame*>(window))
                preview = found;
        }
        return preview != nullptr;
    });
    ASSERT_NE(preview, nullptr);
    // While the preview shows, the main frame is disabled.
    EXPECT_FALSE(frame->IsEnabled()) << "the document waits while the preview shows it";
    testing_support::PumpEvents();
    testing_support::SaveScreenshot(*preview, "frame_print_preview");
    preview->Close(true);
    testing_support::PumpEvents();
    EXPECT_TRUE(frame->IsEnabled());
    // Destroy deletes the frame later, so events are pumped to let that happen before the document
    // goes out of scope.
    frame->Destroy();
    testing_support::PumpEvents();
}

} // namespace
