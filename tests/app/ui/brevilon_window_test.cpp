// The program's window as a user meets it: a score opened and its first page
// painted, zoom in and out, next and previous page, and a band dragged over
// the music that becomes the selection. Screenshots go to the screenshot folder.
#include "app/commands/frame_ids.h"
#include "app/pellum_doc.h"
#include "app/ui/frame_files.h"
#include "app/ui/main_frame.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/pellum_view.h"
#include "playback/performance.h"
#include "platform/environment.h"
#include "platform/gfx/image_memory.h"
#include "../app_test_scores.h"
#include "main_frame_test.h"
#include "support/gui_test.h"
#include "support/program_fonts_setup.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"
#include "support/stub_document_host.h"
#include "sysinfo/ui/sysinfo_dialog.h"

#include <wx/image.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using playback::ThePerformance;

namespace {

using namespace app;

// Share of dark pixels in the view's client area.
double InkShare(wxWindow& view)
{
    wxImage image = testing_support::CaptureWindow(view);
    if (!image.IsOk())
        return 0;
    long dark = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128)
                ++dark;
    return double(dark) / (double(image.GetWidth()) * image.GetHeight());
}

// The zoom menu marks what the view shows: the zoom level whose factor it
// is at (none between levels) and the fit command of its fit mode.
void ExpectZoomMarks(const CPellumView& view, const char* when)
{
    const int mode = view.Geometry().FitMode();
    for (int id = kCmdZoomFirst; id <= kCmdZoomLast; ++id)
        EXPECT_EQ(view.UpdateCommand(id).checked,
                  std::abs(ZoomLevelRatio(id) * kFullSizeFactor - view.Geometry().Factor()) < 1e-9)
            << when << ": zoom command " << id;
    EXPECT_EQ(view.UpdateCommand(kCmdFitWidth).checked, mode == kFitWidth) << when;
    EXPECT_EQ(view.UpdateCommand(kCmdFitIntoWindow).checked, mode == kFitIntoWindow) << when;
}

class BrevilonWindowTest : public app_test::MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (IsSkipped())
            return;
        wxInitAllImageHandlers();
        CreateFrame(900, 700);
        score_ = app_test::WriteScore(env_.Root() / "long.mtd", 60, "Long Piece");
        ASSERT_TRUE(OpenAndShow(score_));
        ASSERT_TRUE(testing_support::PumpUntil([&] { return View().HasPaintedPage(); }));
    }
    void Mouse(wxEventType type, wxPoint point, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.m_leftDown = leftDown;
        event.SetEventObject(&View());
        View().GetEventHandler()->ProcessEvent(event);
        testing_support::PumpEvents();
    }

    std::filesystem::path score_;
};

TEST_F(BrevilonWindowTest, OpensAScoreAndPaintsItsFirstPage)
{
    ASSERT_GT(document_->PageCount(), 1);
    EXPECT_EQ(frame_->PageBox()->PageNumber(), 1);
    frame_->UpdatePanes();
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(3),
              wxString::Format("Page 1 of %d", document_->PageCount()));
    EXPECT_TRUE(frame_->GetTitle().StartsWith("Long Piece"));
    EXPECT_GT(InkShare(View()), 0.005) << "the page's music is on screen";
    testing_support::SaveScreenshot(*frame_, "brevilon_first_page");
}

TEST_F(BrevilonWindowTest, ZoomsInAndOut)
{
    const int fullWidth = View().Geometry().VirtualWidth();
    Run(621);
    EXPECT_DOUBLE_EQ(View().Geometry().Factor(), 7.2);
    EXPECT_NEAR(View().Geometry().VirtualWidth(), 2 * fullWidth, 2);
    EXPECT_EQ(View().ZoomCommand(), 621);
    testing_support::SaveScreenshot(*frame_, "brevilon_zoom_2x");
    Run(624);
    EXPECT_DOUBLE_EQ(View().Geometry().Factor(), 28.8);
    EXPECT_GT(InkShare(View()), 0.005) << "the page drawn at half size";
    testing_support::SaveScreenshot(*frame_, "brevilon_zoom_half");
    Run(kCmdFitWidth);
    EXPECT_EQ(View().Geometry().FitMode(), kFitWidth);
    EXPECT_NEAR(View().Geometry().VirtualWidth(), View().GetClientSize().x, 3);
    Run(kCmdFitWidth);
    EXPECT_DOUBLE_EQ(View().Geometry().Factor(), 14.4) << "the fit command again returns to full size";
}

