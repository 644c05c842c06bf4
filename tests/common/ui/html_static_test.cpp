// The HTML-like text control and its dialog under the display.
#include "common/ui/html_dialog.h"
#include "common/ui/html_static.h"
#include "common/ui/html_wx_device.h"

#include "common/settings.h"
#include "common/window_placement.h"
#include "platform/app_profile.h"
#include "platform/shell.h"
#include "support/gui_test.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <string>
#include <vector>

using namespace common;
using testing_support::PaintNow;
using testing_support::PumpEvents;

namespace {

// Test double for the URL opener: it records every address it is handed, in order, and returns
// whatever `result` holds, so no browser is launched and tests can steer the success or failure
// path.
class FakeOpener : public platform::UrlOpener {
public:
    int OpenUrl(const std::string& address) override
    {
        opened.push_back(address);
        return result;
    }
    std::vector<std::string> opened;
    // With this default the control shows no message box (see the click test); a test sets another
    // value to reach the failure report.
    int result = platform::kShellOpened;
};

// Builds a 400x300 frame holding a 300x200 control at its origin, and injects the fake opener, a
// beep counter and a pointer source, so hover and click behaviour depend on fixture state rather
// than on the real mouse.
class HtmlStaticTest : public testing_support::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // When the base class has skipped the test, no windows are created and the pointers stay
        // null.
        if (IsSkipped())
            return;
        frame_ = new wxFrame(nullptr, wxID_ANY, "html", wxPoint(10, 10), wxSize(400, 300));
        control_ = new CHTMLStatic(frame_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        // The control is given the fixture's opener, so every link it opens lands in
        // `opener_.opened`.
        control_->SetUrlOpener(&opener_);
        control_->SetBeep([this] { ++beeps_; });
        // Hover is read from `pointer_` in screen coordinates; it starts far off the control, so
        // nothing is hovered until PointAt moves it.
        control_->SetPointerSource([this] { return pointer_; });
        frame_->Show();
        // Lets the frame show and size its child before any test paints.
        PumpEvents();
    }

    // Layout happens at paint time, so the text is set and then painted at once; the assertion
    // stops the test if that paint did not lay the text out.
    void Show(const std::string& text)
    {
        control_->SetHtmlText(text);
        control_->Refresh();
        PaintNow(*control_);
        ASSERT_TRUE(control_->IsLaidOut());
    }

    // The first placed run whose text is `text`.
    const CHTMLAtom& Run(const std::string& text) const
    {
        for (const auto& run : control_->Drawer().PlacedRuns()) {
            if (run.text == text)
                return run;
        }
        // ADD_FAILURE rather than ASSERT, because the function must still return a reference; the
        // static default atom keeps that reference valid.
        ADD_FAILURE() << "no run \"" << text << "\"";
        static CHTMLAtom none;
        return none;
    }

    // Client point in the middle of a run, on the screen as it is scrolled.
    wxPoint ClientPointOf(const CHTMLAtom& run) const
    {
        // Run rectangles are in content coordinates, so the scroll position is subtracted to get
        // client coordinates, e.g. a run spanning 700..720 with scroll 500 gives y = 710 - 500 =
        // 210.
        return wxPoint((run.rect.left + run.rect.right) / 2,
                       (run.rect.top + run.rect.bottom) / 2 - control_->GetScrollPosition());
    }

    void PointAt(const wxPoint& clientPoint)
    {
        // The pointer source reports screen positions, so the client point is converted first;
        // CheckHover then evaluates it at once instead of waiting for the hover timer.
        pointer_ = control_->ClientToScreen(clientPoint);
        control_->CheckHover();
    }

