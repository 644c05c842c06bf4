// The HTML-like text control.
#include "common/ui/html_static.h"

#include "common/html_link.h"
#include "common/prompt.h"
#include "common/ui/html_wx_device.h"
#include "platform/shell.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/utils.h>

#include <algorithm>

using platform::gfx::Rect;

namespace common {

// The timer entry takes only kHoverTimerId, the id Create gives hoverTimer_.
wxBEGIN_EVENT_TABLE(CHTMLStatic, wxWindow)
    EVT_PAINT(CHTMLStatic::OnPaint)
    EVT_TIMER(CHTMLStatic::kHoverTimerId, CHTMLStatic::OnTimer)
    EVT_LEFT_UP(CHTMLStatic::OnLeftUp)
    EVT_SIZE(CHTMLStatic::OnSize)
    EVT_SCROLLWIN(CHTMLStatic::OnScroll)
wxEND_EVENT_TABLE()

CHTMLStatic::CHTMLStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

CHTMLStatic::~CHTMLStatic()
{
    // Stopped here so that no hover check runs while the window is being destroyed.
    hoverTimer_.Stop();
}

bool CHTMLStatic::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // OnPaint clears and paints the whole client area itself, so the toolkit need not erase it
    // first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxVSCROLL is added to any style the caller gives.
    if (!wxWindow::Create(parent, id, pos, size, style | wxVSCROLL))
        return false;
    hoverTimer_.SetOwner(this, kHoverTimerId);
    // No scroll bar until the text needs one.
    SetScrollbar(wxVERTICAL, 0, 0, 0);
    return true;
}

void CHTMLStatic::SetHtmlText(const std::string& text)
{
    text_ = text;
    // The next paint sees laidOut_ false and lays the new text out before drawing.
    laidOut_ = false;
    Refresh();
}

void CHTMLStatic::SetLabel(const wxString& label)
{
    text_ = label.utf8_string();
    Refresh();
}

wxString CHTMLStatic::GetLabel() const
{
    return wxString::FromUTF8(text_.data(), text_.size());
}

int CHTMLStatic::GetScrollPosition() const
{
    return GetScrollPos(wxVERTICAL);
}

void CHTMLStatic::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(HtmlRed(backgroundColor_), HtmlGreen(backgroundColor_),
                                      HtmlBlue(backgroundColor_))));
    // Clearing happens before layout so that the whole client area, scrolled or not, gets the
    // background colour.
    dc.Clear();

    // A new size (the scroll bar coming or going included) needs a new layout.
    if (!laidOut_ || client != layoutSize_)
        LayOut(dc, client);

    // Layout coordinates are drawn shifted up by the scroll position: with position 100, a link at
    // layout y 300 is drawn at client y 200.
    dc.SetDeviceOrigin(0, -GetScrollPosition());
    {
        HtmlWxDevice device(dc);
        drawer_.Draw(device, hoverColor_, hoverUnderline_);
    }
    // Start restarts a running timer, so while links exist the hover check runs every 100 ms
    // counted from the latest paint.
    if (drawer_.GetLinkCount() > 0)
        hoverTimer_.Start(kHoverIntervalMs);
}

void CHTMLStatic::LayOut(wxDC& dc, const wxSize& client)
{
    // The parent's font gives face and size, the first time only.
    if (baseFont_.faceName.empty() && GetParent()) {
        wxFont parentFont = GetParent()->GetFont();
        if (parentFont.IsOk()) {
            baseFont_.faceName = parentFont.GetFaceName().utf8_string();
            double points = parentFont.GetFractionalPointSize();
            // A fractional point size of zero or less becomes 10 points.
            baseFont_.pointSize = points > 0 ? points : 10.0;
        }
    }
    // Left, top, right and bottom inset by the margin: a 200 x 100 client gives {5, 5, 195, 95}.
    Rect rect{kTextMargin, kTextMargin, client.x - kTextMargin, client.y - kTextMargin};
    {
        HtmlWxDevice device(dc);
        // The answer is the laid-out text's height, which drives the scroll bar.
        contentHeight_ = drawer_.Layout(device, text_, baseFont_, rect, kHtmlAlignLeft);
    }
    laidOut_ = true;
    layoutSize_ = client;
    // Showing or hiding the scroll bar here can change the client size that was just laid out for.
    UpdateScrollBar(client);
}