TEST_F(BrevilonWindowTest, TurnsPagesForwardAndBack)
{
    Run(kCmdNextPage);
    EXPECT_EQ(View().CurrentPage(), 1);
    EXPECT_EQ(frame_->PageBox()->PageNumber(), 2);
    EXPECT_GT(InkShare(View()), 0.005);
    testing_support::SaveScreenshot(*frame_, "brevilon_second_page");
    Run(kCmdPreviousPage);
    EXPECT_EQ(View().CurrentPage(), 0);
    Run(kCmdDigitKeyLast);
    EXPECT_EQ(View().CurrentPage(), document_->PageCount() - 1) << "key 0 shows the last page";
    frame_->PageBox()->GoToPage(99999);
    EXPECT_EQ(View().CurrentPage(), document_->PageCount() - 1);
    frame_->PageBox()->GoToPage(0);
    EXPECT_EQ(View().CurrentPage(), 0);
}

// Pixels of the view, away from the scroll bars, for which `counts(shot, x, y,
// pageX, pageY)` holds (page coordinates at the view's scroll position); -1
// when the window cannot be captured.
template <typename Counts>
long CountViewPixels(CPellumView& view, Counts counts)
{
    wxImage shot = testing_support::CaptureWindow(view);
    if (!shot.IsOk())
        return -1;
    const DevicePoint at = view.Geometry().ScrollPosition();
    long counted = 0;
    for (int y = 0; y < shot.GetHeight() - 30; ++y)
        for (int x = 0; x < shot.GetWidth() - 30; ++x)
            if (counts(shot, x, y, x + at.x, y + at.y))
                ++counted;
    return counted;
}

// Pixels of the view that differ from `page` at the view's scroll position.
long PixelsUnlikeThePage(CPellumView& view, const platform::gfx::Surface& page)
{
    return CountViewPixels(view, [&page](const wxImage& shot, int x, int y, int pageX, int pageY) {
        if (pageX >= page.Width() || pageY >= page.Height())
            return false;
        const platform::gfx::Argb pixel = page.Pixel(pageX, pageY);
        return std::abs(shot.GetRed(x, y) - int((pixel >> 16) & 0xFF)) > 1 ||
               std::abs(shot.GetGreen(x, y) - int((pixel >> 8) & 0xFF)) > 1 ||
               std::abs(shot.GetBlue(x, y) - int(pixel & 0xFF)) > 1;
    });
}

// Once shown, the page is held by the display server and none of its pixels
// stay here; the window still shows exactly the page, scrolled or turned.
TEST_F(BrevilonWindowTest, TheShownPageIsHeldByTheDisplayAndRepaintsExactly)
{
    Run(621); // twice full size: the page is larger than the window
    ASSERT_TRUE(testing_support::PumpUntil([&] { return View().PageKeptByDisplay(); }));
    // Memory kept for a next page is given back once pages rest.
    EXPECT_TRUE(testing_support::PumpUntil([&] {
        return !View().HoldsSpareMemory() && platform::gfx::ImageMemory::Shared().KeptBytes() == 0;
    }));
    EXPECT_TRUE(View().PageKeptByDisplay());
    const auto first = View().RenderPageImage(0, {}, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(PixelsUnlikeThePage(View(), *first), 0);
    View().Scroll(View().GetScrollPos(wxHORIZONTAL) + 15, View().GetScrollPos(wxVERTICAL) + 40);
    testing_support::PumpEvents();
    ASSERT_NE(View().Geometry().ScrollPosition().y, 0);
    EXPECT_EQ(PixelsUnlikeThePage(View(), *first), 0) << "scrolled";
    Run(kCmdNextPage);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return View().PageKeptByDisplay(); }));
    const auto second = View().RenderPageImage(1, {}, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(PixelsUnlikeThePage(View(), *second), 0) << "the next page, not the one held before";
    EXPECT_GT(PixelsUnlikeThePage(View(), *first), 0);
}

// Pixels of the view beside the page (right of and below it) that are not
// white.
long PixelsBesideThePageNotWhite(CPellumView& view, const platform::gfx::Surface& page)
{
    return CountViewPixels(view, [&page](const wxImage& shot, int x, int y, int pageX, int pageY) {
        return (pageX >= page.Width() || pageY >= page.Height()) &&
               (shot.GetRed(x, y) != 255 || shot.GetGreen(x, y) != 255 || shot.GetBlue(x, y) != 255);
    });
}