    // How many pixels of the client area have `colour`, inside `rect` (client coordinates).
    int CountPixels(const wxRect& rect, const wxColour& colour)
    {
        // The loops clamp `rect` to the captured image, so a run partly scrolled out counts only
        // its visible pixels; GetBottom and GetRight are inclusive, hence the +1, e.g. y = -10
        // with height 30 scans rows 0..19.
        wxImage shot = testing_support::CaptureWindow(*control_);
        int count = 0;
        for (int y = std::max(0, rect.y); y < std::min(shot.GetHeight(), rect.GetBottom() + 1); ++y) {
            for (int x = std::max(0, rect.x); x < std::min(shot.GetWidth(), rect.GetRight() + 1); ++x) {
                // Only exact RGB matches count, so anti-aliased edge pixels are ignored; callers
                // test for > 0 (colour present) or == 0 (colour absent).
                if (shot.GetRed(x, y) == colour.Red() && shot.GetGreen(x, y) == colour.Green() &&
                    shot.GetBlue(x, y) == colour.Blue())
                    ++count;
            }
        }
        return count;
    }

    // Points at `text` and paints until the run shows `colour`. A late size
    // change of the toolkit lays the text out again (forgetting hover marks and
    // moving runs), so the pointer follows the run until the look settles.
    bool HoverShows(const std::string& text, const wxColour& colour)
    {
        // The probe runs repeatedly, with 50 as PumpUntil's limit, until it returns true; the run
        // is looked up again on every try because a new layout replaces the placed runs.
        return testing_support::PumpUntil(
            [&] {
                PointAt(ClientPointOf(Run(text)));
                PaintNow(*control_);
                // Checked again after the paint, since that paint may have laid the text out anew
                // and dropped the hovered flag.
                control_->CheckHover();
                // Both the model flag and the painted colour must agree before hovering counts as
                // shown.
                return Run(text).hovered && CountPixels(ClientRectOf(Run(text)), colour) > 0;
            },
            50);
    }

    wxRect ClientRectOf(const CHTMLAtom& run) const
    {
        // Same conversion as ClientPointOf: only the top moves by the scroll position, the size
        // stays.
        return wxRect(run.rect.left, run.rect.top - control_->GetScrollPosition(), run.rect.Width(),
                      run.rect.Height());
    }

    // Forty short lines and then a link "last" at the bottom, tall enough for the 200-pixel
    // control to need a scroll bar and to put the link out of view until scrolled.
    std::string LongText() const
    {
        std::string text;
        for (int k = 0; k < 40; ++k)
            text += "line " + std::to_string(k) + "<br>";
        return text + "<a href=\"http://example.test/end\">last</a>";
    }

    wxFrame* frame_ = nullptr;
    CHTMLStatic* control_ = nullptr;
    FakeOpener opener_;
    int beeps_ = 0;
    wxPoint pointer_{-1000, -1000};
};

TEST_F(HtmlStaticTest, LaysOutAtPaintAndAgainAfterEachSizeChange)
{
    Show("<font size=5>wrapping words across the width of the control</font>");
    int narrowHeight = control_->GetContentHeight();
    // The last run's line number; a value above zero shows the text spilled past its first line at
    // the 300-pixel width.
    int lines = control_->Drawer().PlacedRuns().back().lineNumber;
    EXPECT_GT(lines, 0);
    for (const auto& run : control_->Drawer().PlacedRuns())
        EXPECT_LE(run.rect.right, control_->GetClientSize().x - CHTMLStatic::kTextMargin) << run.text;

    // Widening takes effect only at the next paint, which must lay the text out again at the new
    // client width.
    control_->SetSize(380, 200);
    PumpEvents();
    PaintNow(*control_);
    EXPECT_TRUE(control_->IsLaidOut());
    for (const auto& run : control_->Drawer().PlacedRuns())
        EXPECT_LE(run.rect.right, control_->GetClientSize().x - CHTMLStatic::kTextMargin) << run.text;
    // Only a layout at the new width can place the first run's right edge beyond 300, the old
    // control width.
    EXPECT_GT(control_->Drawer().PlacedRuns()[0].rect.right, 300);
    // Wider lines may not need more lines than before, and the content may not grow taller.
    EXPECT_LT(control_->Drawer().PlacedRuns().back().lineNumber, lines + 1);
    EXPECT_LE(control_->GetContentHeight(), narrowHeight);
}

