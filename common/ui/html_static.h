// CHTMLStatic: a control that shows HTML-like text (common/html_text.h). It
// scrolls vertically, shows a hand pointer over links and lights the link
// run under the pointer, and opens a web link when it is clicked. Links come
// from servers: only "http:" and "https:" addresses are opened (with the
// desktop's URL opener, the address as one argument); any other only beeps.
#pragma once

#include "common/html_font.h"
#include "common/html_text.h"

#include <wx/cursor.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <string>

namespace platform {
class UrlOpener;
}

namespace common {

class CHTMLStatic : public wxWindow {
public:
    // The hover check runs on this timer while the text has links.
    static constexpr int kHoverTimerId = 101;
    static constexpr int kHoverIntervalMs = 100;
    // The text lies this far inside the client area.
    static constexpr int kTextMargin = 5;

    CHTMLStatic() = default;
    CHTMLStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxBORDER_SUNKEN);
    ~CHTMLStatic() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxBORDER_SUNKEN);

    // Shows `text` (UTF-8 HTML-like text), laid out again at the next paint.
    void SetHtmlText(const std::string& text);
    const std::string& GetHtmlText() const { return text_; }

    // The window text is the HTML-like text. Setting it this way keeps the
    // current layout until the next size change or SetHtmlText.
    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override;

    // Opens `target` when it is a web address and answers the opener's
    // result (above 32 is success); any other target beeps and answers 0.
    int OpenLink(const std::string& target);
    // Tells the user that a link could not be opened (failure `code`).
    void ReportLinkError(int code);

    void SetHtmlBackgroundColour(HtmlColor color) { backgroundColor_ = color; Refresh(); }
    void SetHoverColour(HtmlColor color, bool underline) { hoverColor_ = color; hoverUnderline_ = underline; Refresh(); }
    // The format of text outside any tag; an empty face takes the parent's font.
    void SetBaseFont(const CHTMLFont& font) { baseFont_ = font; laidOut_ = false; Refresh(); }

    // What links use to open addresses and to beep (tests give doubles).
    void SetUrlOpener(platform::UrlOpener* opener) { opener_ = opener; }
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    // Where the hover check finds the pointer (screen coordinates).
    void SetPointerSource(std::function<wxPoint()> source) { pointer_ = std::move(source); }

    // The hover check the timer runs: lights the link under the pointer.
    void CheckHover();
    // A click at `point` (client coordinates).
    void ClickAt(const wxPoint& point);

    const CHTMLDrawer& Drawer() const { return drawer_; }
    bool IsLaidOut() const { return laidOut_; }
    bool IsHovering() const { return hovering_; }
    int GetContentHeight() const { return contentHeight_; }
    int GetScrollPosition() const;
    bool IsHoverTimerRunning() const { return hoverTimer_.IsRunning(); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void LayOut(wxDC& dc, const wxSize& client);
    void UpdateScrollBar(const wxSize& client);
    platform::gfx::Point ToLayout(const wxPoint& clientPoint) const;
    void InvalidateLayoutRect(const platform::gfx::Rect& rect);

    HtmlColor backgroundColor_ = MakeHtmlColor(255, 255, 255);
    HtmlColor hoverColor_ = MakeHtmlColor(255, 0, 0);
    bool hoverUnderline_ = true;
    bool laidOut_ = false;
    CHTMLDrawer drawer_;
    CHTMLFont baseFont_;
    std::string text_;
    wxCursor handCursor_{wxCURSOR_HAND};
    wxCursor savedCursor_;
    bool hovering_ = false;
    int contentHeight_ = 1000;
    wxSize layoutSize_;
    wxTimer hoverTimer_;
    platform::UrlOpener* opener_ = nullptr;
    std::function<void()> beep_;
    std::function<wxPoint()> pointer_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace common