// Pages in quick turns reuse the memory on the server of the page before,
// larger or smaller than the new one: the window shows the new page alone.
TEST_F(BrevilonWindowTest, AReusedPageRoomShowsTheRightPageAfterZoomAndResize)
{
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"twice full size", [&] { Run(621); }},
        {"half size in the larger room", [&] { Run(624); }},
        {"the next page in that room", [&] { Run(kCmdNextPage); }},
        {"fit to a narrower window", [&] {
             Run(kCmdFitWidth);
             frame_->SetSize(700, 700);
             testing_support::PumpUntil([&] { return View().GetClientSize().x < 650; });
             testing_support::PumpEvents();
         }},
        {"fit to a wider window, a larger room", [&] {
             frame_->SetSize(1100, 700);
             testing_support::PumpUntil([&] { return View().GetClientSize().x > 1000; });
             testing_support::PumpEvents();
         }},
        {"the page before, full size", [&] {
             Run(kCmdPreviousPage);
             Run(620);
         }},
    };
    for (const Step& step : steps) {
        step.act();
        ASSERT_TRUE(testing_support::PumpUntil([&] { return View().PageKeptByDisplay(); })) << step.what;
        testing_support::PaintNow(View());
        const auto page = View().RenderPageImage(View().CurrentPage(), {}, false);
        ASSERT_TRUE(page) << step.what;
        EXPECT_EQ(PixelsUnlikeThePage(View(), *page), 0) << step.what;
        EXPECT_EQ(PixelsBesideThePageNotWhite(View(), *page), 0) << step.what;
    }
    EXPECT_EQ(View().CurrentPage(), 0);
}

TEST_F(BrevilonWindowTest, ABandOverTheMusicBecomesTheSelection)
{
    ASSERT_TRUE(document_->IsFullScoreSelected());
    const wxSize client = View().GetClientSize();
    Mouse(wxEVT_LEFT_DOWN, wxPoint(5, 5), true);
    Mouse(wxEVT_MOTION, wxPoint(client.x / 2, client.y / 3), true);
    Mouse(wxEVT_MOTION, wxPoint(client.x - 10, client.y / 2), true);
    EXPECT_EQ(View().Band().State(), BandState::kDrawn);
    Mouse(wxEVT_LEFT_UP, wxPoint(client.x - 10, client.y / 2), false);
    EXPECT_EQ(View().Band().State(), BandState::kMarked);
    EXPECT_EQ(View().Band().Mark(), BandMark::kSelection) << "the band covers music";
    EXPECT_FALSE(document_->IsFullScoreSelected());
    EXPECT_TRUE(View().HasSelectionRegion());
    testing_support::SaveScreenshot(*frame_, "brevilon_band_selection");

    Run(kCmdCancelSelections);
    EXPECT_TRUE(document_->IsFullScoreSelected());
}

} // namespace

// Play lights the notes as the (null-sink) synthesizer reaches them, Pause
// and Play resume, and Stop ends the display and enables Play again.
TEST_F(BrevilonWindowTest, PlayLightsNotesAndStopEndsPlayback)
{
    ASSERT_TRUE(frame_->StartPlayback());
    EXPECT_EQ(frame_->GetPlayState(), kShowPlaying);
    EXPECT_TRUE(View().Playback().Playing());
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !View().Playback().LitNotes().empty(); }))
        << "a position report lit the first notes";
    testing_support::PumpEvents();
    wxImage shot = testing_support::CaptureWindow(View());
    ASSERT_TRUE(shot.IsOk());
    long red = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (shot.GetRed(x, y) > 160 && shot.GetGreen(x, y) < 100 && shot.GetBlue(x, y) < 100)
                ++red;
    EXPECT_GT(red, 20) << "lit notes are drawn in red over the page";
    testing_support::SaveScreenshot(*frame_, "brevilon_playing");

    Run(kCmdPause);
    EXPECT_EQ(frame_->GetPlayState(), kShowPaused);
    Run(kCmdPause);
    EXPECT_EQ(frame_->GetPlayState(), kShowPlaying);

    Run(kCmdStop);
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
    EXPECT_FALSE(View().Playback().Playing());
    EXPECT_TRUE(View().Playback().LitNotes().empty());
    EXPECT_FALSE(ThePerformance().IsPlaying());
    // Reports still queued from the engine change nothing after the stop.
    testing_support::PumpEvents();
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
    wxUpdateUIEvent update(ToWindowId(kCmdPlay));
    frame_->ProcessWindowEvent(update);
    EXPECT_TRUE(update.GetEnabled()) << "Play is enabled again";
}