void CHTMLStatic::UpdateScrollBar(const wxSize& client)
{
    const int height = contentHeight_;
    int position = 0;
    int thumb = 0;
    int range = 0;
    // For content 300 high in a 200-pixel client: thumb 200, range 309, and the old position
    // clamped to 0..109. Text that fits leaves all three at 0, the same as the empty bar Create
    // sets.
    if (client.y <= height + 8) {
        // Positions run from 0 to height + 8 - client height.
        thumb = client.y;
        range = height + 9;
        position = std::clamp(GetScrollPos(wxVERTICAL), 0, range - thumb);
    }
    // SetScrollbar is called only on a change, so a repeated layout doesn't touch the bar.
    if (position != GetScrollPos(wxVERTICAL) || thumb != GetScrollThumb(wxVERTICAL) ||
        range != GetScrollRange(wxVERTICAL))
        SetScrollbar(wxVERTICAL, position, thumb, range);
    // A bar that came or went changed the client size; the next paint compares it with layoutSize_
    // and lays out again.
    if (GetClientSize() != client)
        Refresh();
}

void CHTMLStatic::OnSize(wxSizeEvent& event)
{
    // Only a new client size makes the layout stale; Skip lets the default size handling run too.
    if (GetClientSize() != layoutSize_) {
        laidOut_ = false;
        Refresh();
    }
    event.Skip();
}

void CHTMLStatic::OnScroll(wxScrollWinEvent& event)
{
    if (event.GetOrientation() != wxVERTICAL)
        return;
    const int position = GetScrollPos(wxVERTICAL);
    // The highest position is range minus thumb, never below 0.
    const int limit = std::max(0, GetScrollRange(wxVERTICAL) - GetScrollThumb(wxVERTICAL));
    const int page = GetClientSize().y;
    const wxEventType type = event.GetEventType();
    int next = position;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        next = std::max(0, position - 1);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        next = std::min(limit, position + 1);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        next = std::max(0, position - page);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        next = std::min(limit, position + page);
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        next = std::clamp(event.GetPosition(), 0, limit);
    SetScrollPos(wxVERTICAL, next, true);
    Refresh();
}

platform::gfx::Point CHTMLStatic::ToLayout(const wxPoint& clientPoint) const
{
    // Client to layout coordinates: the scrolled-off height is added to y.
    return {clientPoint.x, clientPoint.y + GetScrollPosition()};
}

void CHTMLStatic::InvalidateLayoutRect(const Rect& rect)
{
    if (rect.IsEmpty())
        return;
    // Layout to client coordinates for the repaint: the scroll position is taken from top.
    RefreshRect(wxRect(rect.left, rect.top - GetScrollPosition(), rect.Width(), rect.Height()));
}

void CHTMLStatic::OnTimer(wxTimerEvent&)
{
    CheckHover();
}

void CHTMLStatic::CheckHover()
{
    // A pointer source set by SetPointerSource replaces the real mouse position.
    wxPoint screen = pointer_ ? pointer_() : wxGetMousePosition();
    platform::gfx::Point point = ToLayout(ScreenToClient(screen));
    const CHTMLAtom* link = drawer_.HitTestLink(point);
    Rect invalid;
    // SetHoverLink answers whether the lit link changed and fills the area to repaint.
    if (drawer_.SetHoverLink(link, invalid))
        InvalidateLayoutRect(invalid);
    if (link) {
        // The cursor is saved only on entering a link, so moving from one link to another keeps
        // the cursor from before the first.
        if (!hovering_) {
            savedCursor_ = GetCursor();
            SetCursor(handCursor_);
        }
        hovering_ = true;
    } else {
        if (hovering_)
            SetCursor(savedCursor_);
        hovering_ = false;
    }
}

void CHTMLStatic::OnLeftUp(wxMouseEvent& event)
{
    ClickAt(event.GetPosition());
    event.Skip();
}

void CHTMLStatic::ClickAt(const wxPoint& point)
{
    const CHTMLAtom* link = drawer_.HitTestLink(ToLayout(point));
    if (!link)
        return;
    std::string target = link->linkTarget;
    // A refused link has been answered by the beep; only the opener's
    // failures are worth a message.
    if (!IsWebLink(target)) {
        // For a target that isn't a web link OpenLink only beeps; its 0 is not treated as a
        // failure.
        OpenLink(target);
        return;
    }
    int result = OpenLink(target);
    if (!platform::ShellSucceeded(result))
        ReportLinkError(result);
}

int CHTMLStatic::OpenLink(const std::string& target)
{
    if (!IsWebLink(target)) {
        if (beep_)
            beep_();
        else
            wxBell();
        return 0;
    }
    // Without an opener set by SetUrlOpener, the platform's system opener is used.
    platform::UrlOpener& opener = opener_ ? *opener_ : platform::SystemUrlOpener();
    return opener.OpenUrl(target);
}

void CHTMLStatic::ReportLinkError(int code)
{
    // The message caption is the application's display name, or empty without an application
    // object.
    std::string caption = wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : std::string();
    ShowMessage(LinkErrorMessage(code), caption, kMbOk, this);
}

} // namespace common