TEST_F(HtmlStaticTest, WindowTextIsTheHtmlTextAndKeepsTheLayout)
{
    Show("<b>first</b>");
    // Setting the window text replaces the HTML text at once, as both getters show, without making
    // the already placed runs stale.
    control_->SetLabel("<i>second</i>");
    EXPECT_EQ(control_->GetLabel(), "<i>second</i>");
    EXPECT_EQ(control_->GetHtmlText(), "<i>second</i>");
    PaintNow(*control_);
    EXPECT_EQ(control_->Drawer().PlacedRuns()[0].text, "first");   // shown from the next layout on
}

TEST_F(HtmlStaticTest, BaseFontComesFromTheParentTheFirstTimeOnly)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "font", wxPoint(10, 10), wxSize(300, 200));
    frame->SetFont(wxFontInfo(14).FaceName("DejaVu Serif"));
    auto* control = new CHTMLStatic(frame, wxID_ANY);
    // The text is set before the frame is shown, so the first paint is also the first layout and
    // picks up the parent's 14-point serif font.
    control->SetHtmlText("x");
    frame->Show();
    PumpEvents();
    PaintNow(*control);
    ASSERT_FALSE(control->Drawer().PlacedRuns().empty());
    const CHTMLAtom& run = control->Drawer().PlacedRuns()[0];
    EXPECT_EQ(run.font.faceName, "DejaVu Serif");
    EXPECT_DOUBLE_EQ(run.font.pointSize, 14.0);

    // The parent's font changes only after the control's first layout.
    frame->SetFont(wxFontInfo(9).FaceName("DejaVu Sans"));
    control->SetHtmlText("y");
    PaintNow(*control);
    ASSERT_FALSE(control->Drawer().PlacedRuns().empty());
    // The new text shows that a fresh layout ran, so the unchanged face proves the base font was
    // kept from the first time rather than left over from an old layout.
    EXPECT_EQ(control->Drawer().PlacedRuns()[0].text, "y");
    EXPECT_EQ(control->Drawer().PlacedRuns()[0].font.faceName, "DejaVu Serif");
}

TEST_F(HtmlStaticTest, ScrollBarOnlyWhenTheTextIsTallerThanTheControl)
{
    Show("short");
    PaintNow(*control_);
    const int fullWidth = control_->GetClientSize().x;
    // A range no larger than the thumb leaves nothing to scroll: the short text gets no working
    // scroll bar.
    EXPECT_LE(control_->GetScrollRange(wxVERTICAL), control_->GetScrollThumb(wxVERTICAL));

    Show(LongText());
    PaintNow(*control_);   // the scroll bar narrows the client area: laid out again
    const int height = control_->GetContentHeight();
    const int client = control_->GetClientSize().y;
    // The bar is needed once the content plus 8 exceeds the client height.
    ASSERT_GT(height + 8, client);
    // Range is content height + 9 and the thumb is the client height; e.g. content 700 and client
    // 200 give range 709, allowing positions 0..509.
    EXPECT_EQ(control_->GetScrollRange(wxVERTICAL), height + 9);
    EXPECT_EQ(control_->GetScrollThumb(wxVERTICAL), client);
    EXPECT_LT(control_->GetClientSize().x, fullWidth);

    Show("short again");
    PaintNow(*control_);
    // With the bar gone, the client area regains its full width.
    EXPECT_EQ(control_->GetClientSize().x, fullWidth);
}