// With "Zoom in on Play" the view plays at the zoom that fits a system into
// the window and Stop keeps it, with no fit mode and the scroll bars back;
// without the option the page never grows. A zoom chosen while playing
// applies when playback ends.
TEST_F(BrevilonWindowTest, PlayZoomsToTheMusicAndStopKeepsThePlayingZoom)
{
    options_.expandPlayOption = 1;
    const wxSize client = View().GetClientSize();
    ASSERT_TRUE(frame_->StartPlayback());
    const wxSize playingClient = View().GetClientSize();
    EXPECT_GT(playingClient.x, client.x) << "no scroll bars while playing";
    const double playing = View().Geometry().Factor();
    EXPECT_LT(playing, kFullSizeFactor) << "a system fills the window: the page is enlarged";
    EXPECT_TRUE(View().Playback().PlayingZoom().Active());
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !View().Playback().LitNotes().empty(); }));
    EXPECT_EQ(View().Geometry().Factor(), playing);
    EXPECT_GT(InkShare(View()), 0.005) << "the enlarged page is drawn";
    testing_support::SaveScreenshot(*frame_, "brevilon_playing_zoomed");

    Run(kCmdStop);
    EXPECT_FALSE(View().Playback().Playing());
    EXPECT_DOUBLE_EQ(View().Geometry().Factor(), playing) << "the playing zoom stays";
    EXPECT_EQ(View().Geometry().FitMode(), kFitNone);
    EXPECT_EQ(View().ZoomCommand(), ZoomCommandForFactor(playing));
    ExpectZoomMarks(View(), "stopped at the playing zoom");
    EXPECT_GT(InkShare(View()), 0.005);
    EXPECT_LT(View().GetClientSize().x, playingClient.x) << "the scroll bars are back";
    EXPECT_LT(View().GetClientSize().y, playingClient.y) << "the enlarged page is wider than the window";
    testing_support::SaveScreenshot(*frame_, "brevilon_stopped_zoomed");

    // A zoom chosen while playing waits for the end of playback.
    Run(kCmdZoomFirst);
    ASSERT_TRUE(frame_->StartPlayback());
    Run(621);
    EXPECT_EQ(View().Geometry().Factor(), playing);
    Run(kCmdStop);
    EXPECT_DOUBLE_EQ(View().Geometry().Factor(), 7.2);
    EXPECT_EQ(View().ZoomCommand(), 621);
    ExpectZoomMarks(View(), "stopped after a zoom level chosen while playing");

    options_.expandPlayOption = 0;
    Run(kCmdFitWidth);
    const double fitted = View().Geometry().Factor();
    ASSERT_TRUE(frame_->StartPlayback());
    const double unenlarged = View().Geometry().Factor();
    EXPECT_GE(unenlarged, fitted - 1e-9) << "the page never grows without the option";
    Run(kCmdStop);
    EXPECT_EQ(View().Geometry().FitMode(), kFitNone) << "the fit mode ends with playback";
    EXPECT_NEAR(View().Geometry().Factor(), unenlarged, 1e-9);
    ExpectZoomMarks(View(), "stopped after playing from fit width");
}

// A new score opened while playing stops playback and shows at its own zoom;
// a piece that plays to its end keeps the playing zoom without a fit mode.
// A Play that fails after the performance's zoom arrived leaves the view as
// the user had it: fit mode, zoom and zoom command.
TEST_F(BrevilonWindowTest, APlayThatFailsToStartGivesBackTheUsersZoom)
{
    options_.expandPlayOption = 1;
    Run(kCmdFitWidth);
    const double fitted = View().Geometry().Factor();
    const int command = View().ZoomCommand();
    ASSERT_EQ(View().Geometry().FitMode(), kFitWidth);
    const wxSize client = View().GetClientSize();

    View().Playback().BeginPlayback();
    const double ratio = View().Playback().ApplyPlayZoom(0.5);
    ASSERT_NE(ratio, 1.0) << "the playing zoom differs from the user's";
    View().Playback().CancelPlayback();

    EXPECT_FALSE(View().Playback().Playing());
    EXPECT_FALSE(View().Playback().PlayingZoom().Active());
    EXPECT_EQ(View().Geometry().FitMode(), kFitWidth);
    EXPECT_DOUBLE_EQ(View().Geometry().Factor(), fitted);
    EXPECT_EQ(View().ZoomCommand(), command);
    EXPECT_EQ(View().GetClientSize(), client) << "the scroll bars are as before";
    ExpectZoomMarks(View(), "after a failed start");
}

