// The dialog status bar's progress bar: shown over the first pane on the
// progress message (sent, or queued from another thread), carrying the
// pane's text, filled to the percentage and removed by a negative one.
#include "common/ui/dialog_status_bar.h"
#include "common/ui/text_progress_bar.h"

#include "support/gui_test.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <thread>

namespace {

using common::CDlgStatusBar;
using common::CProgressWnd;
using testing_support::GuiTest;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

// Compares red, green and blue only, so alpha in a captured image makes no difference.
bool SameColour(const wxImage& image, int x, int y, const wxColour& colour)
{
    return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
           image.GetBlue(x, y) == colour.Blue();
}

class DialogStatusBar : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        frame_ = new wxFrame(nullptr, wxID_ANY, "status", wxPoint(30, 30), wxSize(420, 160));
        bar_ = new CDlgStatusBar(frame_);
        // Pane 0 stretches over whatever width the fixed 80-pixel pane 1 leaves; the progress bar
        // goes in pane 0.
        int widths[] = {-1, 80};
        bar_->SetFieldsCount(2, widths);
        frame_->SetStatusBar(bar_);
        // An ASSERT in SetUp stops the test if the frame never shows.
        ASSERT_TRUE(testing_support::ShowAndWait(*frame_));
    }

    wxFrame* frame_ = nullptr;
    CDlgStatusBar* bar_ = nullptr;
};

TEST_F(DialogStatusBar, ProgressMessageShowsFillsAndRemovesTheBar)
{
    // -1 means no progress bar exists yet.
    EXPECT_EQ(bar_->GetProgress(), -1);
    bar_->SetStatusText("Requesting songs", 0);

    // The first percentage makes the bar; it shows its earlier fill until the next one.
    EXPECT_EQ(bar_->SendProgressMessage(0), 0);
    CProgressWnd* progress = bar_->ProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetParent(), bar_);
    // The bar takes pane 0's text as it stands at the time of the message.
    EXPECT_EQ(progress->GetText(), "Requesting songs");
    wxRect pane;
    ASSERT_TRUE(bar_->GetFieldRect(0, pane));
    EXPECT_TRUE(pane.Contains(progress->GetRect()));
    EXPECT_EQ(bar_->GetProgress(), 0);

    bar_->SetStatusText("Requesting lists", 0);
    // The fill moved, so this returns 1; repeating the same figure below returns 0.
    EXPECT_EQ(bar_->SendProgressMessage(40), 1);
    EXPECT_EQ(progress->GetPos(), 40);
    EXPECT_EQ(progress->GetText(), "Requesting lists");
    EXPECT_EQ(bar_->SendProgressMessage(40), 0);   // unchanged

    // What the screen shows: selection colours left of 40 %, button colours right of it.
    wxImage shot = testing_support::CaptureWindow(*progress);
    ASSERT_TRUE(shot.IsOk());
    int width = shot.GetWidth(), bottom = shot.GetHeight() - 1;
    EXPECT_TRUE(SameColour(shot, 1, bottom, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    // Samples two pixels either side of the fill edge on the bottom row. For a 300-pixel-wide bar
    // the edge is at 120, so pixel 118 must be selection colour and 122 button face.
    EXPECT_TRUE(SameColour(shot, width * 40 / 100 - 2, bottom, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    EXPECT_TRUE(SameColour(shot, width * 40 / 100 + 2, bottom, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    EXPECT_TRUE(SameColour(shot, width - 2, bottom, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    // Saved to be looked at; nothing here checks the result.
    testing_support::SaveScreenshot(*frame_, "dialog_status_bar_40");

    // Above 100 fills the bar.
    EXPECT_EQ(bar_->SendProgressMessage(150), 1);
    // The figure is clamped to 100.
    EXPECT_EQ(progress->GetPos(), 100);
    EXPECT_EQ(bar_->GetProgress(), 100);

    // A negative percentage removes it; a second one changes nothing.
    EXPECT_EQ(bar_->SendProgressMessage(-1), 1);
    EXPECT_EQ(bar_->ProgressWindow(), nullptr);
    EXPECT_EQ(bar_->GetProgress(), -1);
    EXPECT_EQ(bar_->SendProgressMessage(-1), 0);
    EXPECT_EQ(bar_->ProgressWindow(), nullptr);
    EXPECT_EQ(bar_->GetProgress(), -1);
}

TEST_F(DialogStatusBar, ProgressQueuedFromAWorkerThreadArrivesWithItsNumber)
{
    bar_->SetStatusText("Downloading", 0);
    // The bar is created at 0, so the queued message only has to move it.
    bar_->SetProgress(0);
    int seenMessage = 0;
    bar_->Bind(common::EVT_STATUS_PROGRESS, [&](common::StatusProgressEvent& event) {
        seenMessage = event.Message();
        // Skip lets the event go on to the bar's own handling after this spy has read it.
        event.Skip();
    });
    // wxQueueEvent takes ownership of the event and may be called from another thread; the event
    // is handled later on the main thread.
    std::thread worker([bar = bar_] { wxQueueEvent(bar, new common::StatusProgressEvent(70)); });
    worker.join();
    // The queued event runs only while events are processed, so the test pumps until the value
    // arrives, within the harness's limit.
    EXPECT_TRUE(PumpUntil([&] { return bar_->GetProgress() == 70; }));
    EXPECT_EQ(seenMessage, common::kStatusProgressMessage);
    // Checks the constant against a fixed number, so any change to its value fails here.
    EXPECT_EQ(seenMessage, 0x400 + 131);
    ASSERT_NE(bar_->ProgressWindow(), nullptr);
    EXPECT_EQ(bar_->ProgressWindow()->GetPos(), 70);
}

TEST_F(DialogStatusBar, BarFollowsThePaneWhenTheDialogResizes)
{
    bar_->SetProgress(0);
    ASSERT_NE(bar_->ProgressWindow(), nullptr);
    // Widening the frame widens pane 0, and the bar must follow to the new ProgressRect.
    frame_->SetSize(wxSize(600, 160));
    ASSERT_TRUE(PumpUntil([&] { return bar_->GetSize().x > 500; }));
    wxRect pane;
    ASSERT_TRUE(bar_->GetFieldRect(0, pane));
    EXPECT_GT(pane.width, 400);
    EXPECT_EQ(bar_->ProgressWindow()->GetRect(), bar_->ProgressRect());
}

TEST(ProgressWindowDrawing, TextIsSplitAtTheFillEdge)
{
    // A plain TEST has no fixture, so it checks for a display itself.
    if (!testing_support::GuiAvailable())
        GTEST_SKIP() << "needs a display";
    wxBitmap bitmap(200, 20, 24);
    wxMemoryDC dc(bitmap);
    // At 50 % of 200 pixels the fill edge falls at column 100: column 99 is filled and column 100
    // is not.
    CProgressWnd::Draw(dc, wxRect(0, 0, 200, 20), "Syncing", 50, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    EXPECT_TRUE(SameColour(image, 99, 0, highlight));
    EXPECT_TRUE(SameColour(image, 100, 0, face));
    // The text's first letters are drawn in the selection's text colour.
    wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    bool textDrawn = false;
    // Finding a pixel of the selection text colour in the filled left part shows the text was
    // drawn over the fill.
    for (int x = 0; x < 60 && !textDrawn; ++x)
        for (int y = 0; y < 20 && !textDrawn; ++y)
            textDrawn = SameColour(image, x, y, highlightText);
    EXPECT_TRUE(textDrawn);
}

} // namespace