TEST_F(HtmlStaticTest, ScrollingByLinesPagesAndThumb)
{
    Show(LongText());
    PaintNow(*control_);
    const int client = control_->GetClientSize().y;
    // The largest reachable scroll position.
    const int limit = control_->GetScrollRange(wxVERTICAL) - control_->GetScrollThumb(wxVERTICAL);
    // Sends a vertical scroll event through the control's own handlers and reports where the
    // scroll position ended up.
    auto scroll = [&](wxEventType type, int position = 0) {
        wxScrollWinEvent event(type, position, wxVERTICAL);
        event.SetEventObject(control_);
        control_->ProcessWindowEvent(event);
        return control_->GetScrollPosition();
    };
    // Line up at the top clamps at 0, and line down moves by a single pixel.
    EXPECT_EQ(scroll(wxEVT_SCROLLWIN_LINEUP), 0);
    EXPECT_EQ(scroll(wxEVT_SCROLLWIN_LINEDOWN), 1);
    // A page is the client height, clamped at `limit`; e.g. client 200 and limit 509 take position
    // 1 to 201, and page up from 509 gives 309.
    EXPECT_EQ(scroll(wxEVT_SCROLLWIN_PAGEDOWN), std::min(limit, 1 + client));
    // A thumb position past the end clamps to `limit`; thumb release jumps straight to the
    // position given.
    EXPECT_EQ(scroll(wxEVT_SCROLLWIN_THUMBTRACK, limit + 500), limit);
    EXPECT_EQ(scroll(wxEVT_SCROLLWIN_PAGEDOWN), limit);
    EXPECT_EQ(scroll(wxEVT_SCROLLWIN_PAGEUP), std::max(0, limit - client));
    EXPECT_EQ(scroll(wxEVT_SCROLLWIN_THUMBRELEASE, 7), 7);
}

TEST_F(HtmlStaticTest, HoveringALinkLightsItAndShowsTheHand)
{
    Show("plain <a href=\"http://example.test/x\">link</a> plain");
    // Once a text with a link is shown, the hover timer is running.
    EXPECT_TRUE(control_->IsHoverTimerRunning());
    // An unhovered link is drawn in RGB (0, 0, 192).
    EXPECT_GT(CountPixels(ClientRectOf(Run("link")), wxColour(0, 0, 192)), 0);

    PointAt(ClientPointOf(Run("link")));
    EXPECT_TRUE(control_->IsHovering());
    EXPECT_TRUE(Run("link").hovered);
    // A valid cursor means the control set its own while over the link; moving onto plain text
    // resets it, so IsOk turns false again.
    EXPECT_TRUE(control_->GetCursor().IsOk());
    EXPECT_TRUE(HoverShows("link", wxColour(255, 0, 0)));
    // While hovered, the link is red and none of its pixels stay in the normal link colour.
    EXPECT_EQ(CountPixels(ClientRectOf(Run("link")), wxColour(0, 0, 192)), 0);

    PointAt(ClientPointOf(Run("plain ")));
    EXPECT_FALSE(control_->IsHovering());
    EXPECT_FALSE(Run("link").hovered);
    EXPECT_FALSE(control_->GetCursor().IsOk());
    EXPECT_GT(CountPixels(ClientRectOf(Run("link")), wxColour(0, 0, 192)), 0);
}

TEST_F(HtmlStaticTest, HoverFollowsTheScrollPosition)
{
    Show(LongText());
    PaintNow(*control_);
    // A thumb position far past the end clamps to the bottom, bringing "last" into view.
    wxScrollWinEvent event(wxEVT_SCROLLWIN_THUMBTRACK, 100000, wxVERTICAL);
    control_->ProcessWindowEvent(event);
    ASSERT_GT(control_->GetScrollPosition(), 0);
    PumpEvents();
    PaintNow(*control_);

    // ClientPointOf subtracts the scroll position, so the hit only succeeds if the control adds it
    // back when testing hover.
    PointAt(ClientPointOf(Run("last")));
    EXPECT_TRUE(Run("last").hovered);
    EXPECT_TRUE(HoverShows("last", wxColour(255, 0, 0)));
    // Hovering must not reset the scroll position.
    EXPECT_GT(control_->GetScrollPosition(), 0);
}

TEST_F(HtmlStaticTest, ClickOpensWebLinksAndBeepsAtOthers)
{
    // Each of the four links is its own run; "one" uses an upper-case scheme.
    Show("<a href=\"HTTP://example.test/a\">one</a> <a href=\"https://example.test/b\">two</a> "
         "<a href=\"mailto:x@example.test\">three</a> <a href=\"file:///etc/passwd\">four</a>");
    testing_support::ScriptedPrompt prompt;   // no message box expected
    control_->ClickAt(ClientPointOf(Run("one")));
    control_->ClickAt(ClientPointOf(Run("two")));
    // Addresses are passed on exactly as written, and the scheme check ignores case, since "HTTP:"
    // opens too.
    EXPECT_EQ(opener_.opened, (std::vector<std::string>{"HTTP://example.test/a", "https://example.test/b"}));
    EXPECT_EQ(beeps_, 0);

    control_->ClickAt(ClientPointOf(Run("three")));
    control_->ClickAt(ClientPointOf(Run("four")));
    EXPECT_EQ(opener_.opened.size(), 2u);
    // A link with another scheme is not opened; the control beeps once for each, and no message
    // box comes up.
    EXPECT_EQ(beeps_, 2);

    // Clicking where there is no link leaves the opener untouched.
    control_->ClickAt(wxPoint(1, 1));   // no link there
    EXPECT_EQ(opener_.opened.size(), 2u);
}