TEST_F(BrevilonWindowTest, ANewScoreAndTheEndOfThePieceEndThePlayingZoom)
{
    options_.expandPlayOption = 1;
    ASSERT_TRUE(frame_->StartPlayback());
    ASSERT_LT(View().Geometry().Factor(), kFullSizeFactor);
    ASSERT_TRUE(frame_->OpenDocument(app_test::WriteScore(env_.Root() / "short.mtd", 1, "Short Piece")));
    EXPECT_FALSE(View().Playback().Playing());
    EXPECT_FALSE(ThePerformance().IsPlaying());
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
    EXPECT_FALSE(View().Playback().PlayingZoom().Active());
    EXPECT_DOUBLE_EQ(View().Geometry().Factor(), kFullSizeFactor);
    EXPECT_EQ(View().ZoomCommand(), 620);

    Run(kCmdFitIntoWindow);
    const double fitted = View().Geometry().Factor();
    ASSERT_TRUE(frame_->StartPlayback());
    const double playing = View().Geometry().Factor();
    EXPECT_LT(playing, fitted);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !View().Playback().Playing(); }, 1000)) << "the piece ended";
    EXPECT_EQ(frame_->GetPlayState(), kShowStopped);
    EXPECT_EQ(View().Geometry().FitMode(), kFitNone);
    EXPECT_NEAR(View().Geometry().Factor(), playing, 1e-9);
    ExpectZoomMarks(View(), "the piece ended");

    // A fit chosen while playing applies at the end.
    ASSERT_TRUE(frame_->StartPlayback());
    Run(kCmdFitIntoWindow);
    EXPECT_NEAR(View().Geometry().Factor(), playing, 1e-9);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !View().Playback().Playing(); }, 1000)) << "the piece ended";
    EXPECT_EQ(View().Geometry().FitMode(), kFitIntoWindow);
    EXPECT_NEAR(View().Geometry().Factor(), fitted, 1e-9);
    ExpectZoomMarks(View(), "a fit chosen while playing");
}

// The tempo control shows the piece's tempo; Faster, Slower and 'a Tempo'
// move it and hand each new speed to the players, also while they play.
TEST_F(BrevilonWindowTest, TheTempoControlShowsThePiecesTempoAndSetsTheSpeed)
{
    CNumericEdit& tempo = *frame_->TempoControl();
    EXPECT_EQ(tempo.GetValue(), 100) << "the test score's tempo";
    EXPECT_EQ(tempo.GetPos(), kTempoPositionNormal);
    Run(kCmdFaster);
    EXPECT_EQ(tempo.GetValue(), 101);
    EXPECT_EQ(TempoChanger::LastPosition(), tempo.GetPos());
    EXPECT_GT(tempo.GetPos(), kTempoPositionNormal);
    ASSERT_TRUE(frame_->StartPlayback());
    Run(kCmdSlower);
    Run(kCmdSlower);
    EXPECT_EQ(tempo.GetValue(), 99);
    EXPECT_EQ(TempoChanger::LastPosition(), tempo.GetPos());
    EXPECT_TRUE(frame_->GetStatusBar()->GetStatusText(0).empty()) << "the playing MIDI stream took the speed";
    Run(kCmdATempo);
    EXPECT_EQ(tempo.GetValue(), 100);
    EXPECT_EQ(TempoChanger::LastPosition(), kTempoPositionNormal);
    // Play Now pauses a playing piece and resumes it.
    Run(kCmdPlayNow);
    EXPECT_EQ(frame_->GetPlayState(), kShowPaused);
    Run(kCmdPlayNow);
    EXPECT_EQ(frame_->GetPlayState(), kShowPlaying);
    Run(kCmdStop);
    Run(kCmdPlayNow);
    EXPECT_EQ(frame_->GetPlayState(), kShowPlaying) << "stopped, Play Now starts at once";
    Run(kCmdStop);
}

// The drop button's slider follows a drag that starts on it and sets the
// speed as it moves; releasing the button keeps that speed and closes it.
TEST_F(BrevilonWindowTest, ThePopupTempoSliderSetsTheSpeedWhileItIsDragged)
{
    CNumericEdit& tempo = *frame_->TempoControl();
    tempo.OpenPopup();
    wxWindow* popup = tempo.Popup();
    ASSERT_NE(popup, nullptr);
    testing_support::PumpEvents();
    const int width = popup->GetClientSize().x;
    const auto send = [&](wxEventType type, int x) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, 5));
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(popup);
        popup->GetEventHandler()->ProcessEvent(event);
    };
    // The track lies inside the popup's two-pixel frame.
    const auto positionAt = [width](int x) { return TempoPopupPositionAt(x - 2, width - 4, 0, 6144); };
    send(wxEVT_LEFT_DOWN, width / 4);
    EXPECT_EQ(tempo.GetPos(), positionAt(width / 4));
    const int x = (width - 6) * 3 / 4;
    send(wxEVT_MOTION, x);
    EXPECT_EQ(tempo.GetPos(), positionAt(x));
    EXPECT_EQ(TempoChanger::LastPosition(), positionAt(x)) << "the speed follows while the slider moves";
    EXPECT_EQ(tempo.GetValue(), tempo.Scale().PosToValue(positionAt(x)));
    testing_support::SaveScreenshot(*frame_, "brevilon_tempo_slider");
    send(wxEVT_LEFT_UP, x);
    testing_support::PumpEvents();
    EXPECT_EQ(tempo.Popup(), nullptr);
    EXPECT_EQ(tempo.GetPos(), positionAt(x)) << "the released speed stays";
    Run(kCmdATempo);
    EXPECT_EQ(tempo.GetValue(), 100);
}

// A score opened goes first into the File menu; choosing it there opens it
// again, and one that is gone leaves the list.
TEST_F(BrevilonWindowTest, RecentFilesInTheFileMenuOpenTheirScores)
{
    const auto other = app_test::WriteScore(env_.Root() / "other.mtd", 4, "Other Piece");
    frame_->Files().AddToRecentFiles(score_);
    frame_->Files().AddToRecentFiles(other);
    ASSERT_EQ(frame_->Files().Recent().Items().size(), 2u);
    wxMenuItem* first = frame_->GetMenuBar()->FindItem(ToWindowId(kCmdRecentFileFirst));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetItemLabelText(), "1 other.mtd");
    Run(kCmdRecentFileFirst + 1);
    EXPECT_TRUE(frame_->GetTitle().StartsWith("Long Piece"));
    Run(kCmdRecentFileFirst);
    EXPECT_TRUE(frame_->GetTitle().StartsWith("Other Piece"));

    std::filesystem::remove(score_);
    Run(kCmdRecentFileFirst + 1);
    EXPECT_EQ(frame_->Files().Recent().Items().size(), 1u) << "the missing score left the list";
    EXPECT_EQ(frame_->GetMenuBar()->FindItem(ToWindowId(kCmdRecentFileFirst + 1)), nullptr);
}

// Closing the window while the music plays stops the engine first.
TEST_F(BrevilonWindowTest, ClosingWhilePlayingStopsTheEngine)
{
    ASSERT_TRUE(frame_->StartPlayback());
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !View().Playback().LitNotes().empty(); }));
    frame_->Destroy();
    frame_ = nullptr;
    testing_support::PumpEvents();
    EXPECT_FALSE(ThePerformance().IsPlaying());
}

// Help's System Info stops the music and shows the support report, which
// names the score on screen.
TEST_F(BrevilonWindowTest, SystemInfoStopsPlaybackAndShowsTheReport)
{
    ASSERT_TRUE(frame_->StartPlayback());
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !View().Playback().LitNotes().empty(); }));

    std::string report;
    bool stoppedFirst = false;
    // The dialog is modal: answer it from its own event loop once it shows.
    std::function<void()> closeReport = [&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<sysinfo::CSysInfoDlg*>(window);
            if (dialog && dialog->IsModal()) {
                report = dialog->Report();
                stoppedFirst = !ThePerformance().IsPlaying();
                dialog->EndModal(wxID_OK);
                return;
            }
        }
        wxTheApp->CallAfter(closeReport);
    };
    wxTheApp->CallAfter(closeReport);
    Run(kCmdSystemInfo);

    EXPECT_TRUE(stoppedFirst);
    EXPECT_NE(report.find("Information about your system"), std::string::npos);
    EXPECT_NE(report.find(score_.filename().string()), std::string::npos) << report.substr(0, 2000);
}