TEST_F(HtmlStaticTest, FailureToOpenIsReported)
{
    Show("<a href=\"http://example.test/a\">one</a>");
    // Any result other than the default makes the click report a failure; 26 here maps to the
    // message text expected below.
    opener_.result = 26;
    testing_support::ScriptedPrompt prompt;
    // The scripted prompt answers OK, and the box must show the fixed prefix, a CRLF, and then the
    // error text.
    prompt.Expect("Unable to open hyperlink:\r\nA sharing violation occurred. ", kIdOk);
    control_->ClickAt(ClientPointOf(Run("one")));
    ASSERT_EQ(prompt.ShownBoxes().size(), 1u);
    EXPECT_EQ(prompt.ShownBoxes()[0].text, "Unable to open hyperlink:\r\nA sharing violation occurred. ");
}

TEST_F(HtmlStaticTest, ClicksFollowTheScrollPosition)
{
    Show(LongText());
    PaintNow(*control_);
    wxScrollWinEvent event(wxEVT_SCROLLWIN_THUMBTRACK, 100000, wxVERTICAL);
    control_->ProcessWindowEvent(event);
    // Clicks take client coordinates, and the control must add the scroll position back to hit
    // "last" rather than whatever is drawn at that spot.
    control_->ClickAt(ClientPointOf(Run("last")));
    EXPECT_EQ(opener_.opened, (std::vector<std::string>{"http://example.test/end"}));
}

TEST_F(HtmlStaticTest, DeviceReadsTextAndMakesFontsAtThePixelHeightAsked)
{
    // Valid UTF-8 is decoded as UTF-8; a lone 0xE9 is not valid UTF-8, so the text is read as
    // Windows-1252 and still gives é.
    EXPECT_EQ(HtmlWxDevice::ToWxString("caf\xC3\xA9"), wxString::FromUTF8("caf\xC3\xA9"));
    EXPECT_EQ(HtmlWxDevice::ToWxString("caf\xE9"), wxString::FromUTF8("caf\xC3\xA9"));   // not UTF-8: Windows-1252
    // The length 7 keeps the embedded NUL and the "d" after it; newline, carriage return and NUL
    // each become a space.
    EXPECT_EQ(HtmlWxDevice::ToWxString(std::string("a\nb\rc\0d", 7)), "a b c d");

    wxClientDC dc(control_);
    HtmlWxDevice device(dc);
    HtmlLogicalFont small;
    // The two heights differ by a factor of two, so the same word's extent should about double.
    small.height = -13;
    small.faceName = "DejaVu Sans";
    HtmlLogicalFont large = small;
    large.height = -26;
    device.SelectFont(small);
    platform::gfx::Size smallExtent = device.TextExtent("Velmora");
    int smallAscent = device.Ascent();
    device.SelectFont(large);
    platform::gfx::Size largeExtent = device.TextExtent("Velmora");
    // The tolerance is a fifth of the small width, e.g. a small width of 50 lets the large one
    // fall anywhere in 90..110.
    EXPECT_NEAR(largeExtent.cx, 2 * smallExtent.cx, smallExtent.cx / 5);
    EXPECT_GT(device.Ascent(), smallAscent);
    EXPECT_EQ(device.TextExtent("").cx, 0);
    // Text with a newline is measured as a single line, as tall as the one-line word.
    EXPECT_EQ(device.TextExtent("a\nb").cy, largeExtent.cy);   // one line
}

// Each dialog test keeps a TempEnvironment alive for its whole run, and the profile reads and
// writes below happen under it.
class HtmlDialogTest : public testing_support::GuiTest {
protected:
    testing_support::TempEnvironment env_;
};

TEST_F(HtmlDialogTest, ControlsFollowTheSizeAndTheOddPixelWaits)
{
    auto* dialog = new CHtmlDlg(nullptr);
    dialog->HtmlControl().SetHtmlText("<b>Unexpected</b> reply");
    dialog->Show();
    PumpEvents();
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    // The title is fixed whatever the HTML content is.
    EXPECT_EQ(dialog->GetTitle(), "Unexpected Response");
    EXPECT_EQ(dialog->FindWindow(CHtmlDlg::kHtmlControlId), &dialog->HtmlControl());
    const wxPoint okAt = ok->GetPosition();
    const wxSize htmlSize = dialog->HtmlControl().GetSize();
    const wxSize size = dialog->GetSize();

    // Growing by 51 x 30 moves OK by half the extra width rounded down (25) and by the full extra
    // height; the HTML control grows by twice that half, 50, so the odd pixel is not used yet.
    dialog->SetSize(size + wxSize(51, 30));
    dialog->FollowSize();   // as the size event would
    EXPECT_EQ(ok->GetPosition(), okAt + wxPoint(25, 30));
    EXPECT_EQ(dialog->HtmlControl().GetSize(), htmlSize + wxSize(50, 30));

    // At 52 extra, the half is 26 and the control widens by the full 52.
    dialog->SetSize(size + wxSize(52, 30));
    dialog->FollowSize();
    EXPECT_EQ(ok->GetPosition(), okAt + wxPoint(26, 30));
    EXPECT_EQ(dialog->HtmlControl().GetSize(), htmlSize + wxSize(52, 30));
    // The dialog was created with new and has no parent, so it is destroyed explicitly.
    dialog->Destroy();
}

TEST_F(HtmlDialogTest, RemembersItsRectangleUnderWebError)
{
    const platform::AppProfile& profile = platform::AppProfile::Current();
    // Edges are left, top, right, bottom: 540 - 40 by 450 - 50 restores a 500x400 dialog.
    ASSERT_TRUE(profile.WriteProfileString("1.19.0", common::window_place_names::kWebError, "40,50,540,450"));
    {
        CHtmlDlg dialog(nullptr);
        dialog.Show();
        PumpEvents();
        EXPECT_EQ(dialog.GetSize(), wxSize(500, 400));
        dialog.SetSize(60, 70, 520, 410);
        PumpEvents();
        dialog.Hide();
    }
    // By the end of the block, the dialog's last rectangle has been written back as four numbers,
    // with no maximized flag.
    auto placement = ParseWindowPlacement(profile.GetProfileString("1.19.0", common::window_place_names::kWebError));
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->rect.Width(), 520);
    EXPECT_EQ(placement->rect.Height(), 410);
    EXPECT_FALSE(placement->maximized.has_value());
}

TEST_F(HtmlDialogTest, RunsModallyUntilOkAndThenRemembersWhereItWas)
{
    const platform::AppProfile& profile = platform::AppProfile::Current();
    int result = 0;
    wxRect shown;
    {
        CHtmlDlg dialog(nullptr);
        dialog.HtmlControl().SetHtmlText("<p align=center>Service <b>unavailable</b>");
        // CallAfter queues the lambda for the event loop, so it runs inside ShowModal while the
        // dialog is on screen: it records the rectangle and then presses OK through the button's
        // event handling.
        dialog.CallAfter([&dialog, &shown] {
            shown = dialog.GetRect();
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog.FindWindow(wxID_OK));
            dialog.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
        });
        result = dialog.ShowModal();
    }
    // Closing with OK both ends the modal loop with wxID_OK and stores the rectangle the dialog
    // had while shown.
    EXPECT_EQ(result, wxID_OK);
    auto placement = ParseWindowPlacement(profile.GetProfileString("1.19.0", common::window_place_names::kWebError));
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->rect.Width(), shown.width);
    EXPECT_EQ(placement->rect.Height(), shown.height);
}

} // namespace
